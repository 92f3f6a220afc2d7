// An outside program: only the umbrella header and the one engine library. It touches a
// class from every folder of the engine so that a missing header or an unresolved symbol
// fails the package test.
#include <kumo/kumo.h>

#include <cstdio>

int main() {
    using namespace kumo;
    AutoreleasePool pool("consumer");

    GLView* view = GLView::create("consumer");
    if (view == nullptr) {
        std::printf("no GL view\n");
        return 1;
    }
    Director* director = Director::getInstance();
    director->setOpenGLView(view);

    Scene* scene = Scene::create();
    Label* label = Label::create();
    label->setString("kumo");
    scene->addChild(label);
    DrawNode* shapes = DrawNode::create();
    const Vec2 corners[] = {Vec2(0, 0), Vec2(20, 0), Vec2(20, 20)};
    shapes->drawPolygon(corners, 3, Color4F(1, 0, 0, 1), 1, Color4F(0, 0, 1, 1));
    scene->addChild(shapes);
    shapes->runAction(MoveBy::create(1.0f, Vec2(5, 0)));
    const Rect box = shapes->getBoundingBox();

    network::HttpRequest* request = new network::HttpRequest();
    request->setUrl("http://127.0.0.1/");
    request->setResponseCallback([](network::HttpClient*, network::HttpResponse*) {});
    request->release();

    KumoSound::AudioEngine::getInstance()->setEffectsVolume(0.5f);
    const int launches = UserDefault::getInstance()->getIntegerForKey("consumer_never_set", 7);

    director->runWithScene(scene);
    director->mainLoop();

    std::printf("%s %d %g\n", kumoVersion(), launches, static_cast<double>(box.size.width));
    return 0;
}

#include "kumo/scene/nodes/Scene.h"

#include "kumo/foundation/Director.h"

#include <cstdio>
#include <new>

namespace kumo {

Scene::Scene() {
    _ignoreAnchorPointForPosition = true;
    setAnchorPoint(Vec2(0.5f, 0.5f));
}

Scene::~Scene() = default;

Scene* Scene::create() {
    Scene* scene = new (std::nothrow) Scene();
    if (scene != nullptr && scene->init()) {
        scene->autorelease();
        return scene;
    }
    delete scene;
    return nullptr;
}

bool Scene::init() {
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

std::string Scene::getDescription() const {
    char text[64];
    std::snprintf(text, sizeof text, "<Scene | tag = %d>", _tag);
    return text;
}

}  // namespace kumo

// An outside program that makes a widget before there is any GL context, as a program does
// that builds its first screen before its window: once the view exists, the widget must draw.
// It prints what it read back and exits non-zero when the button is not there.
#include "OffscreenFrame.h"

#include <kumo/kumo.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// A 4 x 4 opaque red true-colour TGA (stored blue, green, red, alpha).
bool writeRedImage(const std::string& path) {
    unsigned char file[18 + 4 * 4 * 4] = {};
    file[2] = 2;
    file[12] = 4;
    file[14] = 4;
    file[16] = 32;
    file[17] = 8;
    for (int i = 0; i < 16; ++i) {
        file[18 + i * 4 + 2] = 255;
        file[18 + i * 4 + 3] = 255;
    }
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        return false;
    }
    const bool written = std::fwrite(file, 1, sizeof(file), out) == sizeof(file);
    return std::fclose(out) == 0 && written;
}

std::uint32_t rgba(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

}  // namespace

int main() {
    using namespace kumo;
    AutoreleasePool pool("widget_first");

    const std::string imagePath = (std::filesystem::current_path() / "widget_first_red.tga").string();
    if (!writeRedImage(imagePath)) {
        std::printf("cannot write %s\n", imagePath.c_str());
        return 1;
    }

    // No window, no context yet.
    ui::Button* button = ui::Button::create();
    if (button == nullptr) {
        std::printf("no button\n");
        return 1;
    }
    button->retain();

    int width = 0;
    int height = 0;
    Director* director = consumer::openOffscreenView("widget_first", &width, &height);
    if (director == nullptr) {
        return 1;
    }

    button->loadTextureNormal(imagePath, ui::Widget::TextureResType::LOCAL);
    button->setScale(10.0f);
    const Size win = director->getWinSize();
    button->setPosition(Vec2(win.width / 2, win.height / 2));
    Scene* scene = Scene::create();
    scene->addChild(button);
    button->release();

    // Read between drawing and presenting, from the frame just drawn.
    unsigned char centre[4] = {};
    unsigned char corner[4] = {};
    int framesRead = 0;
    director->getEventDispatcher()->addEventListenerWithFixedPriority(
        EventListenerCustom::create(Director::EVENT_AFTER_DRAW,
                                    [&](EventCustom*) {
                                        if (!scene->isRunning()) {
                                            return;
                                        }
                                        glReadPixels(width / 2, height / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, centre);
                                        glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, corner);
                                        ++framesRead;
                                    }),
        1);
    director->runWithScene(scene);
    consumer::drawFrames(director, framesRead, 2);

    std::printf("widget_first: %d frames, centre %08X, corner %08X\n", framesRead,
                static_cast<unsigned>(rgba(centre)), static_cast<unsigned>(rgba(corner)));
    std::filesystem::remove(imagePath);
    const bool drawn = framesRead > 0 && rgba(centre) == 0xFF0000FFu && rgba(corner) != 0xFF0000FFu;
    return drawn ? 0 : 1;
}

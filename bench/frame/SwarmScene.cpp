#include "bench/frame/SwarmScene.h"

#include "kumo/foundation/Director.h"
#include "kumo/foundation/Log.h"
#include "kumo/graphics/Texture2D.h"
#include "kumo/graphics/TextureCache.h"
#include "kumo/platform/Image.h"
#include "kumo/scene/sprites/Sprite.h"

#include <cstddef>
#include <vector>

namespace framebench {

namespace {

constexpr std::int64_t kFramesSpared = 5;

// An opaque white texture the size of a sprite, premultiplied like the images the game loads.
kumo::Texture2D* spriteTexture() {
    const auto side = static_cast<int>(kSpriteSize);
    std::vector<unsigned char> pixels(static_cast<std::size_t>(side * side * 4), 0xFF);
    auto* image = new kumo::Image();
    kumo::Texture2D* texture = nullptr;
    if (image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), side, side, 8, true)) {
        texture = kumo::Director::getInstance()->getTextureCache()->addImage(image, "frame-bench-sprite");
    }
    image->release();
    return texture;
}

}  // namespace

SwarmScene* SwarmScene::create(const Settings& settings) {
    auto* scene = new SwarmScene();
    if (!scene->initWithSettings(settings)) {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    return scene;
}

bool SwarmScene::initWithSettings(const Settings& settings) {
    if (!Scene::init()) {
        return false;
    }
    _settings = settings;
    _serverCpu = ServerCpu(settings.serverPid);
    kumo::Texture2D* texture = spriteTexture();
    if (texture == nullptr) {
        return false;
    }
    kumo::Node* layer = kumo::Node::create();
    layer->setPosition(settings.offWindow ? kOffWindowShift : 0.0f, 0.0f);
    addChild(layer);

    _movers = makeSwarm(settings.sprites);
    _sprites.reserve(_movers.size());
    for (const Mover& mover : _movers) {
        kumo::Sprite* sprite = kumo::Sprite::createWithTexture(texture);
        if (sprite == nullptr) {
            return false;
        }
        sprite->setPosition(mover.x, mover.y);
        layer->addChild(sprite);
        _sprites.push_back(sprite);
    }
    scheduleUpdate();
    return true;
}

void SwarmScene::update(float /*delta*/) {
    // A fixed step a frame: every run moves the sprites the same way, whatever the clock.
    for (std::size_t i = 0; i < _movers.size(); ++i) {
        Mover& mover = _movers[i];
        step(mover);
        _sprites[i]->setPosition(mover.x, mover.y);
        _sprites[i]->setRotation(mover.rotation);
    }
    // The director may skip a frame or two at the start: the count stops short of the end.
    ++_frame;
    const std::int64_t measured = _settings.frames - _settings.warmup - kFramesSpared;
    if (_frame == _settings.warmup + 1) {
        _serverCpu.start();
    } else if (measured > 0 && _frame == _settings.warmup + 1 + measured && _serverCpu.watching()) {
        kumo::log("server cpu per frame: %.3f ms", _serverCpu.millisecondsPerFrame(measured));
    }
}

}  // namespace framebench

#include "bench/frame/SwarmScene.h"

#include "kumo/foundation/Director.h"
#include "kumo/foundation/Log.h"
#include "kumo/graphics/Texture2D.h"
#include "kumo/graphics/TextureCache.h"
#include "kumo/platform/Image.h"
#include "kumo/graphics/TextureAtlas.h"
#include "kumo/scene/sprites/Sprite.h"
#include "kumo/scene/sprites/SpriteBatchNode.h"

#include <algorithm>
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
    addChild(layer);
    if (settings.offWindow) {
        // The engine skips a sprite it knows to be off the window: the view moves instead of
        // the swarm, so every sprite is placed, queued and sent to GL, and none is filled.
        kumo::Director* director = kumo::Director::getInstance();
        director->loadIdentityMatrix(kumo::Director::MatrixStackType::PROJECTION);
        kumo::Mat4 view;
        kumo::Mat4::createOrthographicOffCenter(-kOffWindowShift, kWidth - kOffWindowShift, 0, kHeight, -1024, 1024,
                                                &view);
        director->multiplyMatrix(kumo::Director::MatrixStackType::PROJECTION, view);
        director->setProjection(kumo::Director::Projection::CUSTOM);
    }

    _movers = makeSwarm(settings.sprites);
    _sprites.reserve(_movers.size());
    kumo::Node* parent = layer;
    ssize_t room = 0;
    for (const Mover& mover : _movers) {
        if (settings.batched && room == 0) {
            // One atlas holds at most MAX_CAPACITY quads: a bigger swarm takes several batches.
            const auto left = static_cast<ssize_t>(_movers.size() - _sprites.size());
            room = std::min(left, kumo::TextureAtlas::MAX_CAPACITY);
            parent = kumo::SpriteBatchNode::createWithTexture(texture, room);
            if (parent == nullptr) {
                return false;
            }
            layer->addChild(parent);
        }
        kumo::Sprite* sprite = kumo::Sprite::createWithTexture(texture);
        if (sprite == nullptr) {
            return false;
        }
        sprite->setPosition(mover.x, mover.y);
        parent->addChild(sprite);
        _sprites.push_back(sprite);
        --room;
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

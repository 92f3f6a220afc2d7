#pragma once

#include "kumo/scene/nodes/Scene.h"

#include <new>

/// The two-phase construction of the game's layers, and their scenes: a new scene holding
/// one new layer.
namespace SceneFactory {

/// A new autoreleased layer whose init succeeded, or null.
template <typename Layer>
Layer* createLayer() {
    Layer* layer = new (std::nothrow) Layer();
    if (layer != nullptr && layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

/// A new scene with a new layer of the kind; null when the layer cannot be made.
template <typename Layer>
kumo::Scene* createScene() {
    Layer* layer = Layer::create();
    if (layer == nullptr) {
        return nullptr;
    }
    kumo::Scene* scene = kumo::Scene::create();
    if (scene != nullptr) {
        scene->addChild(layer);
    }
    return scene;
}

}  // namespace SceneFactory

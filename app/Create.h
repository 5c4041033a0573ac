// The screens' creation convention: allocate a zero-filled layer, run the base
// constructors and the initialisation, and hand the layer to the auto-release pool, or
// destroy it and answer null when the initialisation fails.
#pragma once

#include <new>
#include <utility>

#include "engine/scene/Scene.h"

template <class T, class... Args>
T* createScreen(Args&&... args) {
    T* layer = new (std::nothrow) T();
    if (!layer) return nullptr;
    if (!layer->init(std::forward<Args>(args)...)) {
        layer->release();
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

// A fresh scene holding one new layer of type T (the scene stays empty when the layer
// cannot be made).
template <class T>
eng::Scene* createScreenScene() {
    eng::Scene* scene = eng::Scene::create();
    if (T* layer = T::create()) scene->addChild(layer);
    return scene;
}

/*
 * Sizes a new layer to the view's visible size, read once during init().
 */
#include "engine/scene/Layer.h"

#include "engine/core/Engine.h"
#include "engine/core/View.h"

namespace eng {

Layer* Layer::create() { return createAndInit<Layer>(); }

bool Layer::init() {
    setContentSize(Engine::get().view().getVisibleSize());
    return true;
}

}  // namespace eng

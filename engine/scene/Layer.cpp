#include "engine/scene/Layer.h"

#include "engine/director/Director.h"

namespace eng {

Layer* Layer::create() { return createAndInit<Layer>(); }

bool Layer::init() {
    setContentSize(Director::get().getVisibleSize());
    return true;
}

}  // namespace eng

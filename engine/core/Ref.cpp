/*
 * Deletes objects at their last release, clears the block their weak handles share, and defers
 * pooled releases until drain().
 */
#include "engine/core/Ref.h"

#include <algorithm>
#include <cassert>

#include "engine/core/Engine.h"

namespace eng {

Ref::~Ref() {
    if (weak_) weak_->object = nullptr;
}

void Ref::release() {
    assert(refs_ > 0);
    if (--refs_ == 0) delete this;
}

Ref* Ref::autorelease() {
    AutoreleasePool::instance().add(this);
    return this;
}

std::shared_ptr<Ref::WeakBlock> Ref::weakBlock() {
    if (!weak_) weak_ = std::make_shared<WeakBlock>(WeakBlock{this});
    return weak_;
}

AutoreleasePool& AutoreleasePool::instance() { return Engine::get().releasePool(); }

void AutoreleasePool::drain() {
    // Swapped out first, since a release may run destructors that add to the pool and would
    // invalidate the loop.
    std::vector<Ref*> batch;
    batch.swap(objects_);
    for (Ref* r : batch) r->release();
}

bool AutoreleasePool::contains(const Ref* r) const {
    return std::find(objects_.begin(), objects_.end(), r) != objects_.end();
}

}  // namespace eng

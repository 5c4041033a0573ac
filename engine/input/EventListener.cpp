/*
 * Records where a touch began, was last and is now, in view points and in converted points, and
 * builds the listeners that the dispatcher retains on registration.
 */
#include "engine/input/EventListener.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/View.h"

namespace eng {

void Touch::begin(int id, Vec2 viewPoint) {
    id_ = id;
    view_ = prevView_ = startView_ = viewPoint;
    loc_ = prevLoc_ = startLoc_ = Engine::get().view().convertToGL(viewPoint);
}

// The current point is saved before it is overwritten: after a begin at x 10 and moves to 14 and
// 20, previous is 14, current 20 and start still 10.
void Touch::moveTo(Vec2 viewPoint) {
    prevView_ = view_;
    prevLoc_ = loc_;
    view_ = viewPoint;
    loc_ = Engine::get().view().convertToGL(viewPoint);
}

namespace {
template <class T>
T* autoreleased(T* t) {
    // Gives up the creator's reference, so a listener that nobody retains is freed later without
    // an explicit release.
    t->autorelease();
    return t;
}
}  // namespace

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
    return autoreleased(new EventListenerTouchOneByOne());
}

bool EventListenerTouchOneByOne::hasClaimed(int touchId) const {
    return std::find(claimed_.begin(), claimed_.end(), touchId) != claimed_.end();
}

EventListenerKeyboard* EventListenerKeyboard::create() {
    return autoreleased(new EventListenerKeyboard());
}

EventListenerAcceleration* EventListenerAcceleration::create(Callback fn) {
    auto* l = new EventListenerAcceleration();
    l->onAccelerationEvent = std::move(fn);
    return autoreleased(l);
}

EventListenerPhysicsContact* EventListenerPhysicsContact::create() {
    return autoreleased(new EventListenerPhysicsContact());
}

}  // namespace eng

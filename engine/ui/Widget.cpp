/*
 * Claims touches that go down inside a node's world box and passes their phases to one callback.
 * The listener's lambdas update the flags and positions before report() runs, so the callback
 * reads current state. hitTest() decides whether a touch is claimed; the later phases look at the
 * box alone, not at enabled_ or visibility. Enabling touches or entering the stage with them
 * enabled registers the listener; disabling them removes it.
 */
#include "engine/ui/Widget.h"

#include "engine/core/Engine.h"
#include "engine/core/View.h"
#include "engine/input/EventDispatcher.h"

namespace eng {

Widget::Widget() { anchor_ = {0.5f, 0.5f}; }
Widget::~Widget() = default;

Widget* Widget::create() { return createAndInit<Widget>(); }

void Widget::setTouchEnabled(bool enabled) {
    if (enabled == touchEnabled_) return;
    touchEnabled_ = enabled;
    if (enabled) registerListener();
    else unregisterListener();
}

void Widget::setSwallowTouches(bool swallow) {
    swallow_ = swallow;
    // swallow_ is kept even without a listener; registerListener() hands it to the next one.
    if (listener_) listener_->setSwallowTouches(swallow);
}

void Widget::registerListener() {
    if (listener_ && listener_->isRegistered()) return;
    listener_ = EventListenerTouchOneByOne::create();
    listener_->setSwallowTouches(swallow_);
    listener_->onTouchBegan = [this](Touch* t, Event*) {
        // A second finger is refused while one is tracked, since the flags and positions describe
        // a single touch.
        if (tracking_ || !hitTest(t->getLocation())) return false;
        tracking_ = highlighted_ = true;
        // moved_ starts at the same point, so getTouchMovePosition() already belongs to this touch
        // before its first move.
        began_ = moved_ = t->getLocation();
        report(TouchEventType::BEGAN);
        return true;
    };
    listener_->onTouchMoved = [this](Touch* t, Event*) {
        moved_ = t->getLocation();
        highlighted_ = getWorldBoundingBox().containsPoint(moved_);
        report(TouchEventType::MOVED);
    };
    listener_->onTouchEnded = [this](Touch* t, Event*) {
        ended_ = t->getLocation();
        bool inside = getWorldBoundingBox().containsPoint(ended_);
        tracking_ = highlighted_ = false;
        report(inside ? TouchEventType::ENDED : TouchEventType::CANCELED);
    };
    listener_->onTouchCancelled = [this](Touch* t, Event*) {
        ended_ = t->getLocation();
        tracking_ = highlighted_ = false;
        report(TouchEventType::CANCELED);
    };
    Engine::get().events().addEventListenerWithSceneGraphPriority(listener_.get(), this);
}

void Widget::unregisterListener() {
    if (listener_) Engine::get().events().removeEventListener(listener_.get());
    listener_.reset();
    tracking_ = highlighted_ = false;
}

void Widget::report(TouchEventType type) {
    if (!callback_) return;
    TouchCallback fn = callback_;  // the callback may replace itself
    fn(this, type);
}

Rect Widget::getWorldBoundingBox() const {
    return getNodeToWorldTransform().apply(Rect{0, 0, contentSize_.width, contentSize_.height});
}

bool Widget::hitTest(Vec2 worldPoint) const {
    if (!enabled_) return false;
    for (const Node* n = this; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return getWorldBoundingBox().containsPoint(worldPoint);
}

void Widget::onEnter() {
    Node::onEnter();
    // Back on stage after every listener was removed: touches work again.
    if (touchEnabled_) registerListener();
}

void Widget::onExit() {
    // A tracking_ left true would make the began handler refuse touches after the widget returns
    // to the stage.
    tracking_ = highlighted_ = false;
    Node::onExit();
}

}  // namespace eng

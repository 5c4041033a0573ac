#include "engine/action/InstantActions.h"

#include "engine/scene/Node.h"

namespace eng {

CallFunc* CallFunc::create(std::function<void()> fn) {
    auto* a = new CallFunc();
    a->fn_ = std::move(fn);
    return handToPool(a);
}

CallFunc* CallFunc::clone() const { return create(fn_); }

void CallFunc::update(float) {
    // A copy, so the closure outlives anything the call does to this action.
    if (!fn_) return;
    std::function<void()> fn = fn_;
    fn();
}

Show* Show::create() { return handToPool(new Show()); }
Show* Show::clone() const { return create(); }
void Show::update(float) {
    if (target_) target_->setVisible(true);
}

Hide* Hide::create() { return handToPool(new Hide()); }
Hide* Hide::clone() const { return create(); }
void Hide::update(float) {
    if (target_) target_->setVisible(false);
}

RemoveSelf* RemoveSelf::create() { return handToPool(new RemoveSelf()); }
RemoveSelf* RemoveSelf::clone() const { return create(); }
void RemoveSelf::update(float) {
    // The action manager keeps the node alive until the end of the frame.
    if (target_) target_->removeFromParent(true);
}

}  // namespace eng

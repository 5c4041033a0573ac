/*
 * Turns touches on a menu's child items into selection and activation, with tracking_ and tracked_
 * as the state the touch handlers share. Entering the stage registers the listener; a touch going
 * down picks an item, moves toggle its selected state, and an end or a cancel empties tracked_
 * before calling the item. Leaving the stage counts as a cancel.
 */
#include "engine/ui/Menu.h"

#include "engine/core/Engine.h"
#include "engine/core/View.h"
#include "engine/input/EventDispatcher.h"

namespace eng {

Menu* Menu::create() { return createAndInit<Menu>(); }

Menu* Menu::create(std::initializer_list<MenuItem*> items) {
    return createWithItems(std::vector<MenuItem*>(items));
}

Menu* Menu::createWithItems(const std::vector<MenuItem*>& items) {
    Menu* m = create();
    if (!m) return nullptr;
    for (MenuItem* item : items)
        if (item) m->addChild(item);
    return m;
}

bool Menu::init() {
    setContentSize(Engine::get().view().getVisibleSize());
    return true;
}

void Menu::onEnter() {
    Node::onEnter();
    // Registered on entering (not at creation) so a menu whose listener was removed with
    // every other listener gets one again if it comes back on stage.
    listen();
}

void Menu::resumeTouches() {
    if (isRunning()) listen();
}

void Menu::listen() {
    // Repeated calls, such as onEnter followed by resumeTouches, keep one registered listener; a
    // new one is made once the old is unregistered.
    if (listener_ && listener_->isRegistered()) return;
    listener_ = EventListenerTouchOneByOne::create();
    listener_->setSwallowTouches(true);
    listener_->onTouchBegan = [this](Touch* t, Event*) { return touchBegan(t); };
    listener_->onTouchMoved = [this](Touch* t, Event*) { touchMoved(t); };
    listener_->onTouchEnded = [this](Touch* t, Event*) { touchEnded(t); };
    listener_->onTouchCancelled = [this](Touch*, Event*) { touchCancelled(); };
    Engine::get().events().addEventListenerWithSceneGraphPriority(listener_.get(), this);
}

void Menu::onExit() {
    // Without this, tracking_ could stay true after leaving, and touchBegan would refuse touches
    // once the menu came back.
    touchCancelled();
    Node::onExit();
}

bool Menu::visibleOnStage() const {
    for (const Node* n = this; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

bool Menu::itemContains(MenuItem* item, Vec2 worldPoint) const {
    return item->getBoundingBox().containsPoint(convertToNodeSpace(worldPoint));
}

MenuItem* Menu::getItemForTouch(Vec2 worldPoint) const {
    const auto& kids = getChildren();
    // Walks backwards, so where two items overlap the later child wins.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        auto* item = dynamic_cast<MenuItem*>(*it);
        if (item && item->isVisible() && item->isEnabled() && itemContains(item, worldPoint))
            return item;
    }
    return nullptr;
}

bool Menu::touchBegan(Touch* touch) {
    if (tracking_ || !enabled_ || !visibleOnStage()) return false;
    MenuItem* item = getItemForTouch(touch->getLocation());
    if (!item) return false;
    tracking_ = true;
    tracked_ = item;
    item->selected();
    return true;
}

void Menu::touchMoved(Touch* touch) {
    if (!tracking_ || !tracked_) return;
    bool inside = itemContains(tracked_.get(), touch->getLocation());
    if (inside && !tracked_->isSelected()) tracked_->selected();
    else if (!inside && tracked_->isSelected()) tracked_->unselected();
}

void Menu::touchEnded(Touch* touch) {
    if (!tracking_) return;
    // Tracking is cleared before the item is called, so its callback finds the menu ready for a
    // new touch; the local reference keeps the item alive even if the callback removes it.
    RefPtr<MenuItem> item = std::move(tracked_);
    tracking_ = false;
    if (!item) return;
    bool inside = itemContains(item.get(), touch->getLocation());
    item->unselected();
    // The item may have been disabled or taken out of the menu during the press, so both are
    // checked again.
    if (inside && enabled_ && item->isEnabled() && item->getParent() == this) item->activate();
}

void Menu::touchCancelled() {
    if (!tracking_) return;
    RefPtr<MenuItem> item = std::move(tracked_);
    tracking_ = false;
    if (item) item->unselected();
}

}  // namespace eng

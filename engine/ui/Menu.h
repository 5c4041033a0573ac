// Menu: a node that holds menu items and handles their touches. When it enters the
// stage it registers a swallowing one-by-one touch listener with its own scene-graph
// priority. A touch that goes down on an enabled, visible item is claimed and selects
// the item; the item is shown unselected while the finger is off it and selected again
// when it comes back; releasing on the item activates it (its press callback runs),
// releasing elsewhere or a cancelled touch does nothing. One touch at a time.
//
// A menu sits at (0, 0) with the size of the design area, so its items are placed in
// design coordinates.
#pragma once

#include <initializer_list>
#include <vector>

#include "engine/input/EventListener.h"
#include "engine/scene/MenuItem.h"

namespace eng {

class Menu : public Node {
public:
    static Menu* create();
    static Menu* create(std::initializer_list<MenuItem*> items);
    static Menu* createWithItems(const std::vector<MenuItem*>& items);

    bool init() override;

    // A disabled menu takes no new touches; a press in progress is not activated.
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }
    // The topmost enabled, visible item whose box (in the menu's space) contains the
    // point given in world coordinates, or null.
    MenuItem* getItemForTouch(Vec2 worldPoint) const;
    // True while a touch that went down on an item is held.
    bool isTracking() const { return tracking_; }

    // Listens again after every listener was removed, when the menu is on the stage (a
    // screen that took its input away for a moment gives it back). Entering the stage
    // does the same.
    void resumeTouches();

    void onEnter() override;
    void onExit() override;

protected:
    Menu() = default;
    template <class T, class... A> friend T* createAndInit(A&&...);

private:
    void listen();
    bool touchBegan(Touch* touch);
    void touchMoved(Touch* touch);
    void touchEnded(Touch* touch);
    void touchCancelled();
    bool itemContains(MenuItem* item, Vec2 worldPoint) const;
    bool visibleOnStage() const;

    RefPtr<EventListenerTouchOneByOne> listener_;
    RefPtr<MenuItem> tracked_;
    bool enabled_ = true;
    bool tracking_ = false;
};

}  // namespace eng

// Widget: a touch area. With touches enabled it registers a one-by-one touch listener
// (scene-graph priority, swallowing by default) and reports every phase of a touch that
// went down inside it to its touch callback:
//   BEGAN    the touch went down inside the widget's box (the touch is claimed);
//   MOVED    the claimed touch moved (wherever it is now);
//   ENDED    it was released inside the box;
//   CANCELED it was released outside the box, or the system cancelled it.
// The hit test uses the widget's box in world space. A widget that is disabled,
// invisible or under an invisible parent takes no touches; a touch area that shows
// nothing is a visible widget without a picture.
#pragma once

#include <functional>

#include "engine/input/EventListener.h"
#include "engine/scene/Node.h"

namespace eng {

class Widget : public Node {
public:
    enum class TouchEventType { BEGAN, MOVED, ENDED, CANCELED };
    using TouchCallback = std::function<void(Ref* sender, TouchEventType type)>;

    static Widget* create();

    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return touchEnabled_; }
    // Replaces the touch callback.
    void addTouchEventListener(TouchCallback callback) { callback_ = std::move(callback); }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }
    void setSwallowTouches(bool swallow);
    bool isSwallowTouches() const { return swallow_; }

    // The widget's content rectangle mapped to world space.
    Rect getWorldBoundingBox() const;
    // True when the widget takes a touch at this world point now.
    bool hitTest(Vec2 worldPoint) const;
    // True while a claimed touch is inside the box.
    bool isHighlighted() const { return highlighted_; }
    // World locations of the current (or last) touch.
    Vec2 getTouchBeganPosition() const { return began_; }
    Vec2 getTouchMovePosition() const { return moved_; }
    Vec2 getTouchEndPosition() const { return ended_; }

    void onEnter() override;
    void onExit() override;

protected:
    Widget();
    ~Widget() override;
    template <class T, class... A> friend T* createAndInit(A&&...);

private:
    void registerListener();
    void unregisterListener();
    void report(TouchEventType type);

    RefPtr<EventListenerTouchOneByOne> listener_;
    TouchCallback callback_;
    bool touchEnabled_ = false;
    bool enabled_ = true;
    bool swallow_ = true;
    bool highlighted_ = false;
    bool tracking_ = false;
    Vec2 began_, moved_, ended_;
};

}  // namespace eng

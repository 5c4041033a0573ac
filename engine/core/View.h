// The view: the design area the game draws in (960 x 640) and the frame (window or
// screen) it is shown on, in pixels, with the mapping between the two. Exact fit: the
// design area is stretched to the frame, aspect not kept.
#pragma once

#include "engine/core/Math.h"

namespace eng {

class View {
public:
    void setDesignResolution(Size s) { design_ = s; }
    Size getDesignResolution() const { return design_; }
    void setFrameSize(Size s) { frame_ = s; }
    Size getFrameSize() const { return frame_; }
    float getScaleX() const { return design_.width > 0 ? frame_.width / design_.width : 1.f; }
    float getScaleY() const { return design_.height > 0 ? frame_.height / design_.height : 1.f; }
    Size getVisibleSize() const { return design_; }
    Vec2 getVisibleOrigin() const { return {}; }
    // Frame (pixel, origin top-left) -> drawing (design, origin bottom-left).
    Vec2 convertToGL(Vec2 framePoint) const;
    // Drawing (design) -> frame (pixel): the inverse of convertToGL.
    Vec2 convertToUI(Vec2 designPoint) const;

    // Whether a front-end shows the frame (a window or a page), and whether it overlays
    // the frame statistics.
    bool hasView() const { return hasView_; }
    void setHasView(bool v) { hasView_ = v; }
    void setDisplayStats(bool v) { displayStats_ = v; }
    bool isDisplayStats() const { return displayStats_; }

private:
    Size design_{960.f, 640.f};
    Size frame_{960.f, 640.f};
    bool hasView_ = false;
    bool displayStats_ = false;
};

}  // namespace eng

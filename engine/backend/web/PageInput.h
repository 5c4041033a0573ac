// The browser page's input, turned into the engine's: pointer events (mouse, pen or one
// finger) on the page's canvas become touches, keys become key presses. The parts here
// are plain C++, so they are tested without a browser; browser/ feeds them.
//
// The canvas element may be any size: the frame (the renderer's picture) is shown whole
// in it, aspect kept and centred, with bars on the sides left over (the letterbox).
// Pointer positions come in CSS pixels relative to the element's top-left corner and are
// mapped through the letterbox to frame pixels, which is what a Touch is fed.
//
//   press inside the picture     touch began (only one pointer at a time: the others
//                                are ignored until it is released)
//   move                         touch moved (not sent when the frame point is the same)
//   release                      touch ended
//   leaving the picture, the     cancelled; the rest of that press is ignored
//   browser's pointercancel,
//   the page hidden
//   Escape, Backspace            the back key
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Math.h"
#include "engine/input/Event.h"

namespace eng {

// Where a picture of size `picture` sits in `box` when shown whole, aspect kept, centred.
// Empty (zero size) when either size is empty.
Rect letterbox(Size box, Size picture);

class PageInput {
public:
    // The picture's size in frame pixels (the renderer's size); 960 x 640 to begin with.
    void setFrameSize(Size frame) { frame_ = frame; }
    Size frameSize() const { return frame_; }

    // Element point (CSS pixels from its top-left) -> frame pixels; false when the point
    // lies outside the picture (on a bar or off the element).
    bool toFrame(Vec2 css, Size element, Vec2& out) const;

    // Each returns whether it reached the engine as a touch phase.
    bool pointerDown(int pointerId, Vec2 css, Size element);
    bool pointerMove(int pointerId, Vec2 css, Size element);
    bool pointerUp(int pointerId, Vec2 css, Size element);
    bool pointerCancel(int pointerId);
    // Cancels a live touch whatever its pointer (the page went to the background).
    bool cancelAll();

    // A key of the page (its DOM `key` name); false when the game knows no such key.
    bool key(const std::string& domKey, bool pressed);
    static KeyCode keyFor(const std::string& domKey);

    bool isTouching() const { return state_ == State::Touching; }
    // Touch phases and keys handed to the engine so far.
    uint64_t delivered() const { return delivered_; }
    // Design location of the last touch phase handed over.
    Vec2 lastLocation() const { return touch_.getLocation(); }

private:
    enum class State { Idle, Touching, Ignoring };
    void send(TouchPhase phase);

    Size frame_{960.f, 640.f};
    Touch touch_;
    State state_ = State::Idle;
    int pointer_ = 0;  // the pointer of the press being followed (Touching or Ignoring)
    uint64_t delivered_ = 0;
};

// Turns the page's wall clock into the engine's fixed frames: each animation frame of the
// browser runs as many frame intervals as have passed (0, 1 or a few). A long gap (the
// tab was hidden, the machine stalled) is not caught up: at most `maxSteps` are run and
// the rest is dropped, as a phone's engine does after a pause.
class FrameClock {
public:
    explicit FrameClock(double interval = 1.0 / 30.0, int maxSteps = 4)
        : interval_(interval), maxSteps_(maxSteps) {}
    // Wall seconds since the previous call (negative counts as 0): frames to run now.
    int advance(double seconds);
    double interval() const { return interval_; }
    void setInterval(double seconds);

private:
    double interval_;
    int maxSteps_;
    double owed_ = 0;  // wall time not yet run, less than one interval after a call
};

}  // namespace eng

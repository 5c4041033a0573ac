/*
 * Maps pointer positions into the frame and follows a single press through three states, so the
 * engine gets one touch at a time with a clear beginning and end. A press that was cancelled for
 * leaving the picture stays in Ignoring and keeps its pointer until release, so sliding back in
 * does not revive it. State changes come before send(), because send() delivers at once and
 * listeners run inside it. FrameClock stands apart: it turns elapsed wall time into a number of
 * fixed steps.
 */
#include "engine/backend/web/PageInput.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Ref.h"
#include "engine/director/Director.h"
#include "engine/input/EventDispatcher.h"

namespace eng {

// The smaller ratio wins, so both sides fit: a 960 x 640 picture in a 1000 x 500 box scales by
// 0.78125 to 750 x 500, with its left edge at 125.
Rect letterbox(Size box, Size picture) {
    // Written as a negated test so that a NaN size is also rejected.
    if (!(box.width > 0 && box.height > 0 && picture.width > 0 && picture.height > 0)) return {};
    float scale = std::min(box.width / picture.width, box.height / picture.height);
    float w = picture.width * scale, h = picture.height * scale;
    return {(box.width - w) / 2.f, (box.height - h) / 2.f, w, h};
}

bool PageInput::toFrame(Vec2 css, Size element, Vec2& out) const {
    Rect r = letterbox(element, frame_);
    if (r.size.width <= 0 || !std::isfinite(css.x) || !std::isfinite(css.y)) return false;
    float fx = (css.x - r.origin.x) * (frame_.width / r.size.width);
    float fy = (css.y - r.origin.y) * (frame_.height / r.size.height);
    // The far edges are exclusive: x = 960 already lies outside a 960-wide frame.
    if (fx < 0 || fy < 0 || fx >= frame_.width || fy >= frame_.height) return false;
    out = {fx, fy};
    return true;
}

void PageInput::send(TouchPhase phase) {
    ++delivered_;
    // Through the director's input queue, delivered at once: the page's events come
    // between frames.
    InputEvent e;
    e.phase = phase;
    e.view = touch_.getLocationInView();
    Director::get().input().push(e);
    Director::get().drainInput();
    // Whatever the listeners let go of goes now, as after a frame.
    AutoreleasePool::instance().drain();
}

bool PageInput::pointerDown(int pointerId, Vec2 css, Size element) {
    if (state_ != State::Idle) return false;  // one finger
    Vec2 p;
    if (!toFrame(css, element, p)) return false;  // on a bar: not the game's
    pointer_ = pointerId;
    state_ = State::Touching;
    touch_.begin(0, p);
    send(TouchPhase::Began);
    return true;
}

bool PageInput::pointerMove(int pointerId, Vec2 css, Size element) {
    if (state_ != State::Touching || pointerId != pointer_) return false;
    Vec2 p;
    if (!toFrame(css, element, p)) {
        // A finger sliding off the picture, as off a phone's screen.
        state_ = State::Ignoring;
        // touch_ was not moved, so the cancel carries the last point inside the picture.
        send(TouchPhase::Cancelled);
        return true;
    }
    if (p == touch_.getLocationInView()) return false;
    touch_.moveTo(p);
    send(TouchPhase::Moved);
    return true;
}

bool PageInput::pointerUp(int pointerId, Vec2 css, Size element) {
    // An ignored press passes this check too, since its release must bring the state back to Idle.
    if (state_ == State::Idle || pointerId != pointer_) return false;
    bool touching = state_ == State::Touching;
    state_ = State::Idle;
    if (!touching) return false;
    Vec2 p;
    if (!toFrame(css, element, p)) {
        send(TouchPhase::Cancelled);
        return true;
    }
    // The release point travels with Ended itself; no Moved is sent for it.
    if (!(p == touch_.getLocationInView())) touch_.moveTo(p);
    send(TouchPhase::Ended);
    return true;
}

bool PageInput::pointerCancel(int pointerId) {
    if (state_ == State::Idle || pointerId != pointer_) return false;
    bool touching = state_ == State::Touching;
    state_ = State::Idle;
    if (touching) send(TouchPhase::Cancelled);
    return touching;
}

bool PageInput::cancelAll() {
    if (state_ == State::Idle) return false;
    return pointerCancel(pointer_);
}

KeyCode PageInput::keyFor(const std::string& k) {
    if (k == "Escape" || k == "Backspace" || k == "BrowserBack" || k == "GoBack") return KeyCode::BACK;
    if (k == "Enter") return KeyCode::ENTER;
    if (k == " ") return KeyCode::SPACE;
    if (k == "Tab") return KeyCode::TAB;
    if (k == "ContextMenu") return KeyCode::MENU;
    if (k == "ArrowLeft") return KeyCode::LEFT_ARROW;
    if (k == "ArrowRight") return KeyCode::RIGHT_ARROW;
    if (k == "ArrowUp") return KeyCode::UP_ARROW;
    if (k == "ArrowDown") return KeyCode::DOWN_ARROW;
    return KeyCode::NONE;
}

bool PageInput::key(const std::string& domKey, bool pressed) {
    KeyCode code = keyFor(domKey);
    if (code == KeyCode::NONE) return false;
    ++delivered_;
    Director::get().eventDispatcher().dispatchKey(code, pressed);
    AutoreleasePool::instance().drain();
    return true;
}

void FrameClock::setInterval(double seconds) {
    // A value out of range, or NaN, leaves the previous interval in force.
    if (seconds > 0.001 && seconds <= 1.0) interval_ = seconds;
}

int FrameClock::advance(double seconds) {
    if (!(seconds > 0)) seconds = 0;
    owed_ += seconds;
    // A hair of slack, so a 60 Hz display lands on every second frame and not next to it.
    int steps = int(std::floor((owed_ + interval_ * 1e-3) / interval_));
    // With the defaults, a 0.2 s gap yields 6 steps: 4 are run and the whole debt is cleared.
    // Exactly 4 steps would keep their remainder.
    if (steps > maxSteps_) {
        owed_ = 0;
        return maxSteps_;
    }
    // The slack can grant a step slightly early, which would leave a small negative debt without
    // the clamp.
    owed_ = std::max(0.0, owed_ - steps * interval_);
    return steps;
}

}  // namespace eng

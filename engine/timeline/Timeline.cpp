/*
 * Turns played time into a frame number and writes the values of that frame to the nodes its
 * tracks name. begin() chooses the range and resets the clock, startWithTarget() ties tracks to
 * nodes, and step() then advances the clock, applies the tracks that need it, fires events and at
 * last calls the end callback. Callbacks may restart or stop the timeline in the middle of a step,
 * so generation_ is compared after they run and the old step gives up if it has changed. Values
 * are always applied before the callbacks of the same step.
 */
#include "engine/timeline/Timeline.h"

#include <algorithm>
#include <limits>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/action/ActionManager.h"
#include "engine/core/Engine.h"
#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"

namespace eng {
namespace {

// Absorbs the rounding of sums of 1/30 s steps so a whole frame is never missed.
constexpr double kFrameEpsilon = 1e-4;

// One shared object stands in for null data, so data_ can be read everywhere without a null check.
const std::shared_ptr<const TimelineData>& emptyData() {
    static const std::shared_ptr<const TimelineData> empty = std::make_shared<TimelineData>();
    return empty;
}

// Maps the share of time passed to the share of the change made. At t = 0.5, In gives 0.125 and
// Out 0.875; the two halves of InOut meet there at 0.5.
float eased(Ease e, float t) {
    switch (e) {
    case Ease::In: return t * t * t;
    case Ease::Out: { float u = 1.f - t; return 1.f - u * u * u; }
    case Ease::InOut:
        if (t < 0.5f) return 4.f * t * t * t;
        else { float u = -2.f * t + 2.f; return 1.f - u * u * u / 2.f; }
    case Ease::Linear:
    case Ease::Step: return t;
    }
    return t;
}

// The node at `path` below `root`: names separated by '/', each a direct child.
Node* resolve(Node* root, const std::string& path) {
    Node* n = root;
    size_t pos = 0;
    while (n && pos <= path.size()) {
        size_t slash = path.find('/', pos);
        if (slash == std::string::npos) slash = path.size();
        // Empty parts are skipped, so an empty path gives the root itself and "a//b" means the
        // same as "a/b".
        if (slash > pos) n = n->findChild(path.substr(pos, slash - pos));
        pos = slash + 1;
    }
    return n;
}

}  // namespace

Timeline* Timeline::create(std::shared_ptr<const TimelineData> data) {
    auto* t = new Timeline();
    t->data_ = data ? std::move(data) : emptyData();
    t->autorelease();
    return t;
}

Timeline::~Timeline() = default;

Timeline* Timeline::clone() const { return create(data_); }

// --- playing -------------------------------------------------------------------------

int Timeline::clampFrame(int frame) const {
    int last = data_->duration;
    // An empty timeline stands for a file already recorded as missing.
    if ((frame < 0 || frame > last) && data_->valid)
        MissingAssets::record("frame", data_->fileName + "@" + std::to_string(frame));
    return std::clamp(frame, 0, last);
}

// Each play and goto ends up here. An end before the start is raised to it, so 10 to 5 becomes the
// single frame 10 and a looping range never has length zero.
void Timeline::begin(int start, int end, bool loop, bool playing) {
    ++generation_;
    start_ = clampFrame(start);
    end_ = std::max(start_, clampFrame(end));
    frame_ = start_;
    loop_ = loop;
    playing_ = playing;
    hasFrame_ = true;
    elapsed_ = 0.0;
    nextEventFrame_ = start_;
    // Started from a callback inside this frame's update, before this timeline's own step:
    // the clock starts with the next frame, as for an action started there.
    Engine& e = Engine::get();
    holdFrame_ = e.actions().isUpdating() && lastStepFrame_ != e.clock().frames ? e.clock().frames : ~0ull;
    // When not bound yet, the frame is only remembered; startWithTarget() applies it.
    if (bound_) applyAll();
}

void Timeline::play(const std::string& name, bool loop) {
    const AnimationInfo* a = data_->findAnimation(name);
    // An unknown name returns before begin(), so whatever is playing goes on undisturbed.
    if (!a) {
        MissingAssets::record("animation", name);
        return;
    }
    begin(a->startIndex, a->endIndex, loop, true);
}

void Timeline::gotoFrameAndPlay(int startFrame, int endFrame, bool loop) {
    begin(startFrame, endFrame, loop, true);
}

void Timeline::gotoFrameAndPlay(int startFrame, bool loop) {
    begin(startFrame, data_->duration, loop, true);
}

void Timeline::gotoFrameAndPause(int frame) { begin(frame, data_->duration, false, false); }

void Timeline::pause() { playing_ = false; }

void Timeline::resume() {
    // A looping range may resume even on its end frame, since it wraps from there; one played once
    // has nothing left.
    if (playing_ || !hasFrame_ || (!loop_ && frame_ >= end_)) return;
    playing_ = true;
    Engine& e = Engine::get();
    // The same rule as in begin(): if this timeline has yet to step in the current update, that
    // step must not count.
    holdFrame_ = e.actions().isUpdating() && lastStepFrame_ != e.clock().frames ? e.clock().frames : ~0ull;
}

bool Timeline::IsAnimationInfoExists(const std::string& name) const {
    return data_->findAnimation(name) != nullptr;
}

AnimationInfo Timeline::getAnimationInfo(const std::string& name) const {
    if (const AnimationInfo* a = data_->findAnimation(name)) return *a;
    MissingAssets::record("animation", name);
    return {};
}

// --- the action ------------------------------------------------------------------------

void Timeline::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    bind();
    if (hasFrame_) applyAll();
}

void Timeline::stop() {
    // Makes a step() or fireEvents() that is waiting on a callback return as soon as the callback
    // does, since the bindings are gone.
    ++generation_;
    bindings_.clear();
    bound_ = false;
    Action::stop();
}

void Timeline::bind() {
    bindings_.clear();
    // Set even when no track finds its node, so the clock and the events still run.
    bound_ = target_ != nullptr;
    if (!target_) return;
    bindings_.reserve(data_->tracks.size());
    for (const Track& t : data_->tracks) {
        Node* n = resolve(target_, t.path);
        if (!n) {
            MissingAssets::record("node", t.path);
            continue;
        }
        // The track pointer points into data_, which this timeline shares and never replaces after
        // create(), so it stays valid as long as the binding.
        bindings_.push_back(Binding{&t, WeakRef<Node>(n)});
    }
}

void Timeline::step(float dt) {
    uint64_t now = Engine::get().clock().frames;
    // Noted before the early returns, so a play started later in this same update knows the step
    // is already over and needs no hold.
    lastStepFrame_ = now;
    if (!playing_ || !bound_) return;
    if (holdFrame_ == now) {
        holdFrame_ = ~0ull;
        return;
    }
    holdFrame_ = ~0ull;
    elapsed_ += dt;
    // Worked out from the total time, not added up frame by frame, so rounding does not build up.
    // A product of 2.99995 counts as frame 3.
    long long n = static_cast<long long>(std::floor(elapsed_ * data_->fps + kFrameEpsilon));
    unsigned gen = generation_;

    if (!loop_) {
        // For the range 10 to 20, n = 4 shows frame 14, while n = 12 is past the end and shows
        // exactly 20.
        bool ended = n >= end_ - start_;
        int f = ended ? end_ : start_ + static_cast<int>(n);
        if (f != frame_) {
            frame_ = f;
            applyChanged();
        }
        int from = nextEventFrame_;
        // Moved on before the events fire: a callback may start a new play, which sets this field
        // itself and must not be overwritten.
        nextEventFrame_ = f + 1;
        fireEvents(from, f);
        if (gen != generation_ || !ended) return;
        // Cleared before the callback, so a play started inside it stays on.
        playing_ = false;
        if (auto fn = lastFrame_) fn();  // a copy: the callback may replace itself
        return;
    }

    // Both ends count: 0 to 9 is 10 frames. With n = 23 that makes 2 wraps and leaves frame 3, and
    // the time of 20 frames comes off elapsed_, which so stays small in a long loop.
    long long length = end_ - start_ + 1;
    long long wraps = n / length;
    if (wraps > 0) {
        elapsed_ -= double(wraps * length) / data_->fps;
        n -= wraps * length;
    }
    int f = start_ + static_cast<int>(n);
    if (f != frame_ || wraps > 0) {
        frame_ = f;
        applyChanged();
    }
    int from = nextEventFrame_;
    nextEventFrame_ = f + 1;
    if (wraps > 0) {
        // Each event fires at most once per step, however many laps the step covered.
        fireEvents(from, end_);
        // After a restart start_ belongs to another range, while f still belongs to the old one.
        if (gen != generation_) return;
        from = start_;
    }
    fireEvents(from, f);
}

void Timeline::fireEvents(int from, int to) {
    if (!frameEvent_ || from > to) return;
    const auto& ev = data_->events;
    // Needs events sorted by frame. Those that share a frame fire in the order they are stored.
    auto it = std::lower_bound(ev.begin(), ev.end(), from,
                               [](const FrameEvent& e, int f) { return e.frame < f; });
    unsigned gen = generation_;
    for (; it != ev.end() && it->frame <= to; ++it) {
        // Copied for each event, because the callback may replace or clear the handler while it
        // runs; the test below covers a cleared one.
        FrameEventFunc fn = frameEvent_;
        if (fn) fn(it->name, it->frame);
        if (gen != generation_) return;
    }
}

// --- applying values --------------------------------------------------------------------

void Timeline::applyAll() {
    // Forced, so held values are written again too: the game may have changed the nodes since they
    // were last set.
    for (Binding& b : bindings_) apply(b, true);
}

void Timeline::applyChanged() {
    // A value held since it was set needs nothing looked up (most bindings, most frames).
    for (Binding& b : bindings_)
        if (!(frame_ >= b.heldFrom && frame_ < b.heldTo)) apply(b, false);
}

void Timeline::apply(Binding& b, bool force) {
    Node* node = b.node.get();
    // The node is gone; its other tracks are skipped in the same way and the rest play on.
    if (!node) return;
    const std::vector<Keyframe>& keys = b.track->keys;
    const int count = static_cast<int>(keys.size());
    // Most frames stay in the segment of the last one: no search for those.
    int seg = b.segment;
    bool same = seg >= -1 && seg < count && (seg < 0 || keys[seg].frame <= frame_) &&
                (seg + 1 >= count || frame_ < keys[seg + 1].frame);
    if (!same) {
        // Finds the first key after the frame and steps back one. With keys at 0, 10 and 20, frame
        // 9 gives segment 0 and frame 10 gives segment 1, so a key rules from its own frame on.
        auto it = std::upper_bound(keys.begin(), keys.end(), frame_,
                                   [](int f, const Keyframe& k) { return f < k.frame; });
        seg = static_cast<int>(it - keys.begin()) - 1;  // -1: before the first key
    }
    bool tween = seg >= 0 && static_cast<size_t>(seg) + 1 < keys.size() && keys[seg].ease != Ease::Step;
    // A segment whose two keys hold the same value is held like a step: set once.
    if (tween && keys[seg].x == keys[seg + 1].x && keys[seg].y == keys[seg + 1].y) tween = false;
    if (tween) {
        // An empty span never contains the frame, so applyChanged() comes back here on every new
        // frame.
        b.heldFrom = b.heldTo = 0;
    } else {
        // With keys at 0 and 10, a held segment 0 covers frames 0 to 9. Before the first key and
        // after the last, the span is open on that side.
        b.heldFrom = seg < 0 ? std::numeric_limits<int>::min() : keys[seg].frame;
        b.heldTo = seg + 1 < count ? keys[seg + 1].frame : std::numeric_limits<int>::max();
    }
    if (!force && !tween && seg == b.segment) return;
    b.segment = seg;

    // Segment -1 uses the first key, which gives its value to the frames before it. The track must
    // have at least one key.
    const Keyframe& k0 = keys[std::max(seg, 0)];
    float x = k0.x, y = k0.y;
    if (tween) {
        const Keyframe& k1 = keys[seg + 1];
        // Keys at frames 10 and 20 with x from 0 to 100: frame 15 is half the way, Ease::In makes
        // that 0.125, and x becomes 12.5.
        float t = eased(k0.ease, float(frame_ - k0.frame) / float(k1.frame - k0.frame));
        x = k0.x + (k1.x - k0.x) * t;
        y = k0.y + (k1.y - k0.y) * t;
    }
    switch (b.track->property) {
    case TrackProperty::Position: node->setPosition(x, y); break;
    case TrackProperty::Scale: node->setScale(x, y); break;
    case TrackProperty::Rotation: node->setRotation(x); break;
    case TrackProperty::Opacity:
        // Clamped before the cast, since a value outside 0 to 255 would not fit the byte; 127.6
        // becomes 128.
        node->setOpacity(static_cast<uint8_t>(std::lround(std::clamp(x, 0.f, 255.f))));
        break;
    case TrackProperty::Visible: node->setVisible(k0.flag); break;
    case TrackProperty::Picture:
        // A picture track on a node that is not a Sprite does nothing.
        if (auto* s = dynamic_cast<Sprite*>(node); s && s->getFileName() != k0.picture)
            s->setTexture(k0.picture);
        break;
    }
}

}  // namespace eng

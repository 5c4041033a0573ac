// Timeline: the key-frame animation of a scene file, run as an action on a node
// (`node->runAction(timeline)`). It drives that node's subtree: each track names a node by
// its path from the node it runs on and one property of it. A timeline is never done by
// itself; it stays on its node until it is stopped or the node is cleaned up. Several
// timelines may run in one tree (a character's own timeline inside a scene's): each
// touches only the nodes and properties of its own tracks.
//
// Frames and time. Frames are numbered 0 … getDuration(). Playing a range [start, end]
// starts at `start` at once (the frame is applied during the call). From then on the
// timeline counts the seconds t of frame clock it has been stepped while playing, and
//     frame = start + floor(t * fps + 1e-4)
// Played once, the frame stops at `end`: the step in which the formula reaches `end`
// applies exactly `end`, stops playing and then calls the last-frame callback. Played
// looping, the range has end - start + 1 frames and wraps: frame = start +
// (floor(t * fps + 1e-4) mod (end - start + 1)). A play started during a frame's update
// (from an action callback) begins counting with the next frame's update, as actions
// started there do, whatever the order of the timeline and the caller in the manager.
//
// Applying values. Every track holds its first key's value before it and its last key's
// value after it; a key's value is applied exactly at its frame; between two keys the value
// moves along the earlier key's ease at whole frames (positions, scale, rotation and
// opacity; visibility and pictures step). Starting a play or a goto applies every track
// at the new frame. While playing, a track is written on each new frame while it is
// between two keys that change it, and once when it passes a key otherwise; so a value the
// game sets on a node is kept until the timeline reaches that track's next key.
//
// Missing things are recorded with MissingAssets and ignored: an animation name
// ("animation"), a track path not found when the timeline starts on its node ("node"),
// and a frame beyond the timeline's end ("frame", "<file>@<frame>"; the frame is clamped).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/action/Action.h"
#include "engine/core/Ref.h"
#include "engine/timeline/SceneData.h"

namespace eng {

class Timeline : public Action {
public:
    // A timeline over shared parsed data (null = an empty timeline); autoreleased.
    static Timeline* create(std::shared_ptr<const TimelineData> data);

    // --- playing ----------------------------------------------------------------------
    // Plays a named animation of the file once or looping; an unknown name changes nothing.
    void play(const std::string& animationName, bool loop);
    // Plays frames start … end (inclusive), once or looping.
    void gotoFrameAndPlay(int startFrame, int endFrame, bool loop);
    // Plays from startFrame to the last frame of the timeline.
    void gotoFrameAndPlay(int startFrame, bool loop);
    // Shows the frame and stops there; resume() then plays on from it to the last frame, once.
    void gotoFrameAndPause(int frame);
    // Stops the clock where it is; resume() goes on with the same range.
    void pause();
    // Goes on after pause(); nothing when a range played once has already ended.
    void resume();
    bool isPlaying() const { return playing_; }
    bool isLooping() const { return loop_; }

    // --- state ------------------------------------------------------------------------
    int getCurrentFrame() const { return frame_; }
    int getStartFrame() const { return start_; }
    int getEndFrame() const { return end_; }
    // The last frame number of the timeline.
    int getDuration() const { return data_->duration; }
    float getFps() const { return data_->fps; }
    // The logical name of the scene file ("" for a timeline made from nothing).
    const std::string& getFileName() const { return data_->fileName; }
    // A probe: no record when the name is missing.
    bool IsAnimationInfoExists(const std::string& name) const;
    // The named animation; an empty info (and a record) when it is missing.
    AnimationInfo getAnimationInfo(const std::string& name) const;

    // --- callbacks --------------------------------------------------------------------
    // Called when a range played once reaches its end frame (not for looping plays). The
    // callback may play, pause or stop this timeline.
    void setLastFrameCallFunc(std::function<void()> fn) { lastFrame_ = std::move(fn); }
    void clearLastFrameCallFunc() { lastFrame_ = nullptr; }
    // Called for each event of the file (`events` in the timeline) whose frame the playing
    // timeline reaches, in frame order, also for frames passed within one step; the start
    // frame of a play counts as reached with the first step.
    using FrameEventFunc = std::function<void(const std::string& event, int frame)>;
    void setFrameEventCallFunc(FrameEventFunc fn) { frameEvent_ = std::move(fn); }

    // --- the action -------------------------------------------------------------------
    Timeline* clone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    bool isDone() const override { return false; }
    void step(float dt) override;
    void update(float) override {}

protected:
    Timeline() = default;
    ~Timeline() override;

private:
    struct Binding {
        const Track* track;
        WeakRef<Node> node;  // the game may remove a driven node while the timeline runs
        int segment = -2;    // index of the key in force when last applied; -2 = never
        // Frames [heldFrom, heldTo) over which the value last set holds (empty: none).
        int heldFrom = 0, heldTo = 0;
    };

    int clampFrame(int frame) const;
    void begin(int start, int end, bool loop, bool playing);
    void bind();
    void applyAll();
    void applyChanged();
    void apply(Binding& b, bool force);
    void fireEvents(int from, int to);  // inclusive; the generation check ends it early

    std::shared_ptr<const TimelineData> data_;
    std::vector<Binding> bindings_;
    bool bound_ = false;
    int start_ = 0, end_ = 0, frame_ = 0;
    bool loop_ = false;
    bool playing_ = false;
    bool hasFrame_ = false;   // a play or goto has chosen a frame (applied on start)
    double elapsed_ = 0.0;    // seconds played in the current range
    int nextEventFrame_ = 0;  // first frame whose events have not yet fired
    uint64_t holdFrame_ = ~0ull;  // director frame whose update must not advance the clock
    uint64_t lastStepFrame_ = ~0ull;
    unsigned generation_ = 0;  // bumped by every play/goto, so callbacks can tell
    std::function<void()> lastFrame_;
    FrameEventFunc frameEvent_;
};

}  // namespace eng

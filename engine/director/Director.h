// The director runs the game: it owns the running scene, the frame clock, the scheduler
// (and with it the action manager), the event dispatcher and the view's geometry.
//
// One frame, `mainLoop(dt)`: queued main-thread tasks run; then, unless the game is
// paused, the clock advances by dt, timers and actions run and a running transition is
// stepped; then a pending scene switch takes effect; then the auto-release pool is
// drained. Input is dispatched by the backend between frames.
//
// Scene switches. `replaceScene` only records the request; it takes effect at the end of
// the frame. Only the newest request counts: one made while another is pending replaces
// it (the older scene is released without ever entering the stage). While a transition
// runs, a request waits until the transition has finished and then starts, so the
// scene the transition brought in does arrive and is then replaced in turn.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/director/Scheduler.h"
#include "engine/input/InputQueue.h"

namespace eng {

class Scene;
class EventDispatcher;
class TransitionScene;

class Director {
public:
    static Director& get();
    // Tears down the running scene and every service state (tests start clean with it).
    static void reset();

    // --- scenes -----------------------------------------------------------------------
    // Runs the first scene at once (no transition). Ignored when a scene is running.
    void runWithScene(Scene* scene);
    // Replaces the running scene at the end of the current frame. The new scene may be
    // a transition scene wrapping the real one (see Transition.h).
    void replaceScene(Scene* scene);
    // The running scene; a transition scene while one plays.
    Scene* getRunningScene() const { return running_; }
    // The scene that runs or, during a transition, the one the transition brings in.
    Scene* getActiveScene() const;
    bool isInTransition() const;
    TransitionScene* getTransition() const;
    // Observer of every real scene that becomes the running one: at once for a switch
    // without transition, at the end for a transition (the runner logs it).
    void setSceneObserver(std::function<void(Scene*)> fn) { sceneObserver_ = std::move(fn); }

    // --- clock ------------------------------------------------------------------------
    // Seconds between frames (1/30 by default).
    void setAnimationInterval(double seconds) { interval_ = seconds; }
    double getAnimationInterval() const { return interval_; }
    // Stops frame updates (actions, timers, transitions) until startAnimation: the game
    // in the background. Input is still dispatched.
    void stopAnimation() { paused_ = true; }
    void startAnimation() { paused_ = false; }
    bool isAnimationPaused() const { return paused_; }
    // Virtual time advanced by the frames so far (paused frames do not count), seconds.
    // During a frame's update it already includes that frame.
    double getTotalTime() const { return totalTime_; }
    uint64_t getTotalFrames() const { return frames_; }
    // mainLoop calls so far, paused ones too: the frames a script's waits count.
    uint64_t getLoopCount() const { return loops_; }
    void mainLoop(float dt);

    // The game asks to quit; the backend ends its loop after the current frame or input
    // and exits with `status`.
    void end(int status = 0) { ending_ = true; exitStatus_ = status; }
    bool isEnding() const { return ending_; }
    int getExitStatus() const { return exitStatus_; }

    // --- platform -----------------------------------------------------------------------
    // Opens an address (a store page, a web page) through the platform. The backend
    // installs the handler, the way out (deliverURL); without one the request is
    // dropped. When the platform side has set a gate, every request goes to the gate
    // instead, and the gate calls deliverURL for the ones it lets out.
    void setOpenURLHandler(std::function<void(const std::string&)> fn) { openURL_ = std::move(fn); }
    void openURL(const std::string& url);
    void deliverURL(const std::string& url);
    // Process-wide: it outlives reset(), like the platform side that sets it. Empty = none.
    static void setOpenURLGate(std::function<void(const std::string&)> gate);

    // --- view -------------------------------------------------------------------------
    // Design resolution (the 960 x 640 area) and the frame (window/screen) size in pixels.
    void setDesignResolution(Size s) { design_ = s; }
    Size getDesignResolution() const { return design_; }
    void setFrameSize(Size s) { frame_ = s; }
    Size getFrameSize() const { return frame_; }
    // Exact fit: the design area stretched to the frame, aspect not kept.
    float getScaleX() const { return design_.width > 0 ? frame_.width / design_.width : 1.f; }
    float getScaleY() const { return design_.height > 0 ? frame_.height / design_.height : 1.f; }
    Size getVisibleSize() const { return design_; }
    Vec2 getVisibleOrigin() const { return {}; }
    Size getWinSize() const { return design_; }
    // Frame (pixel, origin top-left) -> drawing (design, origin bottom-left).
    Vec2 convertToGL(Vec2 framePoint) const;
    // Drawing (design) -> frame (pixel): the inverse of convertToGL.
    Vec2 convertToUI(Vec2 designPoint) const;
    bool hasView() const { return hasView_; }
    void setHasView(bool v) { hasView_ = v; }
    void setDisplayStats(bool v) { displayStats_ = v; }
    bool isDisplayStats() const { return displayStats_; }

    // --- input ------------------------------------------------------------------------
    // The one queue every front-end pushes its touches and keys to. mainLoop drains it
    // first; a front-end that works between frames (the headless runner) drains it at once.
    InputQueue& input() { return input_; }
    void drainInput();

    Scheduler& scheduler() { return *scheduler_; }
    ActionManager& actionManager() { return scheduler_->actionManager(); }
    EventDispatcher& eventDispatcher() { return *dispatcher_; }

    ~Director();

private:
    Director();
    void setNextScene();
    void discardUnrun(Scene* scene);
    void finishTransition();

    Scene* running_ = nullptr;  // retained
    Scene* next_ = nullptr;     // retained
    std::unique_ptr<Scheduler> scheduler_;
    std::unique_ptr<EventDispatcher> dispatcher_;
    InputQueue input_;
    std::function<void(Scene*)> sceneObserver_;
    std::function<void(const std::string&)> openURL_;
    double interval_ = 1.0 / 30.0;
    double totalTime_ = 0.0;
    uint64_t frames_ = 0;
    uint64_t loops_ = 0;
    bool paused_ = false;
    bool ending_ = false;
    int exitStatus_ = 0;
    bool hasView_ = false;
    bool displayStats_ = false;
    Size design_{960.f, 640.f};
    Size frame_{960.f, 640.f};
};

}  // namespace eng

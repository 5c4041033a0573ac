// The director switches scenes and runs the frame clock. It is the engine's (Engine.h),
// which also owns what it drives: the scheduler (and with it the action manager), the
// event dispatcher, the view and the clock; the accessors below are the game's way to them.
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

#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/core/View.h"
#include "engine/director/Scheduler.h"
#include "engine/input/InputQueue.h"
#include "engine/scene/Stage.h"

namespace eng {

class Scene;
class EventDispatcher;
class TransitionScene;

class Director : public Stage {
public:
    static Director& get() { return Engine::get().director(); }
    // Tears the game down: the running scene, its timers, actions and listeners, and the
    // director's own settings (Engine::resetRun). The services stay; Engine::reset is the
    // whole fresh start.
    static void reset() { Engine::resetRun(); }

    // --- scenes -----------------------------------------------------------------------
    // Runs the first scene at once (no transition). Ignored when a scene is running.
    void runWithScene(Scene* scene);
    // Replaces the running scene at the end of the current frame. The new scene may be
    // a transition scene wrapping the real one (see Transition.h).
    void replaceScene(Scene* scene);
    // The running scene; a transition scene while one plays.
    Scene* getRunningScene() const override { return running_; }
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
    double getTotalTime() const { return Engine::get().clock().totalTime; }
    uint64_t getTotalFrames() const { return Engine::get().clock().frames; }
    // mainLoop calls so far, paused ones too: the frames a script's waits count.
    uint64_t getLoopCount() const { return Engine::get().clock().loops; }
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

    // --- view (Engine::view) ---------------------------------------------------------------
    // Design resolution (the 960 x 640 area) and the frame (window/screen) size in pixels.
    void setDesignResolution(Size s) { view().setDesignResolution(s); }
    Size getDesignResolution() const { return view().getDesignResolution(); }
    void setFrameSize(Size s) { view().setFrameSize(s); }
    Size getFrameSize() const { return view().getFrameSize(); }
    // Exact fit: the design area stretched to the frame, aspect not kept.
    float getScaleX() const { return view().getScaleX(); }
    float getScaleY() const { return view().getScaleY(); }
    Size getVisibleSize() const { return view().getVisibleSize(); }
    Vec2 getVisibleOrigin() const { return view().getVisibleOrigin(); }
    Size getWinSize() const { return view().getDesignResolution(); }
    // Frame (pixel, origin top-left) -> drawing (design, origin bottom-left).
    Vec2 convertToGL(Vec2 framePoint) const { return view().convertToGL(framePoint); }
    // Drawing (design) -> frame (pixel): the inverse of convertToGL.
    Vec2 convertToUI(Vec2 designPoint) const { return view().convertToUI(designPoint); }
    bool hasView() const { return view().hasView(); }
    void setHasView(bool v) { view().setHasView(v); }
    void setDisplayStats(bool v) { view().setDisplayStats(v); }
    bool isDisplayStats() const { return view().isDisplayStats(); }

    // --- input ------------------------------------------------------------------------
    // The one queue every front-end pushes its touches and keys to. mainLoop drains it
    // first; a front-end that works between frames (the headless runner) drains it at once.
    InputQueue& input() { return input_; }
    void drainInput();

    // --- the runtime (Engine) ------------------------------------------------------------
    Scheduler& scheduler() { return Engine::get().scheduler(); }
    ActionManager& actionManager() { return Engine::get().actions(); }
    EventDispatcher& eventDispatcher() { return Engine::get().events(); }

    ~Director();

private:
    friend class Engine;
    Director();
    static View& view() { return Engine::get().view(); }
    // Takes every scene off the stage and releases it, the pending one too (a reset).
    void clearStage();
    void setNextScene();
    void discardUnrun(Scene* scene);
    void finishTransition();

    Scene* running_ = nullptr;  // retained
    Scene* next_ = nullptr;     // retained
    InputQueue input_;
    std::function<void(Scene*)> sceneObserver_;
    std::function<void(const std::string&)> openURL_;
    double interval_ = 1.0 / 30.0;
    bool paused_ = false;
    bool ending_ = false;
    int exitStatus_ = 0;
};

}  // namespace eng

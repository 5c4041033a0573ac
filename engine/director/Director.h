// The director runs the game: it owns the running scene, the frame clock, the scheduler
// (and with it the action manager), the event dispatcher and the view's geometry.
//
// One frame, `mainLoop(dt)`: queued main-thread tasks run, then timers and actions
// (unless paused), then a pending scene switch takes effect, then the auto-release pool
// is drained. Input is dispatched by the backend between frames.
#pragma once

#include <functional>
#include <memory>

#include "engine/core/Math.h"
#include "engine/director/Scheduler.h"

namespace eng {

class Scene;
class EventDispatcher;

class Director {
public:
    static Director& get();
    // Tears down the running scene and every service state (tests start clean with it).
    static void reset();

    // --- scenes -----------------------------------------------------------------------
    void runWithScene(Scene* scene);
    // Replaces the running scene at the end of the current frame. The new scene may be
    // a transition scene wrapping the real one (see Transition.h).
    void replaceScene(Scene* scene);
    Scene* getRunningScene() const { return running_; }
    // True while a transition scene is running.
    bool isInTransition() const;
    // Observer of every scene that becomes the running one (the runner logs it).
    void setSceneObserver(std::function<void(Scene*)> fn) { sceneObserver_ = std::move(fn); }

    // --- clock ------------------------------------------------------------------------
    void setAnimationInterval(double seconds) { interval_ = seconds; }
    double getAnimationInterval() const { return interval_; }
    // Stops frame updates (actions, timers); the backend keeps dispatching nothing to a
    // paused game's clock until startAnimation.
    void stopAnimation() { paused_ = true; }
    void startAnimation() { paused_ = false; }
    bool isAnimationPaused() const { return paused_; }
    // Virtual time advanced by frames so far, in seconds.
    double getTotalTime() const { return totalTime_; }
    uint64_t getTotalFrames() const { return frames_; }
    void mainLoop(float dt);

    // The game asks to quit; the backend ends its loop after this frame.
    void end() { ending_ = true; }
    bool isEnding() const { return ending_; }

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
    bool hasView() const { return hasView_; }
    void setHasView(bool v) { hasView_ = v; }
    void setDisplayStats(bool v) { displayStats_ = v; }
    bool isDisplayStats() const { return displayStats_; }

    Scheduler& scheduler() { return *scheduler_; }
    ActionManager& actionManager() { return scheduler_->actionManager(); }
    EventDispatcher& eventDispatcher() { return *dispatcher_; }

    ~Director();

private:
    Director();
    void setNextScene();

    Scene* running_ = nullptr;  // retained
    Scene* next_ = nullptr;     // retained
    std::unique_ptr<Scheduler> scheduler_;
    std::unique_ptr<EventDispatcher> dispatcher_;
    std::function<void(Scene*)> sceneObserver_;
    double interval_ = 1.0 / 60.0;
    double totalTime_ = 0.0;
    uint64_t frames_ = 0;
    bool paused_ = false;
    bool ending_ = false;
    bool hasView_ = false;
    bool displayStats_ = false;
    Size design_{960.f, 640.f};
    Size frame_{960.f, 640.f};
};

}  // namespace eng

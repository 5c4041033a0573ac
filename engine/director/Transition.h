// Scene transitions: a transition is a scene that the director runs in place of the
// real one while it plays, holding the outgoing scene and the incoming (real) scene.
//
//   Director::get().replaceScene(TransitionFade::create(0.4f, next));
//
// While a transition runs:
//   - the director's running scene is the transition; input reaches no listener;
//   - at its start the incoming scene enters the stage (onEnter) and the outgoing one
//     gets onExitTransitionDidStart;
//   - both scenes' actions and timers keep running;
//   - at its end the outgoing scene gets onExit and its clean-up and is released, the
//     incoming scene becomes the running scene and gets onEnterTransitionDidFinish.
// The director steps the transition once per frame while the game is not paused.
//
// Drawing: a transition has no children; a renderer draws `getShownScene()` and then
// covers the frame with `getCoverColor()` at `getCoverOpacity()`.
#pragma once

#include "engine/core/Ref.h"
#include "engine/scene/Scene.h"

namespace eng {

class TransitionScene : public Scene {
public:
    Scene* getInScene() const { return in_.get(); }
    // Null before the transition started or when there was no running scene.
    Scene* getOutScene() const { return out_.get(); }
    // Seconds.
    float getDuration() const { return duration_; }
    float getElapsed() const { return float(elapsed_); }
    // 0 at the start, 1 at the end.
    float getProgress() const;
    bool isFinished() const { return finished_; }

    // The scene to draw now (the outgoing one while it is still visible); no cover here.
    Scene* getShownScene() const override { return in_.get(); }

protected:
    TransitionScene() = default;
    ~TransitionScene() override;
    bool initWithDuration(float seconds, Scene* incoming);

private:
    friend class Director;
    // Called by the director (see the comment at the top).
    void begin(Scene* outgoing);
    // Advances the clock; true once the transition has run its length.
    bool advance(float dt);
    // Ends the transition: the outgoing scene leaves; answers the incoming scene, which
    // the caller now owns one reference of.
    Scene* finish();
    // Tears down both scenes without finishing (director reset).
    void abandon();

    RefPtr<Scene> in_;
    RefPtr<Scene> out_;
    float duration_ = 0.f;
    double elapsed_ = 0.0;
    bool begun_ = false;
    bool finished_ = false;
};

// Fades the outgoing scene to a colour (black by default) during the first half, then
// the incoming scene in from it during the second half.
class TransitionFade : public TransitionScene {
public:
    static TransitionFade* create(float seconds, Scene* incoming, Color3 color = {0, 0, 0});

    Scene* getShownScene() const override;
    Color3 getCoverColor() const override { return color_; }
    uint8_t getCoverOpacity() const override;

protected:
    TransitionFade() = default;

private:
    Color3 color_;
};

}  // namespace eng

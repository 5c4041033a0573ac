// Animations: the middle of every screen's base chain. It gives screens the motion
// presets, the eye-following operation, a rectangle helper, the scene switch and the
// scene touch gate. Constructing it opens the touch gate.
#pragma once

#include <functional>
#include <vector>

#include "ads/loadBanner.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace eng {
class Node;
class Scene;
}  // namespace eng

class Animations : public loadBanner {
public:
    Animations();

    // --- motion presets: each runs one action on the node and returns at once ---------
    void verticalExponentialMovementDown(eng::Node* node);
    void BouncyJump(eng::Node* node);
    void ScalingWithBounce(eng::Node* node);
    void ScalingWithElasticity(eng::Node* node);
    void scaleUpDown(eng::Node* node, float t, float s1, float s2);
    void MoveInWithElasticity(eng::Node* node, float x, float y, float duration);
    void moveInCubicEase(eng::Node* node, float x, float y, float duration);
    void MoveInWithExponential(eng::Node* node, float x, float y, float duration);

    // Moves an eye from `rest` (its parent's space) a short way towards `touch` (world).
    void iMover(float range, eng::Node* node, eng::Vec2 rest, eng::Vec2 touch);
    // The child's bounding box with its origin mapped through frame's node-to-parent
    // transform; the size is left as it is.
    eng::Rect getChildRect(eng::Node* frame, eng::Node* child);

    // A black cover over everything above the top edge of the design area, seen when the
    // screen is squeezed for a banner: "black.png" at (0, 640), scale 9.8 by 10, z 20.
    void addBlackBand();

    // --- scene switch (a 0.4 s fade through black) ----------------------------------------
    static constexpr float kSceneFade = 0.4f;
    static void runScene(eng::Scene* scene, float fadeSeconds = kSceneFade);
    static void runWithInterScene(eng::Scene* scene);
    // How every screen leaves: the first request of a screen wins and later ones (a
    // finale still scheduled, a second button, a late bridge answer) are dropped; every
    // action and timer on the screen's nodes stops, so nothing of it plays on during the
    // fade; every event listener is removed before `make` builds the next screen, so the
    // listeners that screen registers survive. `make` may answer null: then nothing is
    // switched (the screen stays stopped). Answers whether this request was taken. The
    // fade is the scene switch's unless a screen has its own (the party's photo: 0.8 s).
    bool leaveFor(const std::function<eng::Scene*()>& make, float fadeSeconds = kSceneFade);
    // True once this screen has asked to leave.
    bool isLeaving() const;

    // --- the scene touch gate ("touchState" in the settings store) ----------------------
    static void enableSceneTouch();
    static void disableSceneTouch();
    static bool isSceneTouchEnable();

protected:
    // Keeps an object made while the screen is built but put on the stage only when the
    // screen enters it (a scene file's node, a timeline): the auto-release pool may be
    // drained in between. Released with the screen.
    template <class T>
    T* keep(T* object) {
        if (object) kept_.emplace_back(object);
        return object;
    }

private:
    std::vector<eng::RefPtr<eng::Ref>> kept_;
};

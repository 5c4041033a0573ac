#include "toolkit/Animations.h"

#include <cmath>

#include "app/Keys.h"
#include "app/Store.h"
#include "engine/action/Composite.h"
#include "engine/action/Ease.h"
#include "engine/action/IntervalActions.h"
#include "engine/core/Log.h"
#include "engine/director/Director.h"
#include "engine/director/Transition.h"
#include "engine/input/EventDispatcher.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

using namespace eng;

namespace {
// The scene that has asked to leave. Only one scene is ever left at a time, and the weak
// handle forgets it once the fade has released it.
WeakRef<Scene>& leavingScene() {
    static WeakRef<Scene> scene;
    return scene;
}
constexpr float kDesignW = 960.f;
constexpr float kDesignH = 640.f;

// Offset of one eye coordinate towards the touch, scaled by the distance from the eye to
// the far edge. An eye at or beyond that edge (characters do stand off-screen) would
// divide by zero or flip the sign; there the offset is scaled by the touch distance
// itself, which keeps it finite, at most `range`, and pointing at the finger.
float eyeOffset(float range, float delta, float toEdge) {
    if (toEdge < 1.f) toEdge = std::max(std::fabs(delta), 1.f);
    return range * delta / toEdge;
}
}  // namespace

Animations::Animations() {
    // Every screen opens the gate while it is built, once through the operation and once
    // directly, as the first screens always did.
    enableSceneTouch();
    store::setBool(keys::touchState, true);
}

void Animations::verticalExponentialMovementDown(Node* node) {
    auto* seq = Sequence::create({MoveBy::create(0.5f, {0, -10}), MoveBy::create(0.5f, {0, 10})});
    node->runAction(RepeatForever::create(EaseExponentialInOut::create(seq)));
}

void Animations::BouncyJump(Node* node) {
    auto* seq = Sequence::create({MoveBy::create(1.0f, {0, 15}), MoveBy::create(1.0f, {0, -15})});
    node->runAction(RepeatForever::create(EaseBounceInOut::create(seq)));
}

void Animations::ScalingWithBounce(Node* node) {
    auto* seq = Sequence::create({ScaleTo::create(0.5f, 1.0f), ScaleTo::create(0.5f, 0.8f)});
    node->runAction(RepeatForever::create(EaseBounceInOut::create(seq)));
}

void Animations::ScalingWithElasticity(Node* node) {
    auto* seq = Sequence::create({ScaleTo::create(0.5f, 1.0f), ScaleTo::create(0.5f, 0.8f)});
    node->runAction(RepeatForever::create(EaseElasticInOut::create(seq, 0.3f)));
}

void Animations::scaleUpDown(Node* node, float t, float s1, float s2) {
    auto* seq = Sequence::create({DelayTime::create(t), ScaleTo::create(t, s1), DelayTime::create(t),
                                  ScaleTo::create(t, s2)});
    node->runAction(RepeatForever::create(EaseBounceInOut::create(seq)));
}

void Animations::MoveInWithElasticity(Node* node, float x, float y, float duration) {
    node->runAction(EaseElasticInOut::create(MoveTo::create(duration, {x, y}), 0.3f));
}

void Animations::moveInCubicEase(Node* node, float x, float y, float duration) {
    node->runAction(EaseCubicIn::create(MoveTo::create(duration, {x, y})));
}

void Animations::MoveInWithExponential(Node* node, float x, float y, float duration) {
    node->runAction(EaseExponentialInOut::create(MoveTo::create(duration, {x, y})));
}

void Animations::iMover(float range, Node* node, Vec2 rest, Vec2 touch) {
    if (!node) return;
    node->stopAllActions();
    Node* parent = node->getParent();
    Vec2 w = parent ? parent->convertToWorldSpace(node->getPosition()) : node->getPosition();
    int quadrant = 0;
    if (touch.x > w.x && touch.y > w.y) quadrant = 1;
    else if (touch.x < w.x && touch.y > w.y) quadrant = 2;
    else if (touch.x < w.x && touch.y < w.y) quadrant = 3;
    else if (touch.x > w.x && touch.y < w.y) quadrant = 4;

    Vec2 next;
    if (quadrant != 0) {
        next.x = rest.x + eyeOffset(range, touch.x - w.x, kDesignW - w.x);
        next.y = rest.y + eyeOffset(range, touch.y - w.y, kDesignH - w.y);
    } else {
        // On the eye's own line no direction is defined: the eye rests.
        next = rest;
    }
    node->setPosition(next);
    Log::write("eye position  = %f,%f", w.x, w.y);
    Log::write("%d", quadrant);
}

Rect Animations::getChildRect(Node* frame, Node* child) {
    Rect box = child->getBoundingBox();
    box.origin = frame->getNodeToParentTransform().apply(box.origin);
    return box;
}

void Animations::addBlackBand() {
    Sprite* band = Sprite::create("black.png");
    band->setAnchorPoint({0, 0});
    band->setPosition({0, 640});
    band->setScale(9.8f, 10.f);
    addChild(band, 20);
}

void Animations::runScene(Scene* scene, float fadeSeconds) {
    if (!scene) return;
    Director::get().replaceScene(TransitionFade::create(fadeSeconds, scene));
}

void Animations::runWithInterScene(Scene* scene) { runScene(scene); }

bool Animations::leaveFor(const std::function<Scene*()>& make, float fadeSeconds) {
    Scene* left = getScene();
    if (!left) left = Director::get().getActiveScene();
    if (left && leavingScene().get() == left) return false;
    leavingScene() = WeakRef<Scene>(left);
    if (left) left->cleanup();
    Director::get().eventDispatcher().removeAllEventListeners();
    runScene(make ? make() : nullptr, fadeSeconds);
    return true;
}

bool Animations::isLeaving() const {
    Scene* scene = getScene();
    return scene && leavingScene().get() == scene;
}

void Animations::enableSceneTouch() { store::setBool(keys::touchState, true); }
void Animations::disableSceneTouch() { store::setBool(keys::touchState, false); }
bool Animations::isSceneTouchEnable() { return store::getBool(keys::touchState, true); }

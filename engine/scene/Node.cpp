/*
 * Keeps the scene graph's tree, transforms and stage life. A parent retains its children, while
 * the link back to the parent is a plain pointer, cleared when the child is removed or the parent
 * dies. Entering and leaving the stage pass down the tree and resume or pause each node's actions,
 * timers and listeners, which live in the runtime reached through Engine; those steps are skipped
 * while it is null. Adding a child or changing its z only marks the list dirty, and getChildren()
 * sorts it on the next read.
 */
#include "engine/scene/Node.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Assert.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/scene/NodeRuntime.h"
#include "engine/scene/PhysicsWorld.h"
#include "engine/scene/Scene.h"

namespace eng {
namespace {
// Shared by all nodes and raised on each insertion, so a child that is removed and added again
// comes last among those of equal z.
uint64_t g_arrival = 0;
constexpr float kDegToRad = 3.14159265358979323846f / 180.f;
}  // namespace

Node* Node::create() { return createAndInit<Node>(); }

Node::Node() = default;

Node::~Node() {
    // Whatever still refers to this node lets go of it. During a reset the runtime may be
    // gone already; then nothing refers to it any more.
    Engine& e = Engine::get();
    if (NodeActions* a = e.nodeActions()) a->removeAllActionsFromTarget(this);
    if (NodeTimers* t = e.nodeTimers()) t->unscheduleAllForTarget(this);
    if (NodeListeners* l = e.nodeListeners()) l->removeEventListenersForTarget(this);
    for (Node* c : children_) {
        // A child retained elsewhere outlives this node and must not keep a pointer to it.
        c->parent_ = nullptr;
        c->release();
    }
    if (body_) body_->release();
}

void Node::setPhysicsBody(PhysicsBody* body) {
    // Retaining before releasing keeps the body alive when the same one is set again.
    if (body) body->retain();
    if (body_) body_->release();
    body_ = body;
}

// --- tree ---------------------------------------------------------------------------

void Node::addChild(Node* child) { addChild(child, child ? child->localZ_ : 0); }

void Node::addChild(Node* child, int localZ, const std::string& name) {
    if (!ENG_ASSERT(child, "addChild of null")) return;
    child->setName(name);
    addChild(child, localZ);
}

void Node::addChild(Node* child, int localZ) {
    if (!ENG_ASSERT(child, "addChild of null")) return;
    if (!ENG_ASSERT(!child->parent_, "addChild of a node that already has a parent")) return;
    if (!ENG_ASSERT(child != this, "a node added to itself")) return;
    insertChild(child, localZ);
    // A parent on the stage brings the child on at once, with both enter events back to back.
    // Otherwise the child waits for the parent's onEnter().
    if (running_) {
        child->onEnter();
        child->onEnterTransitionDidFinish();
    }
}

void Node::insertChild(Node* child, int localZ) {
    child->retain();
    child->parent_ = this;
    child->localZ_ = localZ;
    child->arrival_ = ++g_arrival;
    children_.push_back(child);
    childrenDirty_ = true;
}

void Node::removeChild(Node* child, bool cleanupChild) {
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) return;
    // The exit events run while the child is still linked, so its handlers can still reach the
    // parent and the scene.
    if (child->running_) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (cleanupChild) child->cleanup();
    // Searched for again because the exit and cleanup handlers may have changed the list, which
    // would invalidate `it`.
    children_.erase(std::find(children_.begin(), children_.end(), child));
    child->parent_ = nullptr;
    // Comes last, since it may destroy the child.
    child->release();
}

void Node::removeAllChildren(bool cleanupChildren) {
    // Works on a copy because removeChild() erases from children_ during the loop.
    std::vector<Node*> all = children_;
    for (Node* c : all) removeChild(c, cleanupChildren);
}

void Node::removeFromParent(bool cleanupSelf) {
    if (parent_) parent_->removeChild(this, cleanupSelf);
}

void Node::sortChildren() const {
    if (!childrenDirty_) return;
    // Children given as (z, arrival) (0, 5), (-1, 9), (0, 2) end up as (-1, 9), (0, 2), (0, 5).
    std::stable_sort(children_.begin(), children_.end(), [](Node* a, Node* b) {
        if (a->localZ_ != b->localZ_) return a->localZ_ < b->localZ_;
        return a->arrival_ < b->arrival_;
    });
    childrenDirty_ = false;
}

const std::vector<Node*>& Node::getChildren() const {
    sortChildren();
    return children_;
}

Node* Node::findChild(const std::string& name) const {
    for (Node* c : getChildren())
        if (c->name_ == name) return c;
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    Node* c = findChild(name);
    if (!c) MissingAssets::record("node", (name_.empty() ? std::string("?") : name_) + "/" + name);
    return c;
}

Node* Node::findPath(const std::string& path) const {
    // Walks one name per turn: for "a/b" the first turn takes "a" and sets start to 2, and the
    // second takes the rest, "b", and stops. An empty step, as in "a/", looks for a child with an
    // empty name.
    const Node* n = this;
    size_t start = 0;
    while (n) {
        size_t slash = path.find('/', start);
        n = n->getChildByName(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return const_cast<Node*>(n);
}

Scene* Node::getScene() const {
    const Node* n = this;
    while (n->parent_) n = n->parent_;
    // Gives null when the topmost node is not a Scene, as in a tree not yet placed in one.
    return dynamic_cast<Scene*>(const_cast<Node*>(n));
}

void Node::setLocalZOrder(int z) {
    if (z == localZ_) return;
    localZ_ = z;
    if (parent_) parent_->childrenDirty_ = true;
}

// --- transform ------------------------------------------------------------------------

Affine Node::getNodeToParentTransform() const {
    // parent <- translate(position) * rotate * scale * translate(-anchor in points)
    float rad = -rotation_ * kDegToRad;  // clockwise degrees
    float cs = std::cos(rad), sn = std::sin(rad);
    Vec2 ap{anchor_.x * contentSize_.width, anchor_.y * contentSize_.height};
    Affine t;
    t.a = cs * scaleX_;
    t.b = sn * scaleX_;
    t.c = -sn * scaleY_;
    t.d = cs * scaleY_;
    // Shifts the node so that its anchor lands on position_ under any rotation and scale. With x =
    // 200, width 100, anchor 0.5, scale 2 and no rotation, tx = 200 - 2 * 50 = 100, and the node
    // spans 100 to 300.
    t.tx = position_.x - (t.a * ap.x + t.c * ap.y);
    t.ty = position_.y - (t.b * ap.x + t.d * ap.y);
    return t;
}

Affine Node::getNodeToWorldTransform() const {
    Affine t = getNodeToParentTransform();
    // Each ancestor is multiplied on the left, so the nearest one applies first. The root's own
    // transform is included.
    for (const Node* p = parent_; p; p = p->parent_) t = p->getNodeToParentTransform() * t;
    return t;
}

Vec2 Node::convertToWorldSpace(Vec2 p) const { return getNodeToWorldTransform().apply(p); }
Vec2 Node::convertToNodeSpace(Vec2 p) const { return getWorldToNodeTransform().apply(p); }

Rect Node::getBoundingBox() const {
    return getNodeToParentTransform().apply(Rect{0, 0, contentSize_.width, contentSize_.height});
}

// --- life on the stage ------------------------------------------------------------------

void Node::onEnter() {
    // Set before the children enter: a child added by one of their handlers is then entered by
    // addChild(), and being absent from the copy below it enters only once.
    running_ = true;
    Engine& e = Engine::get();
    if (NodeActions* a = e.nodeActions()) a->resumeTarget(this);
    if (NodeTimers* t = e.nodeTimers()) t->resumeTarget(this);
    if (NodeListeners* l = e.nodeListeners()) l->resumeEventListenersForTarget(this);
    std::vector<Node*> kids = getChildren();
    for (Node* c : kids) c->onEnter();
}

void Node::onEnterTransitionDidFinish() {
    std::vector<Node*> kids = getChildren();
    for (Node* c : kids) c->onEnterTransitionDidFinish();
}

void Node::onExitTransitionDidStart() {
    std::vector<Node*> kids = getChildren();
    for (Node* c : kids) c->onExitTransitionDidStart();
}

void Node::onExit() {
    Engine& e = Engine::get();
    if (NodeActions* a = e.nodeActions()) a->pauseTarget(this);
    if (NodeTimers* t = e.nodeTimers()) t->pauseTarget(this);
    if (NodeListeners* l = e.nodeListeners()) l->pauseEventListenersForTarget(this);
    // Cleared before the children exit, so a child added by their handlers is not brought on
    // stage.
    running_ = false;
    std::vector<Node*> kids = getChildren();
    for (Node* c : kids) c->onExit();
}

void Node::cleanup() {
    // Listeners are not touched here; the destructor removes them.
    stopAllActions();
    unscheduleAllCallbacks();
    std::vector<Node*> kids = getChildren();
    for (Node* c : kids) c->cleanup();
}

// --- actions -------------------------------------------------------------------------------

Action* Node::runAction(Action* action) {
    if (!ENG_ASSERT(action, "runAction of null")) return nullptr;
    // Off the stage the action is added paused, and resumeTarget() in onEnter() lets its time run.
    if (NodeActions* a = Engine::get().nodeActions()) a->addAction(action, this, !running_);
    return action;
}

void Node::stopAllActions() {
    if (NodeActions* a = Engine::get().nodeActions()) a->removeAllActionsFromTarget(this);
}

void Node::stopAction(Action* action) {
    if (NodeActions* a = Engine::get().nodeActions()) a->removeAction(action);
}

size_t Node::getNumberOfRunningActions() const {
    NodeActions* a = Engine::get().nodeActions();
    return a ? a->getNumberOfRunningActionsInTarget(this) : 0;
}

// --- scheduled callbacks -------------------------------------------------------------------

void Node::schedule(Callback fn, const std::string& key, float interval, int repeat, float delay) {
    if (NodeTimers* t = Engine::get().nodeTimers()) t->schedule(std::move(fn), this, key, interval, repeat, delay, !running_);
}

void Node::scheduleOnce(Callback fn, float delay, const std::string& key) {
    // No extra repeats, so fn is called once, after the delay.
    schedule(std::move(fn), key, 0.f, 0, delay);
}

void Node::unschedule(const std::string& key) {
    if (NodeTimers* t = Engine::get().nodeTimers()) t->unschedule(this, key);
}

void Node::unscheduleAllCallbacks() {
    if (NodeTimers* t = Engine::get().nodeTimers()) t->unscheduleAllForTarget(this);
}

// --- drawing --------------------------------------------------------------------------------

void Node::draw(Canvas&, const Affine&, float) {}

void Node::visitInDrawOrder(const std::function<void(Node*)>& fn) {
    // This is the live list, not a copy, so `fn` should not add or remove children of a node being
    // walked. The index carries over between the loops: with z of -1, 0 and 2, the first child
    // comes before this node and the others after it.
    const auto& kids = getChildren();
    size_t i = 0;
    for (; i < kids.size() && kids[i]->localZ_ < 0; ++i) kids[i]->visitInDrawOrder(fn);
    fn(this);
    for (; i < kids.size(); ++i) kids[i]->visitInDrawOrder(fn);
}

}  // namespace eng

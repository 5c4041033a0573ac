// Node: the element of the scene graph. A node has a transform relative to its parent,
// owns (retains) its children, runs actions and scheduled callbacks while it is on the
// stage, and may draw itself.
//
// Children are kept ordered by local z, then by order of arrival. Drawing and
// scene-graph touch priority follow that order (negative z below the parent, the rest
// above it); the global z order, when non-zero, lifts a node over the whole scene.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace eng {

template <class T, class... Args> T* createAndInit(Args&&... args);

class Action;
class PhysicsBody;
class Scene;
class Canvas;

struct Color3 {
    uint8_t r = 255, g = 255, b = 255;
    constexpr bool operator==(const Color3&) const = default;
};

class Node : public Ref {
public:
    static Node* create();
    // Second-phase set-up run by create(); a false answer discards the node.
    virtual bool init() { return true; }

    // --- tree -----------------------------------------------------------------------
    void addChild(Node* child);
    void addChild(Node* child, int localZ);
    void addChild(Node* child, int localZ, const std::string& name);
    void removeChild(Node* child, bool cleanup = true);
    void removeAllChildren(bool cleanup = true);
    void removeFromParent(bool cleanup = true);
    Node* getParent() const { return parent_; }
    // Children in draw order (local z, then arrival).
    const std::vector<Node*>& getChildren() const;
    size_t getChildrenCount() const { return children_.size(); }
    // First direct child with this name, or null (recorded as a missing node name).
    Node* getChildByName(const std::string& name) const;
    // Same lookup without recording a miss, for code that probes.
    Node* findChild(const std::string& name) const;
    // The node reached through children of these names, "a/b/c", each looked up as
    // getChildByName does (a miss is recorded); null when a step is missing.
    Node* findPath(const std::string& path) const;
    // The scene at the root of this node's tree, or null.
    Scene* getScene() const;

    void setName(const std::string& n) { name_ = n; }
    const std::string& getName() const { return name_; }
    void setLocalZOrder(int z);
    int getLocalZOrder() const { return localZ_; }
    void setGlobalZOrder(float z) { globalZ_ = z; }
    float getGlobalZOrder() const { return globalZ_; }
    uint64_t getOrderOfArrival() const { return arrival_; }

    // --- transform ------------------------------------------------------------------
    void setPosition(Vec2 p) { position_ = p; }
    void setPosition(float x, float y) { position_ = {x, y}; }
    const Vec2& getPosition() const { return position_; }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }
    void setPositionX(float x) { position_.x = x; }
    void setPositionY(float y) { position_.y = y; }
    // Anchor in fractions of the content size; (0, 0) is the bottom-left corner.
    void setAnchorPoint(Vec2 a) { anchor_ = a; }
    const Vec2& getAnchorPoint() const { return anchor_; }
    virtual void setContentSize(const Size& s) { contentSize_ = s; }
    const Size& getContentSize() const { return contentSize_; }
    void setScale(float s) { scaleX_ = scaleY_ = s; }
    void setScale(float sx, float sy) { scaleX_ = sx; scaleY_ = sy; }
    void setScaleX(float s) { scaleX_ = s; }
    void setScaleY(float s) { scaleY_ = s; }
    // Uniform scale; meaningful when x and y agree (x is answered otherwise).
    float getScale() const { return scaleX_; }
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    // Degrees, clockwise (a positive angle turns the node to the right).
    void setRotation(float degrees) { rotation_ = degrees; }
    float getRotation() const { return rotation_; }

    // Parent space <- node space.
    Affine getNodeToParentTransform() const;
    Affine getParentToNodeTransform() const { return getNodeToParentTransform().inverse(); }
    // World (scene) space <- node space, through every ancestor.
    Affine getNodeToWorldTransform() const;
    Affine getWorldToNodeTransform() const { return getNodeToWorldTransform().inverse(); }
    Vec2 convertToWorldSpace(Vec2 nodePoint) const;
    Vec2 convertToNodeSpace(Vec2 worldPoint) const;
    // The content rectangle mapped into the parent's space.
    Rect getBoundingBox() const;

    // --- appearance -----------------------------------------------------------------
    void setVisible(bool v) { visible_ = v; }
    bool isVisible() const { return visible_; }
    // 0 (transparent) to 255 (opaque); children inherit it multiplicatively when drawn.
    virtual void setOpacity(uint8_t o) { opacity_ = o; }
    uint8_t getOpacity() const { return opacity_; }
    virtual void setColor(Color3 c) { color_ = c; }
    const Color3& getColor() const { return color_; }

    // --- life on the stage ------------------------------------------------------------
    // The director calls these as the node's scene enters and leaves the stage; they
    // recurse into the children. Overrides must call the base.
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExitTransitionDidStart();
    virtual void onExit();
    bool isRunning() const { return running_; }
    // Stops every action and scheduled callback of this node and of all its children.
    virtual void cleanup();

    // --- actions ----------------------------------------------------------------------
    // The action starts at once; it counts time only while the node is on the stage.
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    size_t getNumberOfRunningActions() const;

    // --- scheduled callbacks ----------------------------------------------------------
    using Callback = std::function<void(float dt)>;
    // Calls fn every `interval` seconds (0 = every frame), `repeat` extra times
    // (-1 = forever), after `delay`; `key` names it for unschedule.
    void schedule(Callback fn, const std::string& key, float interval = 0.f, int repeat = -1,
                  float delay = 0.f);
    void scheduleOnce(Callback fn, float delay, const std::string& key);
    void unschedule(const std::string& key);
    void unscheduleAllCallbacks();

    // --- physics ----------------------------------------------------------------------
    // The body attached to this node (retained), or null.
    void setPhysicsBody(PhysicsBody* body);
    PhysicsBody* getPhysicsBody() const { return body_; }

    // --- drawing ----------------------------------------------------------------------
    // Draws this node alone (not its children); `world` maps node space to the frame,
    // `opacity` is the inherited opacity in 0..1. The default draws nothing.
    virtual void draw(Canvas& canvas, const Affine& world, float opacity);

    // Depth-first walk in draw order (self between negative and non-negative children);
    // used by the renderer and by scripts that look nodes up by path.
    void visitInDrawOrder(const std::function<void(Node*)>& fn);

protected:
    Node();
    ~Node() override;
    template <class T, class... A> friend T* createAndInit(A&&...);

    std::string name_;
    Vec2 position_;
    Vec2 anchor_;
    Size contentSize_;
    float scaleX_ = 1.f, scaleY_ = 1.f;
    float rotation_ = 0.f;
    uint8_t opacity_ = 255;
    Color3 color_;
    bool visible_ = true;

private:
    void insertChild(Node* child, int localZ);
    void sortChildren() const;

    Node* parent_ = nullptr;
    PhysicsBody* body_ = nullptr;
    mutable std::vector<Node*> children_;
    mutable bool childrenDirty_ = false;
    int localZ_ = 0;
    float globalZ_ = 0.f;
    uint64_t arrival_ = 0;
    bool running_ = false;
};

// The scene-graph helpers the engine uses: create a node of type T, run init(), and hand
// it to the auto-release pool (null when init fails).
template <class T, class... Args>
T* createAndInit(Args&&... args) {
    T* n = new T();
    if (!n->init(std::forward<Args>(args)...)) {
        n->release();
        return nullptr;
    }
    n->autorelease();
    return n;
}

}  // namespace eng

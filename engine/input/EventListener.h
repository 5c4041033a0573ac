// Event listeners: a set of callbacks the event dispatcher calls. Create one, fill in its
// callbacks, and register it with the dispatcher (which retains it) either bound to a
// node (scene-graph priority) or with a fixed priority. See EventDispatcher.h.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/input/Event.h"

namespace eng {

class Node;

class EventListener : public Ref {
public:
    enum class Type { TouchOneByOne, Keyboard, Acceleration, PhysicsContact };

    Type getType() const { return type_; }
    // A disabled listener stays registered but is skipped.
    void setEnabled(bool e) { enabled_ = e; }
    bool isEnabled() const { return enabled_; }
    // True between registration and removal.
    bool isRegistered() const { return registered_; }
    // Paused while its node is off the stage.
    bool isPaused() const { return paused_; }
    // The node a scene-graph listener is bound to (null for fixed priority).
    Node* getSceneGraphNode() const { return sceneGraph_ ? owner_ : nullptr; }
    // The node whose life the listener follows: the scene-graph node, or the owner given
    // with a fixed priority (may be null).
    Node* getOwner() const { return owner_; }
    int getFixedPriority() const { return fixed_; }

protected:
    explicit EventListener(Type type) : type_(type) {}

private:
    friend class EventDispatcher;
    Type type_;
    bool enabled_ = true;
    bool registered_ = false;
    bool paused_ = false;
    Node* owner_ = nullptr;
    bool sceneGraph_ = false;
    int fixed_ = 0;
    uint64_t serial_ = 0;  // registration order; changes with every registration
};

// Single touches, one at a time. `onTouchBegan` answers whether the listener claims the
// touch; only claimants receive its moves, end or cancel. A swallowing claimant keeps
// the touch's beginning from the listeners after it, so they never claim it.
class EventListenerTouchOneByOne : public EventListener {
public:
    static EventListenerTouchOneByOne* create();

    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;

    void setSwallowTouches(bool s) { swallow_ = s; }
    bool isSwallowTouches() const { return swallow_; }
    bool hasClaimed(int touchId) const;

private:
    EventListenerTouchOneByOne() : EventListener(Type::TouchOneByOne) {}
    friend class EventDispatcher;
    bool swallow_ = false;
    std::vector<int> claimed_;  // ids of the touches this listener claimed
};

class EventListenerKeyboard : public EventListener {
public:
    static EventListenerKeyboard* create();

    std::function<void(KeyCode, Event*)> onKeyPressed;
    std::function<void(KeyCode, Event*)> onKeyReleased;

private:
    EventListenerKeyboard() : EventListener(Type::Keyboard) {}
};

class EventListenerAcceleration : public EventListener {
public:
    using Callback = std::function<void(Acceleration*, Event*)>;
    static EventListenerAcceleration* create(Callback fn);

    Callback onAccelerationEvent;

private:
    EventListenerAcceleration() : EventListener(Type::Acceleration) {}
};

// Contact callbacks of a physics world. `onContactBegin` and `onContactPreSolve` answer
// whether the contact should be processed.
class EventListenerPhysicsContact : public EventListener {
public:
    static EventListenerPhysicsContact* create();

    std::function<bool(PhysicsContact&)> onContactBegin;
    std::function<bool(PhysicsContact&, PhysicsContactPreSolve&)> onContactPreSolve;
    std::function<void(PhysicsContact&, const PhysicsContactPostSolve&)> onContactPostSolve;
    std::function<void(PhysicsContact&)> onContactSeparate;

private:
    EventListenerPhysicsContact() : EventListener(Type::PhysicsContact) {}
};

}  // namespace eng

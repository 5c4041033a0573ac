// The event dispatcher: one per engine run. It holds every registered listener and
// delivers touches, keys, acceleration samples and physics contacts to them in priority
// order:
//   1. fixed-priority listeners with a priority < 0, lowest number first;
//   2. scene-graph listeners, the topmost node first: nodes are ranked by their global z
//      order, then by their place in the draw order of the running scene (drawn last =
//      asked first); several listeners on one node in order of registration;
//   3. fixed-priority listeners with a priority >= 0, lowest number first.
// A scene-graph listener is paused while its node is off the stage and is only asked
// while its node belongs to the running scene. Removing the listeners of a node (which
// happens when it is destroyed) removes those bound to it and those it owns.
//
// Listeners may be added and removed at any time, also from inside a callback: a
// listener removed during a delivery is not called again in it, and one added during a
// delivery is first called by the next one.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/input/Event.h"
#include "engine/input/EventListener.h"
#include "engine/scene/NodeRuntime.h"

namespace eng {

class Node;

class EventDispatcher : public NodeListeners {
public:
    EventDispatcher();
    ~EventDispatcher();
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    // Registers `listener` (retained) bound to `node`. A listener can be registered once;
    // a second registration while it is registered is ignored.
    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    // A fixed-priority listener may have an owner: it is removed when the owner is
    // destroyed (or its listeners are removed) and paused while the owner is off the
    // stage, like a scene-graph listener, but keeps its fixed place in the order. Without
    // one it lives until it is removed, so its callbacks must not outlive what they use.
    void addEventListenerWithFixedPriority(EventListener* listener, int priority, Node* owner = nullptr);
    void removeEventListener(EventListener* listener);
    void removeEventListenersForTarget(Node* target, bool recursive = false) override;
    void removeAllEventListeners();

    // Node lifecycle hooks (Node calls these as it enters and leaves the stage).
    void pauseEventListenersForTarget(Node* target, bool recursive = false) override;
    void resumeEventListenersForTarget(Node* target, bool recursive = false) override;

    // While blocked (the director blocks input during scene transitions), touches, keys
    // and acceleration samples reach no listener.
    void setInputBlocked(bool blocked) { blocked_ = blocked; }
    bool isInputBlocked() const { return blocked_; }

    // --- delivery -----------------------------------------------------------------------
    // Each touch is delivered on its own. Began: asked in priority order until a
    // swallowing listener claims it. Moved, ended, cancelled: every listener that claimed
    // the touch, in priority order (swallowing only hides the beginning; the order may
    // have changed since). Event::stopPropagation ends a began or moved delivery; an end
    // or cancel always reaches every claimant.
    void dispatchTouch(TouchPhase phase, const std::vector<Touch*>& touches);
    void dispatchKey(KeyCode key, bool pressed);
    void dispatchAcceleration(const Acceleration& sample);
    // True unless a listener refuses the contact.
    bool dispatchContactBegin(PhysicsContact& contact);
    bool dispatchContactPreSolve(PhysicsContact& contact, PhysicsContactPreSolve& solve);
    void dispatchContactPostSolve(PhysicsContact& contact, const PhysicsContactPostSolve& solve);

    // Registered listeners (all, or those bound to or owned by one node).
    size_t getListenerCount() const;
    size_t getListenerCountForTarget(const Node* target) const;
    bool isDispatching() const { return dispatching_ > 0; }

private:
    struct Entry {
        RefPtr<EventListener> listener;
        uint64_t serial;
    };
    void add(EventListener* listener, Node* node, bool sceneGraph, int priority);
    void unregister(EventListener* listener);
    void compact();
    // Registered listeners of one type in delivery order, with their serials.
    std::vector<Entry> ordered(EventListener::Type type) const;
    // True when `e` may be called now (still the same registration, enabled, awake).
    static bool callable(const Entry& e);

    template <class Fn>
    void forEachNode(Node* target, bool recursive, Fn&& fn);

    std::vector<RefPtr<EventListener>> listeners_;
    int dispatching_ = 0;
    bool dirty_ = false;
    bool blocked_ = false;
    uint64_t nextSerial_ = 0;
};

}  // namespace eng

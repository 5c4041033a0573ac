// The event dispatcher: one per director. Listeners are registered with a scene-graph
// priority (bound to a node; the topmost node in draw order is asked first, and the
// listener is paused while its node is off the stage) or a fixed priority (lower
// numbers first; fixed listeners with priority < 0 come before scene-graph ones, the
// others after).
#pragma once

#include <memory>
#include <vector>

namespace eng {

class Node;
class EventListener;

class EventDispatcher {
public:
    EventDispatcher();
    ~EventDispatcher();

    // Node lifecycle hooks (called by Node).
    void pauseEventListenersForTarget(Node* target);
    void resumeEventListenersForTarget(Node* target);
    void removeEventListenersForTarget(Node* target);

    // Filled in by the input module: add/remove listeners and dispatch touches, keys,
    // acceleration and contacts.
private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace eng

// What a node needs of the runtime above the scene graph while it lives: its actions run,
// its timers fire and its listeners follow it on and off the stage. The action manager,
// the scheduler and the event dispatcher implement these; they sit above the scene graph
// and include it, so the graph reaches them only through these interfaces (found through
// Engine::nodeActions() and its neighbours, null while a reset swaps the runtime).
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace eng {

class Action;
class Node;

class NodeActions {
public:
    // The action starts at once; it counts time only while not paused.
    virtual void addAction(Action* action, Node* target, bool paused) = 0;
    virtual void removeAction(Action* action) = 0;
    virtual void removeAllActionsFromTarget(Node* target) = 0;
    virtual size_t getNumberOfRunningActionsInTarget(const Node* target) const = 0;
    virtual void pauseTarget(Node* target) = 0;
    virtual void resumeTarget(Node* target) = 0;

protected:
    ~NodeActions() = default;
};

class NodeTimers {
public:
    using Callback = std::function<void(float dt)>;
    // See Scheduler::schedule.
    virtual void schedule(Callback fn, void* target, const std::string& key, float interval, int repeat,
                          float delay, bool paused) = 0;
    virtual void unschedule(void* target, const std::string& key) = 0;
    virtual void unscheduleAllForTarget(void* target) = 0;
    virtual void pauseTarget(void* target) = 0;
    virtual void resumeTarget(void* target) = 0;

protected:
    ~NodeTimers() = default;
};

// The listeners bound to a node or owned by it.
class NodeListeners {
public:
    virtual void removeEventListenersForTarget(Node* target, bool recursive = false) = 0;
    virtual void pauseEventListenersForTarget(Node* target, bool recursive = false) = 0;
    virtual void resumeEventListenersForTarget(Node* target, bool recursive = false) = 0;

protected:
    ~NodeListeners() = default;
};

}  // namespace eng

// The action manager steps every running action once per frame, target by target, in
// the order the actions were added. Actions of targets that are paused (nodes not on
// the stage, or a paused game) keep their state and do not advance.
//
// Removing actions (one, all of a target, or everything) is safe at any time, also from
// inside an action's own callback: removed actions are never stepped again.
#pragma once

#include <cstddef>
#include <unordered_map>
#include <vector>

#include "engine/scene/NodeRuntime.h"

namespace eng {

class Action;
class Node;

class ActionManager : public NodeActions {
public:
    ActionManager() = default;
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;
    ~ActionManager();

    // Retains the action and starts it on the target. It is first stepped by the next
    // update (an action added during an update waits for the following one), and that
    // first step already counts a whole frame.
    void addAction(Action* action, Node* target, bool paused) override;
    void removeAction(Action* action) override;
    void removeAllActionsFromTarget(Node* target) override;
    void removeAllActions();
    size_t getNumberOfRunningActionsInTarget(const Node* target) const override;
    void pauseTarget(Node* target) override;
    void resumeTarget(Node* target) override;

    void update(float dt);
    // True while update() runs (so code started from a callback can tell it is mid-frame).
    bool isUpdating() const { return updating_; }

private:
    struct Entry {
        Node* target;
        std::vector<Action*> actions;  // retained; null marks an action removed mid-update
        bool paused;
    };
    struct Pending {
        Action* action;  // retained; null once removed
        Node* target;
    };
    Entry* find(const Node* target);
    const Entry* find(const Node* target) const;
    void compact();

    void addNow(Action* action, Node* target, bool paused);

    std::vector<Entry> entries_;  // in order of first action
    std::vector<Pending> pending_;  // added during an update, merged after it
    bool updating_ = false;
    bool dirty_ = false;
};

}  // namespace eng

/*
 * Keeps one entry per target with its actions and steps them in update(). While an update runs,
 * the entry lists keep their shape: additions wait in pending_, and removals only null their slot
 * and set dirty_. After the loop, update() merges the pending additions and compact() drops the
 * null slots and empty entries. The lists own a reference to each action and target they hold, so
 * every path that clears a slot must also release it.
 */
#include "engine/action/ActionManager.h"

#include <algorithm>

#include "engine/action/Action.h"
#include "engine/core/Assert.h"
#include "engine/scene/Node.h"

namespace eng {

ActionManager::~ActionManager() { removeAllActions(); compact(); }

ActionManager::Entry* ActionManager::find(const Node* target) {
    for (auto& e : entries_)
        if (e.target == target) return &e;
    return nullptr;
}

const ActionManager::Entry* ActionManager::find(const Node* target) const {
    for (auto& e : entries_)
        if (e.target == target) return &e;
    return nullptr;
}

// The action is started at once on both paths, so it has its target even while it waits in
// pending_.
void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (!ENG_ASSERT(action && target, "an action needs an action and a target")) return;
    if (updating_) {
        target->retain();
        action->retain();
        pending_.push_back(Pending{action, target});
        action->startWithTarget(target);
        return;
    }
    // This extra reference keeps the action valid if startWithTarget() runs code that removes it.
    action->retain();
    addNow(action, target, paused);
    action->startWithTarget(target);
    action->release();
}

// The paused argument counts only when a new entry is made; a target that already has one keeps
// its current flag.
void ActionManager::addNow(Action* action, Node* target, bool paused) {
    Entry* e = find(target);
    if (!e) {
        // The entry keeps the target alive while it has actions, as a running action
        // may outlive the node's removal from its parent by a frame.
        target->retain();
        entries_.push_back(Entry{target, {}, paused});
        e = &entries_.back();
    }
    action->retain();
    e->actions.push_back(action);
}

void ActionManager::removeAction(Action* action) {
    for (auto& p : pending_) {
        if (p.action == action) {
            // The slot stays, with its target still retained; the merge in update() skips the null
            // action and releases the target.
            p.action = nullptr;
            action->stop();
            action->release();
            return;
        }
    }
    for (auto& e : entries_) {
        for (auto& a : e.actions) {
            if (a == action) {
                a = nullptr;
                dirty_ = true;
                action->stop();
                action->release();
                if (!updating_) compact();
                return;
            }
        }
    }
}

// The references held by the cleared slots pass to the local list, which releases each after
// stop().
void ActionManager::removeAllActionsFromTarget(Node* target) {
    // Collect first: stopping an action may run code that touches these lists.
    std::vector<Action*> doomed;
    for (auto& p : pending_) {
        if (p.target == target && p.action) {
            doomed.push_back(p.action);
            p.action = nullptr;
        }
    }
    Entry* e = find(target);
    if (!e) {
        for (Action* a : doomed) { a->stop(); a->release(); }
        return;
    }
    for (auto& a : e->actions) {
        if (a) doomed.push_back(a);
        a = nullptr;
    }
    // Set before the stops, so that a compaction triggered from within one also sees the null
    // slots.
    dirty_ = true;
    for (Action* a : doomed) {
        a->stop();
        a->release();
    }
    if (!updating_) compact();
}

void ActionManager::removeAllActions() {
    std::vector<Node*> targets;
    for (auto& p : pending_) targets.push_back(p.target);
    for (auto& e : entries_) targets.push_back(e.target);
    // A target listed twice, or already released by an earlier pass, does no harm: the pointer is
    // only compared, not dereferenced.
    for (Node* t : targets) removeAllActionsFromTarget(t);
}

// Counts pending actions too, so one added from a callback shows up at once; nulled slots are left
// out.
size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    size_t n = static_cast<size_t>(std::count_if(pending_.begin(), pending_.end(), [&](const Pending& p) {
        return p.target == target && p.action != nullptr;
    }));
    const Entry* e = find(target);
    if (!e) return n;
    return n + static_cast<size_t>(std::count_if(e->actions.begin(), e->actions.end(),
                                                 [](Action* a) { return a != nullptr; }));
}

// The flag lives in the entry, so this does nothing for a target that has none.
void ActionManager::pauseTarget(Node* target) {
    if (Entry* e = find(target)) e->paused = true;
}

void ActionManager::resumeTarget(Node* target) {
    if (Entry* e = find(target)) e->paused = false;
}

void ActionManager::update(float dt) {
    updating_ = true;
    // Index loops: actions added during the update append to these vectors.
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].paused) continue;
        for (size_t j = 0; j < entries_[i].actions.size(); ++j) {
            Action* a = entries_[i].actions[j];
            // The flag is read again for each action, because an earlier step may have paused this
            // target.
            if (!a || entries_[i].paused) continue;
            a->retain();  // the step may remove it
            a->step(dt);
            // The step may have removed the action, which already stopped and released it;
            // finishing it again would release the list's reference twice.
            bool stillHere = entries_[i].actions.size() > j && entries_[i].actions[j] == a;
            if (stillHere && a->isDone()) {
                entries_[i].actions[j] = nullptr;
                dirty_ = true;
                a->stop();
                a->release();
            }
            a->release();
        }
    }
    updating_ = false;
    // Merge what callbacks added; it runs from the next update on.
    std::vector<Pending> added;
    added.swap(pending_);
    for (auto& p : added) {
        if (p.action) {
            // The merge takes the pause state from the node as it is now. addNow() retains the
            // action itself, so the pending reference is then given back.
            addNow(p.action, p.target, !p.target->isRunning());
            p.action->release();
        }
        p.target->release();
    }
    compact();
}

void ActionManager::compact() {
    if (!dirty_) {
        // Drop entries that never had a removal but are empty (e.g. all actions done).
        bool anyEmpty = std::any_of(entries_.begin(), entries_.end(),
                                    [](const Entry& e) { return e.actions.empty(); });
        if (!anyEmpty) return;
    }
    dirty_ = false;
    // Targets are released last, once the entries are gone, so code run by a node's destruction
    // finds the lists consistent.
    std::vector<Node*> released;
    for (auto& e : entries_) {
        e.actions.erase(std::remove(e.actions.begin(), e.actions.end(), nullptr), e.actions.end());
        if (e.actions.empty()) released.push_back(e.target);
    }
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [](const Entry& e) { return e.actions.empty(); }),
                   entries_.end());
    for (Node* t : released) t->release();
}

}  // namespace eng

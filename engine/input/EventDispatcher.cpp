/*
 * Keeps the registered listeners in one list and delivers touches, keys, acceleration samples and
 * contacts to them. A delivery takes an ordered snapshot of the listeners of its type and checks
 * each one again just before calling it, because an earlier callback may have removed, paused or
 * disabled it. Removal only clears the registered flag while a delivery runs; the entries are
 * erased when the outermost delivery ends. A touch listener has to claim a touch at its beginning
 * to hear of its later phases.
 */
#include "engine/input/EventDispatcher.h"

#include <algorithm>
#include <unordered_map>

#include "engine/core/Engine.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Stage.h"

namespace eng {

EventDispatcher::EventDispatcher() = default;

EventDispatcher::~EventDispatcher() {
    // Listeners die here; their callbacks may hold nodes whose destructors call back in.
    std::vector<RefPtr<EventListener>> all;
    // Emptying the member first means that a node calling back in finds no listeners, not a list
    // that is half destroyed.
    all.swap(listeners_);
    for (auto& l : all) {
        l->registered_ = false;
        l->owner_ = nullptr;
    }
}

// --- registration ---------------------------------------------------------------------

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    if (!node) return;
    add(listener, node, true, 0);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int priority, Node* owner) {
    add(listener, owner, false, priority);
}

void EventDispatcher::add(EventListener* listener, Node* node, bool sceneGraph, int priority) {
    // A listener that is already registered keeps its old node and priority; it has to be removed
    // before it can be added in another way.
    if (!listener || listener->registered_) return;
    listener->registered_ = true;
    listener->owner_ = node;
    listener->sceneGraph_ = sceneGraph;
    listener->fixed_ = sceneGraph ? 0 : priority;
    // Each registration gets a new serial. It breaks ties in the order, earlier first, and lets a
    // running delivery tell this registration from a previous one of the same listener.
    listener->serial_ = ++nextSerial_;
    // A listener whose node is not running starts paused and is not called until
    // resumeEventListenersForTarget clears the flag. Without a node it starts active.
    listener->paused_ = node && !node->isRunning();
    if (listener->type_ == EventListener::Type::TouchOneByOne)
        static_cast<EventListenerTouchOneByOne*>(listener)->claimed_.clear();
    // A listener removed earlier in this delivery may still wait for compaction.
    if (std::none_of(listeners_.begin(), listeners_.end(),
                     [&](const RefPtr<EventListener>& l) { return l.get() == listener; }))
        listeners_.emplace_back(listener);
}

// Ends the registration but leaves the entry in listeners_, so callers may use it while looping
// over that list. The entry goes in the next compact, unless the listener is added again before
// that.
void EventDispatcher::unregister(EventListener* l) {
    l->registered_ = false;
    l->owner_ = nullptr;
    if (l->type_ == EventListener::Type::TouchOneByOne)
        static_cast<EventListenerTouchOneByOne*>(l)->claimed_.clear();
    dirty_ = true;
}

void EventDispatcher::compact() {
    if (!dirty_) return;
    dirty_ = false;
    std::vector<RefPtr<EventListener>> kept, dead;
    // Sorts the entries into two lists with their order kept, so a listener that was removed and
    // added again before this point survives in its old place.
    for (auto& l : listeners_) (l->registered_ ? kept : dead).push_back(std::move(l));
    listeners_.swap(kept);
    // `dead` is released here, with listeners_ already consistent for any re-entry.
}

void EventDispatcher::removeEventListener(EventListener* listener) {
    if (!listener || !listener->registered_) return;
    unregister(listener);
    // Inside a delivery the entry stays in the list, and the cleared flag alone keeps it from
    // being called; DeliveryScope compacts later.
    if (!dispatching_) compact();
}

template <class Fn>
void EventDispatcher::forEachNode(Node* target, bool recursive, Fn&& fn) {
    if (!target) return;
    fn(target);
    if (!recursive) return;
    // Walks a copy of the child list, a parent before its children. A null target ends the walk at
    // once, so listeners without an owner are not matched by a null target.
    std::vector<Node*> kids = target->getChildren();
    for (Node* c : kids) forEachNode(c, true, fn);
}

void EventDispatcher::removeEventListenersForTarget(Node* target, bool recursive) {
    forEachNode(target, recursive, [&](Node* n) {
        for (auto& l : listeners_)
            if (l->registered_ && l->owner_ == n) unregister(l.get());
    });
    if (!dispatching_) compact();
}

void EventDispatcher::removeAllEventListeners() {
    for (auto& l : listeners_)
        if (l->registered_) unregister(l.get());
    if (!dispatching_) compact();
}

void EventDispatcher::pauseEventListenersForTarget(Node* target, bool recursive) {
    forEachNode(target, recursive, [&](Node* n) {
        for (auto& l : listeners_)
            if (l->registered_ && l->owner_ == n) l->paused_ = true;
    });
}

void EventDispatcher::resumeEventListenersForTarget(Node* target, bool recursive) {
    forEachNode(target, recursive, [&](Node* n) {
        for (auto& l : listeners_)
            if (l->registered_ && l->owner_ == n) l->paused_ = false;
    });
}

// Counts paused and disabled listeners too, but not removed ones still waiting for compaction.
size_t EventDispatcher::getListenerCount() const {
    return size_t(std::count_if(listeners_.begin(), listeners_.end(),
                                [](const RefPtr<EventListener>& l) { return l->registered_; }));
}

size_t EventDispatcher::getListenerCountForTarget(const Node* target) const {
    return size_t(std::count_if(listeners_.begin(), listeners_.end(), [&](const RefPtr<EventListener>& l) {
        return l->registered_ && l->owner_ == target;
    }));
}

// --- order ------------------------------------------------------------------------------

std::vector<EventDispatcher::Entry> EventDispatcher::ordered(EventListener::Type type) const {
    std::vector<Entry> before, graph, after;
    for (const auto& l : listeners_) {
        if (!l->registered_ || l->type_ != type) continue;
        Entry e{l, l->serial_};
        if (l->sceneGraph_) graph.push_back(std::move(e));
        else (l->fixed_ < 0 ? before : after).push_back(std::move(e));
    }
    auto byPriority = [](const Entry& a, const Entry& b) {
        if (a.listener->fixed_ != b.listener->fixed_) return a.listener->fixed_ < b.listener->fixed_;
        return a.serial < b.serial;
    };
    std::sort(before.begin(), before.end(), byPriority);
    std::sort(after.begin(), after.end(), byPriority);

    if (!graph.empty()) {
        // Rank the listeners' nodes by where the running scene draws them.
        struct Rank { float globalZ; size_t index; bool found; };
        std::unordered_map<const Node*, Rank> rank;
        // Only nodes that own a listener get a rank; several listeners on one node share it. Nodes
        // the walk does not reach stay marked as not found.
        for (const Entry& e : graph) rank.emplace(e.listener->owner_, Rank{0.f, 0, false});
        Stage* stage = Engine::get().stage();
        if (Scene* running = stage ? stage->getRunningScene() : nullptr) {
            size_t i = 0;
            running->visitInDrawOrder([&](Node* n) {
                auto it = rank.find(n);
                if (it != rank.end()) it->second = Rank{n->getGlobalZOrder(), i, true};
                // Counts each visited node, with or without a listener, so a higher index means
                // drawn later.
                ++i;
            });
        }
        // A node the running scene does not visit gets no events, and without a stage or a running
        // scene that holds for the whole scene-graph group.
        std::erase_if(graph, [&](const Entry& e) { return !rank[e.listener->owner_].found; });
        std::sort(graph.begin(), graph.end(), [&](const Entry& a, const Entry& b) {
            const Rank& ra = rank[a.listener->owner_];
            const Rank& rb = rank[b.listener->owner_];
            // Higher global Z comes first, then the node drawn later, so what lies on top hears
            // the event before what it covers. Listeners on the same node go by serial.
            if (ra.globalZ != rb.globalZ) return ra.globalZ > rb.globalZ;
            if (ra.index != rb.index) return ra.index > rb.index;
            return a.serial < b.serial;
        });
    }

    std::vector<Entry> all = std::move(before);
    for (auto& e : graph) all.push_back(std::move(e));
    for (auto& e : after) all.push_back(std::move(e));
    return all;
}

// Checked right before each call. Comparing serials turns away a listener that was removed and
// added again since the snapshot: its new registration waits for the next delivery.
bool EventDispatcher::callable(const Entry& e) {
    const EventListener* l = e.listener.get();
    return l->registered_ && l->serial_ == e.serial && l->enabled_ && !l->paused_;
}

// --- delivery ---------------------------------------------------------------------------

namespace {
// Keeps the dispatcher's delivery depth and compacts once the outermost delivery ends.
struct DeliveryScope {
    int& depth;
    std::function<void()> done;
    DeliveryScope(int& d, std::function<void()> fn) : depth(d), done(std::move(fn)) { ++depth; }
    ~DeliveryScope() {
        // Deliveries can nest when a callback dispatches another event: the depth goes 1, 2, 1, 0,
        // and only the step to 0 compacts, since the outer delivery still relies on the list.
        if (--depth == 0) done();
    }
};
}  // namespace

void EventDispatcher::dispatchTouch(TouchPhase phase, const std::vector<Touch*>& touches) {
    if (touches.empty()) return;
    DeliveryScope scope(dispatching_, [this] { compact(); });
    std::vector<Entry> order;
    // While blocked the order stays empty and no listener is called, but the loop below still runs
    // so that old claims are dropped. All touches of one call share this order.
    if (!blocked_) order = ordered(EventListener::Type::TouchOneByOne);

    auto dropClaims = [this](int id) {
        for (auto& l : listeners_)
            if (l->type_ == EventListener::Type::TouchOneByOne)
                std::erase(static_cast<EventListenerTouchOneByOne*>(l.get())->claimed_, id);
    };

    for (Touch* t : touches) {
        if (!t) continue;
        const int id = t->getId();
        // A new touch with a known id means the old one is over, whatever we heard of it.
        if (phase == TouchPhase::Began) dropClaims(id);
        // A fresh event for each touch, so stopping one finger does not affect the next.
        Event ev(Event::Type::Touch);
        for (const Entry& e : order) {
            if (!callable(e)) continue;
            auto* l = static_cast<EventListenerTouchOneByOne*>(e.listener.get());
            RefPtr<Node> keep(l->owner_);  // the callback may drop the last reference
            ev.setCurrentTarget(l->owner_);
            if (phase == TouchPhase::Began) {
                bool claimed = l->onTouchBegan && l->onTouchBegan(t, &ev);
                // The callback may have removed, paused or disabled its own listener; then its
                // claim is not recorded.
                if (claimed && callable(e)) {
                    l->claimed_.push_back(id);
                    // Swallowing ends the search for this touch only. The listeners after it are
                    // not offered the beginning, so they hold no claim and hear none of its later
                    // phases.
                    if (l->swallow_) break;
                }
            } else {
                if (!l->hasClaimed(id)) continue;
                // Bound by reference to avoid copying the function. The snapshot entry keeps the
                // listener, and so the function, alive during the call.
                const auto& fn = phase == TouchPhase::Moved   ? l->onTouchMoved
                                 : phase == TouchPhase::Ended ? l->onTouchEnded
                                                              : l->onTouchCancelled;
                if (fn) fn(t, &ev);
            }
            // Every claimant hears how its touch ends, or it would wait for it forever.
            if (ev.isStopped() && (phase == TouchPhase::Began || phase == TouchPhase::Moved)) break;
        }
        if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) dropClaims(id);
    }
}

void EventDispatcher::dispatchKey(KeyCode key, bool pressed) {
    if (blocked_) return;
    DeliveryScope scope(dispatching_, [this] { compact(); });
    Event ev(Event::Type::Keyboard);
    // The event is shared by all listeners of this key; the loop ends at the first stop, so the
    // flag needs no reset between calls.
    for (const Entry& e : ordered(EventListener::Type::Keyboard)) {
        if (!callable(e)) continue;
        auto* l = static_cast<EventListenerKeyboard*>(e.listener.get());
        RefPtr<Node> keep(l->owner_);
        ev.setCurrentTarget(l->owner_);
        const auto& fn = pressed ? l->onKeyPressed : l->onKeyReleased;
        if (fn) fn(key, &ev);
        if (ev.isStopped()) break;
    }
}

void EventDispatcher::dispatchAcceleration(const Acceleration& sample) {
    if (blocked_) return;
    DeliveryScope scope(dispatching_, [this] { compact(); });
    Event ev(Event::Type::Acceleration);
    for (const Entry& e : ordered(EventListener::Type::Acceleration)) {
        if (!callable(e)) continue;
        auto* l = static_cast<EventListenerAcceleration*>(e.listener.get());
        RefPtr<Node> keep(l->owner_);
        ev.setCurrentTarget(l->owner_);
        Acceleration a = sample;  // each listener gets its own copy to read
        if (l->onAccelerationEvent) l->onAccelerationEvent(&a, &ev);
        if (ev.isStopped()) break;
    }
}

bool EventDispatcher::dispatchContactBegin(PhysicsContact& contact) {
    DeliveryScope scope(dispatching_, [this] { compact(); });
    bool accept = true;
    // Contacts are delivered even while input is blocked. There is no event to stop, so one
    // refusal does not keep the remaining listeners from being called; without listeners the
    // contact is accepted.
    for (const Entry& e : ordered(EventListener::Type::PhysicsContact)) {
        if (!callable(e)) continue;
        auto* l = static_cast<EventListenerPhysicsContact*>(e.listener.get());
        RefPtr<Node> keep(l->owner_);
        if (l->onContactBegin && !l->onContactBegin(contact)) accept = false;
    }
    return accept;
}

bool EventDispatcher::dispatchContactPreSolve(PhysicsContact& contact, PhysicsContactPreSolve& solve) {
    DeliveryScope scope(dispatching_, [this] { compact(); });
    bool accept = true;
    for (const Entry& e : ordered(EventListener::Type::PhysicsContact)) {
        if (!callable(e)) continue;
        auto* l = static_cast<EventListenerPhysicsContact*>(e.listener.get());
        RefPtr<Node> keep(l->owner_);
        // The same solve object goes to each listener in turn, so a later one sees the values an
        // earlier one has changed.
        if (l->onContactPreSolve && !l->onContactPreSolve(contact, solve)) accept = false;
    }
    return accept;
}

// Reports only: the handlers get the solve values as const, and nothing is returned to the caller.
void EventDispatcher::dispatchContactPostSolve(PhysicsContact& contact, const PhysicsContactPostSolve& solve) {
    DeliveryScope scope(dispatching_, [this] { compact(); });
    for (const Entry& e : ordered(EventListener::Type::PhysicsContact)) {
        if (!callable(e)) continue;
        auto* l = static_cast<EventListenerPhysicsContact*>(e.listener.get());
        RefPtr<Node> keep(l->owner_);
        if (l->onContactPostSolve) l->onContactPostSolve(contact, solve);
    }
}

}  // namespace eng

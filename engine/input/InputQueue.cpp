/*
 * Turns queued finger and key events into dispatcher calls, writing the journal line for each just
 * before it is delivered. A key goes straight through, while a finger event is first matched
 * against fingers_, which holds one Touch per finger that is down. Callbacks may push more events
 * while drain runs; the same loop delivers those too.
 */
#include "engine/input/InputQueue.h"

#include <cstdio>
#include <vector>

#include "engine/input/EventDispatcher.h"

namespace eng {

namespace {

const char* keyName(KeyCode key) {
    switch (key) {
        case KeyCode::BACK: return "back";
        case KeyCode::ESCAPE: return "escape";
        case KeyCode::BACKSPACE: return "backspace";
        case KeyCode::ENTER: return "enter";
        case KeyCode::SPACE: return "space";
        default: return nullptr;
    }
}

}  // namespace

std::string InputQueue::scriptLine(const InputEvent& event, Vec2 design) {
    if (event.kind == InputEvent::Kind::Key) {
        const char* name = keyName(event.key);
        return event.pressed || !name ? std::string() : std::string("key ") + name;
    }
    // Indexed by the phase's numeric value, so the verbs must stay in the order of the TouchPhase
    // values.
    static const char* const kVerbs[] = {"down", "move", "up", "cancel"};
    char line[64];
    std::snprintf(line, sizeof line, "%s %.3f %.3f", kVerbs[int(event.phase)], double(design.x), double(design.y));
    return line;
}

void InputQueue::drain(EventDispatcher& dispatcher, const ToDesign& toDesign) {
    while (!pending_.empty()) {
        // Copied and popped before delivery, so the event stays intact even if a callback changes
        // the queue.
        InputEvent e = pending_.front();
        pending_.pop_front();
        if (e.kind == InputEvent::Kind::Key) {
            if (journal_) {
                std::string line = scriptLine(e, {});
                if (!line.empty()) journal_(line);
            }
            dispatcher.dispatchKey(e.key, e.pressed);
            continue;
        }
        auto it = fingers_.find(e.finger);
        const bool down = it != fingers_.end();
        // Equal means out of step: a began (true) for a finger already down (true), or a move
        // (false) for one not down (false).
        if ((e.phase == TouchPhase::Began) == down) continue;  // a second began, or a finger that is not down
        std::unique_ptr<Touch> ended;
        Touch* touch;
        if (e.phase == TouchPhase::Began) {
            auto made = std::make_unique<Touch>(e.finger, e.view);
            touch = made.get();
            fingers_[e.finger] = std::move(made);
        } else {
            touch = it->second.get();
            touch->moveTo(e.view);
            if (e.phase != TouchPhase::Moved) {
                ended = std::move(it->second);  // lives until the delivery is over
                fingers_.erase(it);
            }
        }
        // Without toDesign the line falls back to the touch's own converted location.
        if (journal_) journal_(scriptLine(e, toDesign ? toDesign(e.view) : touch->getLocation()));
        dispatcher.dispatchTouch(e.phase, std::vector<Touch*>{touch});
    }
}

void InputQueue::reset() {
    pending_.clear();
    fingers_.clear();
}

}  // namespace eng

// InputQueue: the one way a finger or a key reaches the game. Every front-end (the
// window, the web page, the headless runner) pushes what it saw; the director drains the
// queue at the start of each frame (the headless runner flushes it at once, between
// frames), delivers each event through the event dispatcher, and journals it as a line of
// the input-script format ("down 480.500 320.000", "key back"). A session journaled in the
// window is therefore a script that the headless runner replays to the same game.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/input/Event.h"

namespace eng {

class EventDispatcher;

struct InputEvent {
    enum class Kind { Touch, Key };
    Kind kind = Kind::Touch;
    TouchPhase phase = TouchPhase::Began;  // Touch
    int finger = 0;                        // Touch
    Vec2 view;                             // Touch: frame pixels, origin top-left
    KeyCode key = KeyCode::NONE;           // Key
    bool pressed = false;                  // Key: press (true) or release
};

class InputQueue {
public:
    using Journal = std::function<void(const std::string& line)>;
    using ToDesign = std::function<Vec2(Vec2 view)>;

    void push(const InputEvent& event) { pending_.push_back(event); }
    bool empty() const { return pending_.empty(); }
    // Delivers every queued event in order. Each finger keeps one Touch from its began to
    // its end (a move or end of a finger that is not down is dropped). `toDesign` turns
    // view points into the design points the journal writes.
    void drain(EventDispatcher& dispatcher, const ToDesign& toDesign);

    // Receives the script line of every event delivered, and the notes of the front-ends
    // (background, foreground); empty = none.
    void setJournal(Journal journal) { journal_ = std::move(journal); }
    void note(const std::string& line) {
        if (journal_) journal_(line);
    }
    // Drops what is queued and every finger that is down (a new game).
    void reset();

    // The script line of an event at a design point; empty for what a script cannot say
    // (a key press: the script's "key" is the release).
    static std::string scriptLine(const InputEvent& event, Vec2 design);

private:
    std::deque<InputEvent> pending_;
    std::map<int, std::unique_ptr<Touch>> fingers_;
    Journal journal_;
};

}  // namespace eng

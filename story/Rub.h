// Rubbing: the child picks up a tool (a brush, a pen) and rubs it over a target. Every
// move of the finger in which the tool's box overlaps the target's box steps the opacity
// of the rub's layers by one, raising some and lowering others, and never past 0 or 255;
// the rub is done when its first layer is above 150. Progress is counted in move events,
// not in distance or time, so a device that reports moves more often paints faster: a
// phone's screen reports some 60 to 120 moves a second, a mouse in the window one per
// pointer event (125 a second for a common mouse, up to 1000 for a fast one).
//
// The tool follows only the finger that picked it. Let go before the rub is done, it
// slides back home in 0.5 s and can be picked again once it is there; the opacity gained
// stays. While a tool is on its target the scene's rubbing sound loops (RubSound).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace eng {
class Node;
}  // namespace eng
class Music;

// The one rubbing loop of a scene, shared by all its rubs: started once when a tool first
// touches its target, stopped as soon as it leaves it, is let go or finishes.
class RubSound {
public:
    RubSound(Music& music, std::string file) : music_(music), file_(std::move(file)) {}

    void start();
    // Stops every effect (the facade has no other way), only when the loop is on.
    void stop();
    bool isOn() const { return on_; }

private:
    Music& music_;
    std::string file_;
    bool on_ = false;
};

// Steps an 8-bit opacity without wrapping: 255 raised stays 255, 0 lowered stays 0.
uint8_t steppedOpacity(uint8_t opacity, int step);

class Rub {
public:
    static constexpr int kDoneAbove = 150;
    static constexpr float kHomeSeconds = 0.5f;

    // A layer whose opacity the rub steps on every overlapping move: +1 raises, -1 lowers.
    struct Layer {
        eng::Node* node = nullptr;
        int step = +1;
    };
    // What a move did.
    enum class Move {
        Ignored,  // the tool is not held by this finger
        Off,      // the tool moved, away from its target
        Over,     // the tool moved over its target and stepped the layers
        Done,     // ... and the first layer passed kDoneAbove: the rub is over
    };

    explicit Rub(RubSound& sound) : sound_(sound) {}

    // The tool and where it rests (in its parent's space).
    void setTool(eng::Node* tool, eng::Vec2 home);
    // The node the tool must overlap, and the layers it steps; the first decides when
    // the rub is done.
    void setTarget(eng::Node* target, std::vector<Layer> layers);
    // Called when the tool is picked up, and when it is back home after a let-go.
    void setOnPick(std::function<void()> fn) { onPick_ = std::move(fn); }
    void setOnHome(std::function<void()> fn) { onHome_ = std::move(fn); }

    // The tool may be picked up (until the rub is done).
    void arm() { armed_ = true; }
    bool isArmed() const { return armed_; }
    bool isHeld() const { return held_; }
    // Let go, on its way home: nothing can pick it up until it is there.
    bool isReturning() const { return returning_; }
    int overlappingMoves() const { return overlaps_; }
    eng::Node* tool() const { return tool_; }
    eng::Node* target() const { return target_; }

    // A touch of `finger` began at `point` (the tool's parent space): picks the tool up
    // when it is armed, at rest and under the point.
    bool pick(eng::Vec2 point, int finger);
    // The finger moved: the held tool goes to the point; on overlap the layers step.
    // On Done the raised layers are set to 255 and the lowered ones to 0, the sound is
    // stopped and the rub is disarmed; the scene plays the tool's way out.
    Move move(eng::Vec2 point, int finger);
    // The finger was lifted or the touch cancelled: a held tool slides home.
    void release(int finger);

private:
    RubSound& sound_;
    eng::Node* tool_ = nullptr;
    eng::Vec2 home_;
    eng::Node* target_ = nullptr;
    std::vector<Layer> layers_;
    std::function<void()> onPick_, onHome_;
    bool armed_ = false;
    bool held_ = false;
    bool returning_ = false;
    int finger_ = -1;
    int overlaps_ = 0;
};

// Input scripts for the headless runner: one command a line, `#` starts a comment.
//
//   wait S              advance S seconds of virtual time
//   tap P               down at P and, one frame later, up
//   down P | move P | up P | cancel P
//   drag P Q [S]        down at P, a move every frame along the line, up at Q (0.5 s)
//   key back            press and release a key (back, escape, backspace, enter, space)
//   background | foreground
//   shot NAME           hand NAME to the screenshot hook
//
// A point is `X Y` (design coordinates) or `@PATH`: node names separated by '/', each a
// direct child of the one before, looked up from the running scene.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/input/Event.h"

namespace eng {

struct ScriptPoint {
    std::string path;  // non-empty for @PATH (without the '@')
    Vec2 xy;
};

struct ScriptCommand {
    enum class Kind { Wait, Tap, Down, Move, Up, Cancel, Drag, Key, Background, Foreground, Shot };
    Kind kind = Kind::Wait;
    int line = 0;  // 1-based line in the script
    ScriptPoint from, to;
    double seconds = 0;
    KeyCode key = KeyCode::NONE;
    std::string name;  // shot name
};

// Largest script accepted, in bytes.
inline constexpr size_t kMaxScriptBytes = size_t(1) << 20;

// Parses a whole script. On the first bad line: false, and `error` names the script and
// the line ("NAME:LINE: what is wrong").
bool parseScript(const std::string& text, const std::string& name, std::vector<ScriptCommand>& out,
                 std::string& error);

}  // namespace eng

// Screenshots of a headless run (the runner's --shots DIR): a PNG of the frame at every
// scene switch and at every `shot NAME` script command, written as DIR/NNNN-<name>.png
// with NNNN counting from 0001 in the order they were taken.
#pragma once

#include <string>

namespace eng {

struct RunnerHooks;

// Adds the runner hooks that take the screenshots; call it once, before the runner
// starts (the program's main does). Without --shots nothing is written.
void installShotHooks(RunnerHooks& hooks);

// The file name a shot gets: NNNN-<name>.png, with any character of the name outside
// [A-Za-z0-9._-] replaced by '_' and the name cut to 64 characters.
std::string shotFileName(unsigned number, const std::string& name);

}  // namespace eng

// ENG_ASSERT: engine misuse (a child added while it has a parent, a null action or
// target, ...) is a programming error, not something to drop in silence. In debug builds
// and in the tests it aborts with the place and the reason; in a release game it is
// recorded (an "engine misuse" log line and a count) and the call does nothing, so a
// child's game goes on.
//
//   if (!ENG_ASSERT(child, "addChild of null")) return;
#pragma once

#include <cstddef>

#define ENG_ASSERT(cond, what) (static_cast<bool>(cond) ? true : ::eng::assertFailed(#cond, (what), __FILE__, __LINE__))

namespace eng {

enum class AssertMode {
    Abort,   // print the failure on standard error and abort
    Record,  // log it, count it, and let the caller go on
};

// Abort in debug builds, Record with NDEBUG; the test programs always abort.
AssertMode assertMode();
void setAssertMode(AssertMode mode);
// Failures recorded so far (Record mode).
size_t assertFailures();
// Reports a failed check; answers false so the macro can guard a return.
bool assertFailed(const char* condition, const char* what, const char* file, int line);

}  // namespace eng

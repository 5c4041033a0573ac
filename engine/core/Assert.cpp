/*
 * Keeps the process-wide assert mode and failure count, and turns a failed check into either an
 * abort or a logged, counted false that lets the caller return early.
 */
#include "engine/core/Assert.h"

#include <cstdio>
#include <cstdlib>

#include "engine/core/Log.h"

namespace eng {
namespace {

#ifdef NDEBUG
AssertMode gMode = AssertMode::Record;
#else
AssertMode gMode = AssertMode::Abort;
#endif
size_t gFailures = 0;

}  // namespace

AssertMode assertMode() { return gMode; }
void setAssertMode(AssertMode mode) { gMode = mode; }
size_t assertFailures() { return gFailures; }

bool assertFailed(const char* condition, const char* what, const char* file, int line) {
    if (gMode == AssertMode::Abort) {
        std::fprintf(stderr, "%s:%d: engine misuse: %s (%s)\n", file, line, what, condition);
        std::abort();
    }
    // Reached only in Record mode, since abort() above does not return.
    ++gFailures;
    Log::write("engine misuse: %s (%s) at %s:%d", what, condition, file, line);
    return false;
}

}  // namespace eng

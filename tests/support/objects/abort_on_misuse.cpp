// Linked into every test program as an object of its own (a static library's unused
// object would be dropped): engine misuse aborts the test that made it, whatever the
// build type.
#include "engine/core/Assert.h"

namespace {
const bool kAbortOnMisuse = [] {
    eng::setAssertMode(eng::AssertMode::Abort);
    return true;
}();
}  // namespace

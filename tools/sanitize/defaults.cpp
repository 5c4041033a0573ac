// Linked into every program of a sanitizer build (CMake option PELORA_SANITIZE): the
// runtime options and the quirks of the libraries around us, so that a plain run of any
// test or of the game under a sanitizer needs nothing set by hand.
#include <cstdlib>

extern "C" {

// Any report ends the program with an error, so a test, a storyboard run or a monkey
// run that triggered one fails. Stacks from library code without frame pointers stay
// short (the fast unwinder); that is enough to name the library.
const char* __asan_default_options() { return "detect_leaks=1:abort_on_error=1"; }
const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }
const char* __tsan_default_options() { return "halt_on_error=1:second_deadlock_stack=1"; }

// Leaks that belong to libraries the desktop front-end loads: the D-Bus connection SDL
// opens for screen-saver and input-method services is kept for the life of the process.
const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
// Quiet about the suppressions it used: a program's standard error is what it says to its
// user (and what the tests read), and a suppressed leak is nothing to say.
const char* __lsan_default_options() { return "print_suppressions=0"; }

}  // extern "C"

namespace {

// Mesa's GL driver, which SDL's accelerated renderer loads, leaks a few blocks and is
// unloaded before the leak check, so the report cannot even name it (and nothing can
// suppress it). Sanitizer runs take SDL's software path unless told otherwise; the
// front-end's own code is the same either way.
__attribute__((constructor)) void preferSoftwareRendering() {
    setenv("SDL_RENDER_DRIVER", "software", 0);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
}

}  // namespace

// What the runtime of a sanitizer build (CMake option PELORA_SANITIZE) offers a program
// while it runs; in other builds these answer as if all were well.
#pragma once

namespace eng::sanitizers {

// Runs LeakSanitizer's check now: true when it found leaks (reported on standard
// error). For a child process that ends with _exit, where the check at exit never runs.
bool leaksFound();

}  // namespace eng::sanitizers

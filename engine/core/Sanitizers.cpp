#include "engine/core/Sanitizers.h"

// Defined by the LeakSanitizer runtime when there is one.
extern "C" int __lsan_do_recoverable_leak_check() __attribute__((weak));

namespace eng::sanitizers {

bool leaksFound() { return __lsan_do_recoverable_leak_check && __lsan_do_recoverable_leak_check() != 0; }

}  // namespace eng::sanitizers

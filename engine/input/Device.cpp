/*
 * Keeps the accelerometer switch as one process-wide flag, off until set.
 */
#include "engine/input/Device.h"

namespace eng {
namespace {
bool g_accelerometer = false;
}

void Device::setAccelerometerEnabled(bool enabled) { g_accelerometer = enabled; }
bool Device::isAccelerometerEnabled() { return g_accelerometer; }

}  // namespace eng

// The device's sensors as the game can switch them. The accelerometer only matters on a
// phone; backends without one keep the flag and deliver no samples.
#pragma once

namespace eng {

class Device {
public:
    static void setAccelerometerEnabled(bool enabled);
    static bool isAccelerometerEnabled();
};

}  // namespace eng

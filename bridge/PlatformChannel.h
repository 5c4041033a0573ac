// PlatformChannel: where the bridge hands its outgoing messages. The app's platform side
// sits behind it: on a phone the JNI channel (platform/jni), on the desktop the stand-in
// that plays the platform's part (platform/desktop), in tests a recorder.
//
// The interface lives with the bridge, not with its implementations, so the core never
// depends on platform code.
#pragma once

#include <string>

class PlatformChannel {
public:
    virtual ~PlatformChannel() = default;
    // One outgoing message: a compact JSON object, ASCII only. Called on the main thread.
    // The channel must not call back into the bridge from inside deliver(); answers go
    // through NDKHelper::ReceiveMessage later (a scheduled callback, another frame).
    virtual void deliver(const std::string& message) = 0;
};

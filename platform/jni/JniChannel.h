// The phone's platform channel: outgoing bridge messages go to the Java method
// com.tamblewick.Quillbrook.AndroidNDKHelper.RecieveCppMessage(String), incoming ones
// arrive through the native method CPPNativeCallHandler of the same class.
//
// Loading the shared library (JNI_OnLoad) remembers the VM and installs this channel as
// the bridge's platform channel; nothing else needs to be called.
#pragma once

#include <jni.h>

#include "bridge/PlatformChannel.h"

namespace platform {

class JniChannel : public PlatformChannel {
public:
    static JniChannel& shared();

    // Remembers the VM (and the Java class, when the loading class loader sees it, for
    // threads that Java did not start). Null forgets both.
    void attachVM(JavaVM* vm);

    // Looks the static method up on every message and calls it with the text on the
    // calling thread's JNI environment. A thread without one, a missing class or
    // method, or a Java exception drops the message; every local reference made here
    // is deleted before returning.
    void deliver(const std::string& message) override;

private:
    JavaVM* vm_ = nullptr;
    jclass helperClass_ = nullptr;  // global reference
};

}  // namespace platform

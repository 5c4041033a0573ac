#include "platform/jni/JniChannel.h"

#include <string>

#include "bridge/NDKHelper.h"
#include "bridge/Utf16.h"
#include "com_tamblewick_Quillbrook_AndroidNDKHelper.h"  // javac -h: keeps the entry point's name honest
#include "engine/core/Log.h"

namespace platform {
namespace {

constexpr const char* kHelperClass = "com/tamblewick/Quillbrook/AndroidNDKHelper";
constexpr const char* kReceiveMethod = "RecieveCppMessage";
constexpr const char* kReceiveSignature = "(Ljava/lang/String;)V";

JNIEnv* envOf(JavaVM* vm) {
    if (!vm) return nullptr;
    void* env = nullptr;
    if (vm->GetEnv(&env, JNI_VERSION_1_6) != JNI_OK) return nullptr;
    return static_cast<JNIEnv*>(env);
}

}  // namespace

JniChannel& JniChannel::shared() {
    static JniChannel channel;
    return channel;
}

void JniChannel::attachVM(JavaVM* vm) {
    if (JNIEnv* old = envOf(vm_); old && helperClass_) old->DeleteGlobalRef(helperClass_);
    helperClass_ = nullptr;
    vm_ = vm;
    JNIEnv* env = envOf(vm);
    if (!env) return;
    // FindClass here uses the loader of the class that loaded us; threads the engine
    // starts itself would only see the system loader.
    if (jclass local = env->FindClass(kHelperClass)) {
        helperClass_ = static_cast<jclass>(env->NewGlobalRef(local));
        env->DeleteLocalRef(local);
    } else {
        env->ExceptionClear();
    }
}

void JniChannel::deliver(const std::string& message) {
    JNIEnv* env = envOf(vm_);
    if (!env) return;

    jclass cls = env->FindClass(kHelperClass);
    if (!cls) {
        env->ExceptionClear();
        if (helperClass_) cls = static_cast<jclass>(env->NewLocalRef(helperClass_));
        if (!cls) return;
    }
    jmethodID method = env->GetStaticMethodID(cls, kReceiveMethod, kReceiveSignature);
    if (!method) {
        env->ExceptionClear();
        env->DeleteLocalRef(cls);
        return;
    }
    // The text is ASCII (the bridge escapes everything else), so modified UTF-8 is UTF-8.
    jstring text = env->NewStringUTF(message.c_str());
    if (text) {
        env->CallStaticVoidMethod(cls, method, text);
        if (env->ExceptionCheck()) {
            env->ExceptionClear();
            eng::Log::write("bridge: the platform side threw on a message; it was dropped");
        }
        env->DeleteLocalRef(text);
    } else {
        env->ExceptionClear();
    }
    env->DeleteLocalRef(cls);
}

}  // namespace platform

extern "C" {

JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
    platform::JniChannel::shared().attachVM(vm);
    NDKHelper::SetPlatformChannel(&platform::JniChannel::shared());
    return JNI_VERSION_1_6;
}

JNIEXPORT void JNICALL JNI_OnUnload(JavaVM*, void*) {
    if (NDKHelper::GetPlatformChannel() == &platform::JniChannel::shared()) NDKHelper::SetPlatformChannel(nullptr);
    platform::JniChannel::shared().attachVM(nullptr);
}

JNIEXPORT void JNICALL Java_com_tamblewick_Quillbrook_AndroidNDKHelper_CPPNativeCallHandler(JNIEnv* env, jclass,
                                                                                           jstring text) {
    if (!text) return;
    jsize units = env->GetStringLength(text);
    // Every UTF-16 unit is at least one UTF-8 byte: past the limit in units is past it in bytes.
    if (units < 0 || static_cast<size_t>(units) > NDKHelper::kMaxMessageBytes) {
        eng::Log::write("bridge: incoming message of %ld UTF-16 units dropped (limit %zu bytes)",
                        static_cast<long>(units), NDKHelper::kMaxMessageBytes);
        return;
    }
    std::u16string utf16(static_cast<size_t>(units), u'\0');
    env->GetStringRegion(text, 0, units, reinterpret_cast<jchar*>(utf16.data()));
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        return;
    }
    NDKHelper::ReceiveMessageFromAnyThread(bridge::utf16ToUtf8(utf16));
}

}  // extern "C"

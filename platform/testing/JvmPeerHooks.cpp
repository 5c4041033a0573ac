// Native side of the JVM peer test (tests/peer/java/peer/JvmPeer.java): sets up a small
// engine world (one scene with one probe node), registers probe handlers, drives frames
// and reads the settings store and the engine log. Built as its own shared library that
// uses the core's shared library, so the JVM talks to the very library the app ships.
#include <jansson.h>

#include <string>

#include "bridge/NDKHelper.h"
#include "engine/assets/FileUtils.h"
#include "engine/core/Log.h"
#include "engine/director/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/store/SettingsStore.h"
#include "peer_JvmPeer.h"  // javac -h

namespace {

eng::WeakRef<eng::Node> g_probe;

std::string text(JNIEnv* env, jstring s) {
    if (!s) return {};
    const char* chars = env->GetStringUTFChars(s, nullptr);
    std::string out = chars ? chars : "";
    if (chars) env->ReleaseStringUTFChars(s, chars);
    return out;
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_peer_JvmPeer_setUp(JNIEnv* env, jclass, jstring dataDir) {
    const std::string dir = text(env, dataDir);
    eng::Director::reset();
    eng::FileUtils::get().setWritablePath(dir);
    eng::SettingsStore::shared().open(dir + "/settings.sqlite");
    eng::Director& director = eng::Director::get();
    director.setAnimationInterval(1.0 / 30.0);
    eng::Scene* scene = eng::Scene::create();
    eng::Node* probe = eng::Node::create();
    probe->setName("probe");
    scene->addChild(probe);
    director.runWithScene(scene);
    g_probe = probe;
    NDKHelper::BindMainThread();
    eng::Log::clear();
}

JNIEXPORT void JNICALL Java_peer_JvmPeer_tearDown(JNIEnv*, jclass) {
    NDKHelper::ClearSelectors();
    NDKHelper::UnbindMainThread();
    eng::Director::reset();
    eng::SettingsStore::shared().close();
}

JNIEXPORT void JNICALL Java_peer_JvmPeer_register(JNIEnv* env, jclass, jstring group, jstring name) {
    const std::string method = text(env, name);
    NDKHelper::AddSelector(
        text(env, group), method,
        [method](eng::Node*, const eng::Value& data) {
            eng::Value reply = eng::Value::dictionary({{"name", method}});
            if (!data.isNull()) reply["data"] = data;
            NDKHelper::SendMessageWithParams("echo", reply);
        },
        g_probe.get());
}

JNIEXPORT void JNICALL Java_peer_JvmPeer_frames(JNIEnv*, jclass, jint count) {
    for (jint i = 0; i < count; ++i) eng::Director::get().mainLoop(1.f / 30.f);
}

JNIEXPORT void JNICALL Java_peer_JvmPeer_send(JNIEnv* env, jclass, jstring name, jstring paramsJson) {
    const std::string json = text(env, paramsJson);
    eng::Value params;
    if (!json.empty()) {
        json_t* root = json_loads(json.c_str(), JSON_DECODE_ANY, nullptr);
        params = NDKHelper::GetObjectFromJson(root);
        json_decref(root);
    }
    NDKHelper::SendMessageWithParams(text(env, name), params);
}

// Many messages inside one native frame: a local reference kept per message would pile
// up here (the JVM's JNI checks report it).
JNIEXPORT void JNICALL Java_peer_JvmPeer_sendMany(JNIEnv* env, jclass, jint count, jstring name) {
    const std::string method = text(env, name);
    for (jint i = 0; i < count; ++i) NDKHelper::SendMessageWithParams(method);
}

JNIEXPORT jstring JNICALL Java_peer_JvmPeer_store(JNIEnv* env, jclass, jstring key) {
    const std::string k = text(env, key);
    auto& store = eng::SettingsStore::shared();
    const std::string value = store.contains(k) ? store.getString(k) : "<absent>";
    return env->NewStringUTF(value.c_str());
}

JNIEXPORT jstring JNICALL Java_peer_JvmPeer_takeLog(JNIEnv* env, jclass) {
    std::string all;
    for (const std::string& line : eng::Log::lines()) all += line + "\n";
    eng::Log::clear();
    return env->NewStringUTF(all.c_str());
}

JNIEXPORT void JNICALL Java_peer_JvmPeer_dropProbe(JNIEnv*, jclass) {
    if (eng::Node* probe = g_probe.get()) probe->removeFromParent();
}

}  // extern "C"

// libFuzzer target: one incoming bridge message, as the platform side would send it.
//
// The bytes go through the same road as a message from the phone: the size and depth
// bounds, the JSON parser, dispatch (with handlers registered under the names the game
// uses, one of them on a node that is already gone), the banner size report with its
// store writes, and a frame so queued handlers run. Inputs of even length are also read
// as UTF-16 text, the form the native entry point receives.
//
// Run it with the others: make fuzz (fuzz/CMakeLists.txt says how to run one by hand).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "bridge/NDKHelper.h"
#include "bridge/Utf16.h"
#include "engine/core/Log.h"
#include "engine/director/Director.h"
#include "engine/scene/Scene.h"
#include "engine/store/SettingsStore.h"

namespace {

struct NullChannel : PlatformChannel {
    size_t bytes = 0;
    void deliver(const std::string& message) override { bytes += message.size(); }
};

NullChannel g_channel;
size_t g_seen = 0;  // keeps the handlers' work from being optimised away

void setUpOnce() {
    static bool done = false;
    if (done) return;
    done = true;
    eng::SettingsStore::shared().open(":memory:");
    eng::Scene* scene = eng::Scene::create();
    eng::Node* node = eng::Node::create();
    scene->addChild(node);
    eng::Director::get().runWithScene(scene);
    auto record = [](eng::Node*, const eng::Value& data) { g_seen += data.size() + data.asString().size(); };
    NDKHelper::AddSelector("AdSelectors", "onCloseReturn", record, node);
    NDKHelper::AddSelector("bannerSel", "returnFromBanner", record, node);
    eng::Node* gone = eng::Node::create();
    scene->addChild(gone);
    NDKHelper::AddSelector("gone", "returnFromAD", record, gone);
    eng::Director::get().mainLoop(1.f / 30.f);
    gone->removeFromParent();
    NDKHelper::SetPlatformChannel(&g_channel);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    setUpOnce();
    NDKHelper::ReceiveMessage(std::string_view(reinterpret_cast<const char*>(data), size));
    if (size % 2 == 0) {
        std::u16string units(size / 2, u'\0');
        for (size_t i = 0; i < units.size(); ++i) units[i] = char16_t(data[2 * i] | (data[2 * i + 1] << 8));
        NDKHelper::ReceiveMessage(bridge::utf16ToUtf8(units));
    }
    eng::Director::get().mainLoop(1.f / 30.f);
    eng::Log::clear();
    return 0;
}

// A clean world for bridge tests: a temporary writable directory with its own settings
// store, a running scene with a node to register handlers on, a channel that records
// what the bridge sends, and an empty registry, log and event log. Everything is undone
// at the end, the director last.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "bridge/NDKHelper.h"
#include "engine/assets/FileUtils.h"
#include "engine/core/Engine.h"
#include "engine/core/EventLog.h"
#include "engine/core/Log.h"
#include "engine/director/Director.h"
#include "engine/scene/Scene.h"
#include "engine/store/SettingsStore.h"

namespace eng {
// Readable values in test failures.
inline void PrintTo(const Value& v, std::ostream* os) { *os << v.describe(); }
}  // namespace eng

struct RecordingChannel : PlatformChannel {
    std::vector<std::string> sent;
    void deliver(const std::string& message) override { sent.push_back(message); }
};

class BridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Engine::reset();
        char dirTemplate[] = "/tmp/pelora-bridge-XXXXXX";
        ASSERT_NE(mkdtemp(dirTemplate), nullptr);
        dir = dirTemplate;
        eng::FileUtils::get().setWritablePath(dir);
        eng::SettingsStore::shared().open(dir + "/settings.sqlite");
        eng::Director& d = eng::Director::get();
        d.setAnimationInterval(1.0 / 30.0);
        scene = eng::Scene::create();
        target = eng::Node::create();
        scene->addChild(target);
        d.runWithScene(scene);
        NDKHelper::ClearSelectors();
        NDKHelper::SetPlatformChannel(&channel);
        eng::Log::clear();
        eng::EventLog::shared().clear();
    }

    void TearDown() override {
        NDKHelper::ClearSelectors();
        NDKHelper::SetPlatformChannel(nullptr);
        NDKHelper::UnbindMainThread();
        eng::Engine::reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) eng::Director::get().mainLoop(1.f / 30.f);
    }

    std::string dir;
    eng::Scene* scene = nullptr;
    eng::Node* target = nullptr;  // lives as long as the scene holds it
    RecordingChannel channel;
};

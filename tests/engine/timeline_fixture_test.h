// A folder of scene files for one test, found through FileUtils as the resource root, and
// a running scene to put loaded nodes on.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/assets/FileUtils.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/director/Director.h"
#include "engine/scene/Scene.h"
#include "engine/timeline/SceneFiles.h"

class SceneFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/pelora-scenefiles-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        eng::Engine::reset();
        eng::FileUtils::get().setResourceRoot(dir_.string());
    }
    void TearDown() override {
        eng::Engine::reset();
        std::filesystem::remove_all(dir_);
    }

    // Writes the file of a logical name.
    void write(const std::string& logicalName, const std::string& text) {
        std::filesystem::path p = dir_ / eng::SceneFiles::fileFor(logicalName);
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }

    static bool recorded(const std::string& kind, const std::string& name) {
        const auto& e = eng::MissingAssets::entries();
        return std::find(e.begin(), e.end(), eng::MissingAssets::Entry{kind, name}) != e.end();
    }
    static size_t recordsOfKind(const std::string& kind) {
        const auto& e = eng::MissingAssets::entries();
        return std::count_if(e.begin(), e.end(), [&](const auto& x) { return x.kind == kind; });
    }

    // The running scene (made on first use); nodes added to it are on the stage.
    eng::Scene* stage() {
        auto& d = eng::Director::get();
        if (!d.getRunningScene()) d.runWithScene(eng::Scene::create());
        return d.getRunningScene();
    }
    // Advances the director by n frames of 1/30 s.
    static void frames(int n) {
        for (int i = 0; i < n; ++i) eng::Director::get().mainLoop(1.f / 30.f);
    }

    std::filesystem::path dir_;
};

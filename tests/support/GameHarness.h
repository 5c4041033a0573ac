// A test fixture that runs the game in the headless backend: a fresh data folder and
// settings store, the desktop stand-in for the platform side, a clean engine, and helpers
// to read the event log. Every test starts from a state as fresh as a new install.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/backend/headless/HeadlessRunner.h"
#include "platform/desktop/DesktopPlatform.h"

namespace eng {
class Node;
class Scene;
}  // namespace eng

#include "engine/director/Director.h"
#include "engine/scene/Scene.h"

class GameHarness : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Launches the whole game from GameApplication (Policy first).
    void launch();
    // Configures the engine as the game's launch does and runs `makeScene()` first
    // (screens are registered; the store holds the launch values).
    void startWith(const std::function<eng::Scene*()>& makeScene);

    eng::HeadlessRunner& run() { return *runner_; }
    void advance(double seconds) { runner_->advance(seconds); }
    double now() const { return runner_->time(); }
    eng::Node* find(const std::string& path) const { return runner_->find(path); }
    // Taps the node at `path`; fails the test when there is none.
    void tap(const std::string& path);
    std::string sceneName() const { return runner_->activeSceneName(); }
    // Centre, in world coordinates, of the node at `path` (fails the test when there is none).
    eng::Vec2 centre(const std::string& path);
    // Advances frame by frame until `ready` answers true, at most `limit` seconds; fails
    // the test naming `what` when it never does.
    void waitFor(const std::function<bool()>& ready, double limit, const char* what);
    // The running scene's layer of type T, or null.
    template <class T>
    T* runningLayer() const;

    // Event-log lines of one kind ("scene", "sound", "bridge", "log", "music", "open"),
    // without their time stamps.
    std::vector<std::string> events(const std::string& kind) const;
    // Number of log lines equal to `kind text`.
    int count(const std::string& kind, const std::string& text) const;
    // Time of the first `kind text` line at or after `from`, or -1.
    double timeOf(const std::string& kind, const std::string& text, double from = 0) const;
    // Log lines written since the last mark() (all of them before the first mark).
    void mark();
    std::vector<std::string> eventsSinceMark(const std::string& kind) const;
    // Whole lines `t=... kind text`: the event log's kept tail, the whole log of any test
    // that writes fewer than EventLog::kKeptLines lines.
    const std::vector<std::string>& logLines() const;

    // Fails the test listing every file, node or animation the game asked for that the
    // pack does not have.
    void expectNoMissingAssets() const;

    std::filesystem::path dataDir() const { return dataDir_; }
    platform::DesktopPlatform& platformSide() { return *platform_; }
    // Settings for the stand-in, read when the game starts; photos go to picturesDir()
    // unless they name a folder.
    platform::DesktopPlatformSettings platformSettings;
    std::filesystem::path picturesDir() const { return dataDir_ / "Pictures"; }
    // The feed server (the runner's --server); empty = offline, as by default.
    std::string serverUrl;

private:
    void prepare();

    std::filesystem::path dataDir_;
    std::unique_ptr<platform::DesktopPlatform> platform_;
    std::unique_ptr<eng::HeadlessRunner> runner_;
    uint64_t mark_ = 0;  // an EventLog line number
};

template <class T>
T* GameHarness::runningLayer() const {
    eng::Scene* scene = eng::Director::get().getRunningScene();
    if (!scene) return nullptr;
    for (eng::Node* n : scene->getChildren())
        if (auto* layer = dynamic_cast<T*>(n)) return layer;
    return nullptr;
}

/*
 * Runs the game without a window inside the test process and reads back what it logged. SetUp()
 * makes a unique data folder; launch() and startWith() both go through prepare(), which drops the
 * previous run and builds a new platform and runner, so taps, lookups and waits need one of those
 * two calls first. The log queries read the shared event log instead of the runner, splitting each
 * line into time, kind and text. TearDown() also resets state the fixture does not own, which
 * would otherwise carry into the next test.
 */
#include "tests/support/GameHarness.h"

#include <cstdlib>
#include <sstream>
#include <unistd.h>

#include "ads/Promotion.h"
#include "app/GameApplication.h"
#include "app/Policy.h"
#include "app/ScreenRegistry.h"
#include "bridge/NDKHelper.h"
#include "engine/assets/FileUtils.h"
#include "engine/assets/TextureCache.h"
#include "engine/audio/AudioEngine.h"
#include "engine/core/Engine.h"
#include "engine/core/EventLog.h"
#include "engine/core/Log.h"
#include "engine/director/Director.h"
#include "engine/net/HttpClient.h"
#include "engine/net/NetConfig.h"
#include "engine/store/SettingsStore.h"
#include "engine/timeline/SceneFiles.h"

namespace fs = std::filesystem;
using namespace eng;

namespace {

// Runs the given first scene with the configuration the game's launch uses.
class ScreenApplication : public GameApplication {
public:
    explicit ScreenApplication(std::function<Scene*()> make) : make_(std::move(make)) {}
    bool onLaunched() override {
        screens::registerGameScreens();
        Director& d = Director::get();
        d.setAnimationInterval(1.0 / 30.0);
        d.setDesignResolution({960.f, 640.f});
        for (const char* path : {"Armatures", "misc", "scenes", "sounds", "starsPop"})
            FileUtils::get().addSearchPath(path);
        Policy::writeLaunchValues();
        // The scene is built last, so its constructor already finds the screens registered, the
        // search paths and resolution set and the launch values written.
        d.runWithScene(make_());
        return true;
    }

private:
    std::function<Scene*()> make_;
};

}  // namespace

void GameHarness::SetUp() {
    // mkdtemp replaces the six X's in place, so it needs this writable string; each call yields a
    // folder of its own.
    std::string tmpl = (fs::temp_directory_path() / "pelora-test-XXXXXX").string();
    char* made = mkdtemp(tmpl.data());
    // On failure gtest skips the test body but still runs TearDown(), with dataDir_ empty.
    ASSERT_NE(made, nullptr);
    dataDir_ = made;
}

void GameHarness::TearDown() {
    // Promotion answers still on their way must not reach the next test.
    Promotion::reset();
    runner_.reset();
    Engine::reset();
    NetConfig::setServer("");
    platform_.reset();
    NDKHelper::ClearSelectors();
    std::error_code ec;
    // The error_code overload does not throw, so a folder that cannot be deleted does not fail the
    // test.
    fs::remove_all(dataDir_, ec);
}

void GameHarness::prepare() {
    // Every launch is a new run of the process: the promotion downloader starts afresh.
    Promotion::reset();
    runner_.reset();
    Engine::reset();
    // The folder is not emptied here: a second launch within one test finds the files the first
    // one left.
    FileUtils::get().setWritablePath(dataDir_.string() + "/");
    SettingsStore::shared().openDefault();
    NDKHelper::ClearSelectors();
    // Photos go into the test's own folder, never a home.
    platform::DesktopPlatformSettings settings = platformSettings;
    // Only the local copy changes, so platformSettings keeps what the test wrote.
    if (settings.picturesFolder.empty()) settings.picturesFolder = (dataDir_ / "Pictures").string();
    platform_ = std::make_unique<platform::DesktopPlatform>(settings);
    platform_->install();
    RunnerOptions options;
    options.headless = true;
    options.dataDir = dataDir_.string() + "/";
    options.strictAssets = true;
    options.serverUrl = serverUrl;
    runner_ = std::make_unique<HeadlessRunner>(options);
    mark_ = 0;
}

void GameHarness::launch() {
    prepare();
    // One static object serves each launch() in the process, so any state it holds outlives the
    // test.
    static GameApplication app;
    ASSERT_TRUE(runner_->start(app));
}

void GameHarness::startWith(const std::function<Scene*()>& makeScene) {
    prepare();
    static std::unique_ptr<ScreenApplication> app;
    // Static, so the application outlives this call while the runner uses it. The previous one is
    // destroyed here, after prepare() has already dropped its runner.
    app = std::make_unique<ScreenApplication>(makeScene);
    ASSERT_TRUE(runner_->start(*app));
}

void GameHarness::tap(const std::string& path) {
    // ASSERT returns from tap() only; the calling test goes on unless it checks for a fatal
    // failure.
    ASSERT_NE(runner_->find(path), nullptr) << "no node at " << path << " in " << sceneName();
    runner_->tap(path);
}

Vec2 GameHarness::centre(const std::string& path) {
    Node* n = runner_->find(path);
    // ASSERT needs a void function, so this records the failure with EXPECT and returns a default
    // Vec2.
    EXPECT_NE(n, nullptr) << "no node at " << path << " in " << sceneName();
    return n ? HeadlessRunner::centreOf(n) : Vec2{};
}

void GameHarness::waitFor(const std::function<bool()>& ready, double limit, const char* what) {
    // The deadline is in runner time, not wall time. `ready` is asked before the first step and
    // once more after the loop, so it must be repeatable without side effects.
    double until = now() + limit;
    while (!ready() && now() < until) advance(1.0 / 30);
    ASSERT_TRUE(ready()) << what << " never came (waited " << limit << " s)";
}

const std::vector<std::string>& GameHarness::logLines() const { return EventLog::shared().lines(); }

namespace {
// "t=1.234 kind text" -> (1.234, "kind", "text")
bool splitLine(const std::string& line, double& t, std::string& kind, std::string& text) {
    if (line.rfind("t=", 0) != 0) return false;
    size_t sp = line.find(' ');
    if (sp == std::string::npos) return false;
    t = std::strtod(line.c_str() + 2, nullptr);
    // For "t=1.234 sound a b", sp is 7 and sp2 is 13, giving kind "sound" and text "a b": later
    // spaces stay in the text. Without a second space the text is empty.
    size_t sp2 = line.find(' ', sp + 1);
    kind = line.substr(sp + 1, sp2 == std::string::npos ? std::string::npos : sp2 - sp - 1);
    text = sp2 == std::string::npos ? "" : line.substr(sp2 + 1);
    return true;
}
}  // namespace

std::vector<std::string> GameHarness::events(const std::string& kind) const {
    std::vector<std::string> out;
    for (const auto& line : logLines()) {
        double t;
        std::string k, text;
        if (splitLine(line, t, k, text) && k == kind) out.push_back(text);
    }
    return out;
}

void GameHarness::mark() { mark_ = EventLog::shared().written(); }

std::vector<std::string> GameHarness::eventsSinceMark(const std::string& kind) const {
    std::vector<std::string> out;
    const EventLog& log = EventLog::shared();
    const auto& lines = log.lines();
    if (mark_ < log.firstKept()) ADD_FAILURE() << "the event log dropped lines written since the mark";
    // mark_ counts from the start of the log, while `lines` holds only the kept tail. With
    // firstKept() at 100 and a mark of 130, reading starts at index 30; a mark of 90 records a
    // failure above and reads from index 0.
    for (size_t i = size_t(mark_ > log.firstKept() ? mark_ - log.firstKept() : 0); i < lines.size(); ++i) {
        double t;
        std::string k, text;
        if (splitLine(lines[i], t, k, text) && k == kind) out.push_back(text);
    }
    return out;
}

int GameHarness::count(const std::string& kind, const std::string& text) const {
    int n = 0;
    for (const auto& e : events(kind)) n += e == text;
    return n;
}

double GameHarness::timeOf(const std::string& kind, const std::string& text, double from) const {
    for (const auto& line : logLines()) {
        double t;
        std::string k, body;
        // The small tolerance keeps a line stamped exactly at `from` from being missed through
        // floating-point rounding.
        if (splitLine(line, t, k, body) && k == kind && body == text && t + 1e-9 >= from) return t;
    }
    return -1;
}

void GameHarness::expectNoMissingAssets() const {
    std::ostringstream missing;
    for (const auto& e : MissingAssets::entries()) missing << "\n  missing " << e.kind << " " << e.name;
    EXPECT_TRUE(MissingAssets::entries().empty()) << "the pack lacks:" << missing.str();
}

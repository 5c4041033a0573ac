// A child and the back key, offline, from launch: on the main menu the privacy page
// slides in by itself 0.1 s after the menu opens and the first back key takes it away;
// on chapter 1 the back key twice opens and closes the quit dialog and touches come back
// 0.5 s later, "no" brings the banner back, and "yes" ends the game with status 0. The
// same story as a script (scripts/back-key.txt) through the game program.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ads/exitMenu.h"
#include "ads/mainAd.h"
#include "engine/core/EventLog.h"
#include "engine/director/Director.h"
#include "engine/store/SettingsStore.h"
#include "story/StoryScene.h"
#include "tests/support/GameHarness.h"

extern char** environ;

using namespace eng;
namespace fs = std::filesystem;

namespace {

const std::string kShowAd = R"(out {"calling_method_name":"showAd"})";
constexpr double kFrame = 1.0 / 30;

template <class T>
T* findIn(Node* n) {
    if (!n) return nullptr;
    if (auto* t = dynamic_cast<T*>(n)) return t;
    for (Node* c : n->getChildren())
        if (T* t = findIn<T>(c)) return t;
    return nullptr;
}

float screenY(const Node* n) { return n->getParent()->convertToWorldSpace(n->getPosition()).y; }

bool gateOpen() { return SettingsStore::shared().getBool("touchState", true); }

}  // namespace

class BackKeyPlaythrough : public GameHarness {};

TEST_F(BackKeyPlaythrough, PrivacyPageThenChapterOneQuitDialogNoAndYes) {
    platformSettings.bannerHeightPixels = 100;  // the phone's banner: the dialog hides and restores it
    launch();
    // The menu goes on stage as its fade begins; its popup is made there.
    waitFor([&] { return findIn<mainAd>(Director::get().getActiveScene()) != nullptr; }, 8, "the more-apps popup");
    double opened = now();
    Node* page = find("modal");
    ASSERT_NE(page, nullptr);
    float waiting = screenY(page);
    advance(0.1 - kFrame);
    EXPECT_EQ(screenY(page), waiting) << "not before 0.1 s";
    advance(2 * kFrame);
    EXPECT_GT(screenY(page), waiting) << "sliding in by itself";
    advance(opened + 0.6 - now());
    EXPECT_EQ(screenY(page), 188.f);
    run().keyBack();
    advance(0.5);
    EXPECT_EQ(screenY(page), waiting) << "the first back key takes the page away";
    EXPECT_FALSE(findIn<mainAd>(Director::get().getRunningScene())->isQuitDialogOpen());

    advance(9.5 - now());
    tap("playBtn");
    advance(1.5);
    tap("bg_1/btn0");
    waitFor([&] { return sceneName() == "GamePlayScenceCookiesTaste" && !Director::get().isInTransition(); }, 3,
            "chapter 1");
    auto* story = runningLayer<StoryScene>();
    auto* popup = findIn<exitMenu>(story);
    ASSERT_NE(popup, nullptr);
    // The loading screen closes on the stand-in's report; the banner then squeezes the scene.
    waitFor([&] { return story->getScaleY() < 1.f; }, 8, "the banner squeeze");
    const float squeezed = story->getScaleY();
    // The plate is ready 17 s into the chapter.
    advance(timeOf("scene", "GamePlayScenceCookiesTaste") + 17.5 - now());

    run().keyBack();
    EXPECT_TRUE(popup->isDialogOpen());
    EXPECT_EQ(story->getScaleY(), 1.f);
    advance(0.5);
    run().keyBack();
    double closed = now();
    EXPECT_FALSE(popup->isDialogOpen());
    EXPECT_EQ(story->getScaleY(), squeezed);
    // A cookie cannot be picked before the gate opens again, and can be after.
    Vec2 cookie = centre("plate/plate/cookie2");
    mark();
    advance(closed + 0.5 - kFrame - now());
    EXPECT_FALSE(gateOpen());
    run().touchDown(cookie);
    run().touchUp(cookie);
    EXPECT_TRUE(eventsSinceMark("sound").empty()) << "touches are still held back";
    advance(closed + 0.5 + kFrame - now());
    EXPECT_TRUE(gateOpen());
    run().touchDown(cookie);
    EXPECT_EQ(eventsSinceMark("sound").back(), "play selection.mp3 loop=0") << "the cookie is picked";
    run().touchUp(cookie);
    advance(1.0);

    // "no" brings the banner back as the screen had it.
    run().keyBack();
    advance(0.5);
    mark();
    tap("text/no");
    EXPECT_FALSE(popup->isDialogOpen());
    EXPECT_EQ(eventsSinceMark("bridge").front(), kShowAd);
    EXPECT_EQ(story->getScaleY(), squeezed);
    advance(0.6);

    run().keyBack();
    advance(0.5);
    tap("text/yes");
    EXPECT_TRUE(run().hasQuit());
    EXPECT_EQ(run().exitStatus(), 0);
    EXPECT_EQ(logLines().back(), EventLog::stamp(now()) + " quit 0");
    expectNoMissingAssets();
}

TEST(BackKeyScript, TheProgramPlaysTheScriptAndEndsWithStatusZero) {
    fs::path work = fs::temp_directory_path() / ("pelora-back-key-" + std::to_string(getpid()));
    fs::create_directories(work / "data");
    std::string program = std::string(PELORA_BINARY_DIR) + "/pelora";
    std::string script = std::string(PELORA_SOURCE_DIR) + "/tests/playthrough/scripts/back-key.txt";
    std::vector<std::string> args = {program,  "--headless", "--strict-assets", "--seconds", "60",
                                     "--script", script,       "--data-dir",      (work / "data").string()};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    fs::path outFile = work / "out.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    int status = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int st = 0;
        waitpid(pid, &st, 0);
        status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    std::ifstream in(outFile);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string out = ss.str();
    EXPECT_EQ(status, 0) << out.substr(out.size() > 2000 ? out.size() - 2000 : 0);
    EXPECT_NE(out.find(" scene GamePlayScenceCookiesTaste\n"), std::string::npos);
    // It ended by "yes" (the last line), long before the 60 s limit.
    ASSERT_GE(out.size(), 8u);
    EXPECT_EQ(out.substr(out.size() - 8), " quit 0\n");
    fs::remove_all(work);
}

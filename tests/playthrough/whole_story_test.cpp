// The whole story in one sitting, from launch (Policy, the splash, the main menu, the map)
// through every chapter this build has, in story order, to the party photo and back to the
// main menu, with every asset found; twice, with the same event log both times.
//
// Each chapter is played by its storyboard script (tests/playthrough/scripts/chapterN.txt):
// the part after the script's tap on the map's house. A chapter is entered through the
// previous chapter's level-up popup (or, for a chapter without a popup, its next button)
// when the chapter before it was played; otherwise through the map. Chapters this build
// does not have yet are skipped and listed.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/ScreenRegistry.h"
#include "app/StoryOrder.h"
#include "engine/backend/headless/Script.h"
#include "engine/director/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/store/SettingsStore.h"
#include "screens/LevelUp.h"
#include "story/StoryScene.h"
#include "tests/support/GameHarness.h"

namespace fs = std::filesystem;
using namespace eng;

namespace {

// The map's house waits this long before its chapter starts; the popup's and the story
// scenes' next buttons start it at once.
constexpr double kHouseDelay = 1.5;

std::string readText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The commands of chapter n's script after its tap on the map's house (shots left out).
std::vector<ScriptCommand> chapterPart(int n, std::string& error) {
    fs::path file = fs::path(PELORA_SOURCE_DIR) / "tests/playthrough/scripts" / ("chapter" + std::to_string(n) + ".txt");
    std::vector<ScriptCommand> all, part;
    if (!parseScript(readText(file), file.filename().string(), all, error)) return part;
    const std::string house = "bg_1/btn" + std::to_string(n - 1);
    bool after = false;
    for (const ScriptCommand& c : all) {
        if (after && c.kind != ScriptCommand::Kind::Shot) part.push_back(c);
        if (c.kind == ScriptCommand::Kind::Tap && c.from.path == house) after = true;
    }
    if (!after) error = file.filename().string() + " never taps " + house;
    return part;
}

// The same commands, started `seconds` later in the chapter's life: the leading waits
// give up that much.
std::vector<ScriptCommand> startedLater(std::vector<ScriptCommand> part, double seconds) {
    for (ScriptCommand& c : part) {
        if (seconds <= 0 || c.kind != ScriptCommand::Kind::Wait) break;
        double cut = std::min(seconds, c.seconds);
        c.seconds -= cut;
        seconds -= cut;
    }
    return part;
}

}  // namespace

class WholeStoryTest : public GameHarness {
protected:
    LevelUp* popup() const {
        Scene* scene = Director::get().getRunningScene();
        if (!scene) return nullptr;
        for (Node* layer : scene->getChildren())
            for (Node* n : layer->getChildren())
                if (auto* p = dynamic_cast<LevelUp*>(n)) return p;
        return nullptr;
    }
    // Once the banner's size is known (the map's exit popup asks for it, before the first
    // chapter) every story scene is squeezed to make room for it. The scripts give their
    // points where the squeezed scene shows them; a point of the scene's own (a button's
    // place) is tapped where it shows, as a child would.
    Vec2 whereShown(Vec2 designPoint) const {
        Scene* scene = Director::get().getActiveScene();
        if (!scene) return designPoint;
        for (Node* n : scene->getChildren())
            if (auto* layer = dynamic_cast<Layer*>(n)) return layer->convertToWorldSpace(designPoint);
        return designPoint;
    }
    void runPart(const std::vector<ScriptCommand>& part, int chapter) {
        for (const ScriptCommand& c : part) {
            std::string error;
            ASSERT_TRUE(run().runCommands({c}, error, "chapter" + std::to_string(chapter))) << error;
        }
    }
    void waitForScene(const std::string& name, double limit) {
        waitFor([&] { return sceneName() == name; }, limit, name.c_str());
    }

    // Plays the story once; answers the chapters this build does not have.
    std::vector<int> playTheStory() {
        std::vector<int> missing;
        launch();
        waitForScene("MainMenu", 10.0);
        advance(2.1);  // the play button answers 2 s after the menu came in
        tap("playBtn");
        waitForScene("GamePlaySceneSelection", 2.0);
        advance(0.5);

        enum class Way { Map, Next } way = Way::Map;
        int played = 0;  // the last chapter played
        for (int n = 1; n <= story::kChapters; ++n) {
            SCOPED_TRACE("chapter " + std::to_string(n));
            const std::string scene = story::chapterScene(n);
            if (!screens::hasScreen(scene)) {
                missing.push_back(n);
                continue;
            }
            std::string error;
            std::vector<ScriptCommand> part = chapterPart(n, error);
            EXPECT_TRUE(error.empty()) << error;
            if (!error.empty()) return missing;

            if (played != 0 && played != n - 1) way = Way::Map;  // a chapter between is missing
            if (way == Way::Map) {
                if (played != 0) leaveForTheMap();
                tap("bg_1/btn" + std::to_string(n - 1));
                runPart(part, n);
            } else {
                goOnToTheNextChapter();
                runPart(startedLater(part, kHouseDelay), n);
            }
            EXPECT_GE(count("scene", scene), 1) << scene << " never started";
            played = n;
            if (n == story::kChapters) break;
            way = Way::Next;
            expectTheChapterEnded(n);
        }
        return missing;
    }

    // The chapter just played ended: its level-up popup answers, or, for a chapter that
    // ends in its own way (the Mother's Day bouquet), it waits for its next button.
    void expectTheChapterEnded(int n) {
        auto* frame = runningLayer<StoryScene>();
        if (frame && frame->info().ending == StoryEnding::Own && frame->nextButton) return;
        waitFor([&] { return popup() && popup()->isTouchEnabled(); }, 15.0, "the level-up popup");
        EXPECT_NE(popup(), nullptr) << "chapter " << n << " did not reach its level-up popup in " << sceneName();
    }
    void goOnToTheNextChapter() {
        if (LevelUp* p = popup()) {
            (void)p;
            tap("bg/next");
        } else if (auto* frame = runningLayer<StoryScene>(); frame && frame->nextButton) {
            run().tap(whereShown(frame->nextButton->getPosition()));
        }
    }
    void leaveForTheMap() {
        if (popup()) {
            tap("bg/home");
        } else if (auto* frame = runningLayer<StoryScene>(); frame && frame->homeButton) {
            run().tap(whereShown(frame->homeButton->getPosition()));
        }
        waitForScene("GamePlaySceneSelection", 3.0);
        advance(0.5);
    }
    void freshInstall() {
        SettingsStore::shared().close();
        for (const auto& entry : fs::directory_iterator(dataDir())) fs::remove_all(entry.path());
    }
};

TEST_F(WholeStoryTest, FromLaunchThroughEveryChapterToThePartyPhotoAndBackToTheMainMenuTheSameTwice) {
    std::vector<std::string> logs[2];
    std::vector<int> missing;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE("run " + std::to_string(i + 1));
        freshInstall();
        missing = playTheStory();
        if (HasFatalFailure()) return;
        // Every chapter played reached its ending: a popup for all but the Mother's Day
        // bouquet (left by its next button) and the party (its photo).
        int popups = 0;
        for (int n = 1; n <= story::kChapters; ++n)
            popups += n != 7 && n != story::kChapters && screens::hasScreen(story::chapterScene(n));
        EXPECT_EQ(count("sound", "play congratulation.mp3 loop=0"), popups);
        const bool party = screens::hasScreen(story::chapterScene(story::kChapters));
        if (party) {
            EXPECT_EQ(count("scene", "GamePlaySceneSnapShot"), 1);
            EXPECT_EQ(sceneName(), "MainMenu");
        }
        expectNoMissingAssets();
        logs[i] = logLines();
    }
    EXPECT_GT(logs[0].size(), 1000u);
    EXPECT_EQ(logs[0].size(), logs[1].size());
    EXPECT_TRUE(logs[0] == logs[1]) << "the two runs differ";
    if (!missing.empty()) {
        std::string list;
        for (int n : missing) list += (list.empty() ? "" : ", ") + std::to_string(n);
        RecordProperty("missing_chapters", list);
        std::cout << "[ NOTE     ] chapters not in this build, skipped: " << list << "\n";
    }
}

// A pack whose chapter scene file is missing, cut short or holds no nodes: the chapter
// says so in the log and in the missing-asset records, shows its frame for a moment and
// goes back to the map. Never a crash.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/GameApplication.h"
#include "app/ScreenRegistry.h"
#include "app/StoryOrder.h"
#include "engine/backend/headless/HeadlessRunner.h"
#include "engine/assets/FileUtils.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/timeline/SceneFiles.h"
#include "story/StoryTable.h"
#include "tests/support/GameHarness.h"

namespace fs = std::filesystem;
using namespace eng;

namespace {

const char* const kStoryScenes[] = {
    "GamePlayScenceCookiesTaste",    "GamePlayScenceCookiesMaking",   "GamePlayScenceConstruction",
    "GamePlayScenceItemPurchasing",  "GamePlayScenePlanting",         "GamePlayScenceFlowerTreatment",
    "GamePlaySceneShopDecoration",   "GamePlayScenceMotherDay",       "GamePlayScenceCastleDecoration",
    "GamePlayScenceCompetition",     "GamePlayScenceEating",
};

enum class Damage { Removed, Truncated, NoNodes };

// A copy of the built pack made of links, but for one file, which is damaged.
class DamagedPack {
public:
    DamagedPack(const fs::path& where, const std::string& relative, Damage damage) : root_(where) {
        const fs::path pack = fs::path(PELORA_BINARY_DIR) / "pack";
        fs::create_directories(root_);  // the files at its top may come before any folder
        for (const auto& entry : fs::recursive_directory_iterator(pack)) {
            const fs::path rel = fs::relative(entry.path(), pack);
            if (entry.is_directory()) {
                fs::create_directories(root_ / rel);
            } else if (rel.generic_string() != relative) {
                fs::create_symlink(entry.path(), root_ / rel);
            } else if (damage != Damage::Removed) {
                std::ifstream in(entry.path());
                std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                std::ofstream out(root_ / rel);
                out << (damage == Damage::Truncated ? text.substr(0, text.size() / 2)
                                                    : R"({"format": 1, "nodes": []})");
            }
        }
        setenv("ENG_PACK_DIR", root_.c_str(), 1);
    }
    ~DamagedPack() {
        unsetenv("ENG_PACK_DIR");
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

private:
    fs::path root_;
};

bool logHas(const std::string& piece) {
    for (const auto& line : Log::lines())
        if (line.find(piece) != std::string::npos) return true;
    return false;
}

}  // namespace

class BrokenPackTest : public GameHarness {};

TEST_F(BrokenPackTest, AChapterWithoutItsSceneGoesBackToTheMap) {
    struct Case {
        Damage damage;
        const char* what;
    } const cases[] = {{Damage::Removed, "removed"}, {Damage::Truncated, "truncated"}, {Damage::NoNodes, "no nodes"}};
    for (const char* scene : kStoryScenes) {
        const StorySceneInfo* row = storyInfo(scene);
        ASSERT_NE(row, nullptr);
        for (const Case& c : cases) {
            startWith([] { return screens::createScene("GamePlaySceneSelection"); });  // registers the screens
            if (!screens::hasScreen(scene)) break;
            ASSERT_NE(row->sceneFile, nullptr) << scene << " names no scene file in the story table";
            SCOPED_TRACE(std::string(scene) + ", " + row->sceneFile + " " + c.what);
            DamagedPack pack(dataDir() / "pack", "scenes/" + SceneFiles::fileFor(row->sceneFile), c.damage);
            startWith([scene] { return screens::createScene(scene); });
            ASSERT_EQ(sceneName(), scene);
            EXPECT_TRUE(logHas(std::string("cannot be played: its scene file ") + row->sceneFile));
            bool recorded = false;
            for (const auto& e : MissingAssets::entries()) recorded |= e.name.find(row->sceneFile) != std::string::npos;
            EXPECT_TRUE(recorded) << "no missing-asset record names the file";
            run().tap(Vec2{480, 320});  // a touch on what is not there
            advance(2.0);
            EXPECT_EQ(sceneName(), "GamePlaySceneSelection");
            tap("bg_1/btn0");  // and the map still works
            advance(2.0);
            EXPECT_EQ(sceneName(), story::chapterScene(1));
        }
    }
}

// The game program in strict-assets mode names the damaged file and exits 3.
TEST_F(BrokenPackTest, TheStrictProgramListsTheBrokenSceneAndExitsThree) {
    const StorySceneInfo* row = storyInfo(story::chapterScene(1));
    ASSERT_NE(row, nullptr);
    DamagedPack pack(dataDir() / "pack", "scenes/" + SceneFiles::fileFor(row->sceneFile), Damage::Truncated);
    const fs::path script = dataDir() / "house0.txt";
    std::ofstream(script) << "wait 9.5\ntap @playBtn\nwait 1.5\ntap @bg_1/btn0\nwait 5\n";
    // As a new process would: nothing parsed yet, the pack found afresh.
    Engine::reset();
    GameApplication app;
    std::ostringstream out, err;
    int status = runProgram({"--headless", "--strict-assets", "--seconds", "20", "--script", script.string(),
                             "--data-dir", (dataDir() / "data").string()},
                            app, out, err);
    EXPECT_EQ(status, 3) << err.str();
    EXPECT_NE(err.str().find(std::string("missing file ") + row->sceneFile), std::string::npos) << err.str();
    EXPECT_NE(out.str().find("scene GamePlaySceneSelection"), out.str().rfind("scene GamePlaySceneSelection"))
        << "the map comes again after the broken chapter";
}

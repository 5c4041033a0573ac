// Leaving a chapter at the wrong moment: a home tap in the middle of any step, a button
// scaled away by the ending, a finale that was already on its way. Whatever the old scene
// still had scheduled must not play over the next one or switch scenes a second time.
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/ScreenRegistry.h"
#include "engine/backend/headless/Script.h"
#include "engine/scene/Sprite.h"
#include "story/GamePlayScenceItemPurchasing.h"
#include "story/StoryScene.h"
#include "tests/support/GameHarness.h"

using namespace eng;

namespace {

std::vector<ScriptCommand> chapterScript(const std::string& name) {
    const std::string path = std::string(PELORA_SOURCE_DIR) + "/tests/playthrough/scripts/" + name + ".txt";
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<ScriptCommand> commands;
    std::string error;
    EXPECT_TRUE(parseScript(text.str(), name, commands, error)) << error;
    return commands;
}

const char* const kScripts[] = {"chapter1", "chapter2", "chapter3", "chapter4", "chapter5",
                                "chapter6", "chapter7", "chapter8", "chapter9", "chapter10"};

}  // namespace

class LeavingTest : public GameHarness {
protected:
    // The sounds the map makes by itself in its first seconds, entered by a home button.
    std::set<std::string> mapSounds() {
        startWith([] { return screens::createScene("GamePlaySceneSelection"); });
        advance(3.0);
        auto sounds = events("sound");
        return {sounds.begin(), sounds.end()};
    }
};

// The chapter scripts played up to each of their taps, then home 0.15 s later, while that
// step's actions still run: from the tap on, only the button's own sounds and the map's
// are heard, and the map comes once and stays.
TEST_F(LeavingTest, HomeInTheMiddleOfAnyStepSilencesTheChapterForGood) {
    std::set<std::string> allowed = mapSounds();
    allowed.insert("stop-all");
    allowed.insert("play sounds/selection.mp3 loop=0");
    for (const char* name : kScripts) {
        const std::vector<ScriptCommand> script = chapterScript(name);
        for (size_t k = 0; k < script.size(); ++k) {
            if (script[k].kind != ScriptCommand::Kind::Tap) continue;
            launch();
            std::string error;
            ASSERT_TRUE(run().runCommands({script.begin(), script.begin() + k + 1}, error, name)) << error;
            auto* layer = runningLayer<StoryScene>();
            if (!layer) continue;  // a tap of the shell, before the chapter
            SCOPED_TRACE(std::string(name) + ", home 0.15 s after the tap of line " + std::to_string(script[k].line));
            advance(0.15);
            if (!runningLayer<StoryScene>()) continue;  // the chapter has already handed over
            const std::string chapter = sceneName();
            mark();
            // Where the button shows: a banner may squeeze the scene.
            run().tap(HeadlessRunner::centreOf(runningLayer<StoryScene>()->homeButton));
            advance(6.0);
            EXPECT_EQ(sceneName(), "GamePlaySceneSelection");
            EXPECT_EQ(eventsSinceMark("scene"), std::vector<std::string>{"GamePlaySceneSelection"});
            for (const std::string& sound : eventsSinceMark("sound"))
                EXPECT_TRUE(allowed.count(sound)) << chapter << " still played: " << sound;
        }
    }
}

// The same with the next button: the next chapter hears only its own sounds, and no
// stop-all of the old chapter cuts its entry voice.
TEST_F(LeavingTest, NextInTheMiddleOfAnyStepLeavesTheNextChapterItsOwnSounds) {
    for (const char* name : kScripts) {
        const std::vector<ScriptCommand> script = chapterScript(name);
        for (size_t k = 0; k < script.size(); ++k) {
            if (script[k].kind != ScriptCommand::Kind::Tap) continue;
            launch();
            std::string error;
            ASSERT_TRUE(run().runCommands({script.begin(), script.begin() + k + 1}, error, name)) << error;
            if (!runningLayer<StoryScene>()) continue;
            advance(0.15);
            auto* layer = runningLayer<StoryScene>();
            if (!layer || !layer->info().nextClass() || !screens::hasScreen(layer->info().nextClass())) continue;
            const std::string next = layer->info().nextClass();
            SCOPED_TRACE(std::string(name) + ", next 0.15 s after the tap of line " + std::to_string(script[k].line));
            const Vec2 button = HeadlessRunner::centreOf(layer->nextButton);
            mark();
            run().tap(button);
            const size_t tapSounds = eventsSinceMark("sound").size();
            advance(6.0);
            ASSERT_EQ(sceneName(), next);
            const auto sounds = eventsSinceMark("sound");
            for (size_t i = tapSounds; i < sounds.size(); ++i) {
                EXPECT_NE(sounds[i], "stop-all") << "the old chapter cut " << next << "'s sounds";
                EXPECT_EQ(sounds[i].find("congratulation"), std::string::npos) << sounds[i];
                EXPECT_EQ(sounds[i].find("success_"), std::string::npos) << sounds[i];
            }
        }
    }
}

// The seed shop's finale runs on its basket: a home tap in the last moment before the
// finale's own switch must win, and the planting scene must not follow the map.
TEST_F(LeavingTest, TheSeedShopsFinaleDoesNotFollowAHomeTap) {
    for (double before : {0.4, 0.2, 1.0 / 30}) {
        SCOPED_TRACE(before);
        startWith([] { return screens::createScene("GamePlayScenceItemPurchasing"); });
        auto* shop = runningLayer<GamePlayScenceItemPurchasing>();
        ASSERT_NE(shop, nullptr);
        advance(1.0);
        shop->finale();
        // 0.3 + 0.5 + 3.33 s, then the 1 s walk out and 0.5 s more before the switch.
        advance(0.3 + 0.5 + 3.33 + 1.0 + 0.5 - before);
        ASSERT_EQ(sceneName(), "GamePlayScenceItemPurchasing");
        mark();
        run().tap(shop->info().homeButton);
        advance(3.0);
        EXPECT_EQ(eventsSinceMark("scene"), std::vector<std::string>{"GamePlaySceneSelection"});
        EXPECT_EQ(sceneName(), "GamePlaySceneSelection");
    }
}

// The ending scales home and next to 0: a tap on their exact centres during the card
// must not leave the chapter.
TEST_F(LeavingTest, ButtonsScaledAwayByTheEndingDoNotAnswer) {
    for (const char* scene : {"GamePlayScenceCookiesTaste", "GamePlayScenceConstruction"}) {
        SCOPED_TRACE(scene);
        startWith([scene] { return screens::createScene(scene); });
        auto* layer = runningLayer<StoryScene>();
        ASSERT_NE(layer, nullptr);
        advance(1.0);
        layer->levelComplete();
        advance(0.1);
        ASSERT_EQ(layer->homeButton->getScale(), 0.f);
        mark();
        run().tap(layer->info().homeButton);
        run().tap(layer->info().nextButton);
        advance(1.0);
        EXPECT_EQ(sceneName(), scene);
        EXPECT_TRUE(eventsSinceMark("scene").empty());
    }
}

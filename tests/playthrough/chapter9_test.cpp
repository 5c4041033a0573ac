// Chapter 9 played by a scripted child, with every asset found: the newspaper, two
// flowers built petal by petal, both judges, and the level-up popup.
#include <functional>
#include <string>

#include "engine/director/Director.h"
#include "engine/scene/Scene.h"
#include "story/GamePlayScenceCastleDecoration.h"
#include "story/GamePlayScenceCompetition.h"
#include "tests/support/GameHarness.h"

using namespace eng;

class Chapter9Test : public GameHarness {
protected:
    // The petal's box is in its panel's space, which is the screen's once the panel has grown.
    Vec2 petal(const char* panel, int i) {
        Node* n = find(std::string(panel) + "/pattle" + std::to_string(i));
        EXPECT_NE(n, nullptr);
        return n ? n->getBoundingBox().center() : Vec2{};
    }

    // The whole chapter, from the moment the competition is the running scene.
    void playTheContest() {
        GamePlayScenceCompetition* chapter = runningLayer<GamePlayScenceCompetition>();
        ASSERT_NE(chapter, nullptr);
        EXPECT_EQ(count("sound", "play contest-scene/speaking/start.mp3 loop=0"), 1);

        waitFor([&] { return chapter->isNewsButtonActive(); }, 2.0, "the news button");
        double news = now();
        run().tap(centre("btn"));
        EXPECT_FALSE(chapter->isNewsButtonActive());
        waitFor([&] { return chapter->firstFlower().isReady(0); }, 12.0, "the first petal");
        EXPECT_NEAR(now() - news, 11.1, 3.0 / 30);

        for (int i = 0; i < 6; ++i) {
            SCOPED_TRACE(i);
            waitFor([&] { return chapter->firstFlower().isReady(i); }, 2.0, "the petal");
            if (i < 5) run().tap(petal("flower1Making", i + 1));  // out of turn: nothing
            run().tap(petal("flower1Making", i));
            EXPECT_FALSE(chapter->firstFlower().isReady(i));
        }
        for (int i = 0; i < 10; ++i) {
            SCOPED_TRACE(i);
            waitFor([&] { return chapter->secondFlower().isReady(i); }, 3.0, "the petal");
            run().tap(petal("flower2Making", i));
        }
        waitFor([&] { return chapter->isJudgeActive(0); }, 2.0, "the first judge");
        EXPECT_TRUE(find("b2")->isVisible());
        run().tap(centre("j2"));  // the second judge waits for the first
        EXPECT_FALSE(chapter->isJudgeActive(1));
        run().tap(centre("j1"));
        waitFor([&] { return chapter->isJudgeActive(1); }, 1.0, "the second judge");
        double judged = now();
        run().tap(centre("j2"));
        advance(12.0);
        double shown = timeOf("sound", "play congratulation.mp3 loop=0", judged);
        ASSERT_GT(shown, 0);
        // 0.5 s rotation, 7 s delay, 2.5 s line-up; a few frames of callbacks between.
        EXPECT_GE(shown - judged, 10.0 - 1e-3);
        EXPECT_LE(shown - judged, 10.0 + 6.0 / 30);
        EXPECT_EQ(count("sound", "play winner.mp3 loop=0"), 1);
        expectNoMissingAssets();
    }
};

TEST_F(Chapter9Test, AChildBuildsTwoFlowersWinsTheContestAndReachesTheLevelUpPopup) {
    startWith([] { return GamePlayScenceCompetition::createScene(); });
    playTheContest();
}

// The other two ways in: chapter 8's next button, and its level-up popup's next.
TEST_F(Chapter9Test, TheContestPlaysTheSameEnteredFromTheCastle) {
    for (bool byPopup : {false, true}) {
        SCOPED_TRACE(byPopup ? "the popup's next" : "the frame's next");
        startWith([] { return GamePlayScenceCastleDecoration::createScene(); });
        auto* castle = runningLayer<GamePlayScenceCastleDecoration>();
        ASSERT_NE(castle, nullptr);
        advance(1.0);
        if (byPopup) {
            castle->levelComplete();
            advance(5.5);
            tap("bg/next");
        } else {
            run().tap(castle->info().nextButton);
        }
        advance(0.5);
        ASSERT_EQ(sceneName(), "GamePlayScenceCompetition");
        playTheContest();
    }
}

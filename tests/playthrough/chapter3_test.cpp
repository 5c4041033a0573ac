// Chapter 3 played by a scripted child, with every asset found: the contract signed,
// four tiles laid (trowel first each time), three wall parts put in place, and the
// level-up popup.
#include <functional>
#include <string>

#include "engine/director/Director.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Scene.h"
#include "story/GamePlayScenceConstruction.h"
#include "tests/support/GameHarness.h"

using namespace eng;

class Chapter3Test : public GameHarness {
protected:
    void enter() {
        startWith([] { return GamePlayScenceConstruction::createScene(); });
        chapter = runningLayer<GamePlayScenceConstruction>();
        ASSERT_NE(chapter, nullptr);
        entered = now();
    }
    GamePlayScenceConstruction* chapter = nullptr;
    double entered = 0;
};

TEST_F(Chapter3Test, AChildSignsLaysTheTilesBuildsTheWallsAndReachesTheLevelUpPopup) {
    enter();
    EXPECT_EQ(count("sound", "play construction/speaking/start.mp3 loop=0"), 1);
    // Before the pen pulses, touching it only restarts the sparkle.
    advance(5.0);
    Vec2 pen = centre("signature/pen");
    run().touchDown(pen);
    EXPECT_TRUE(chapter->touchSparkle->isActive());
    run().touchUp(pen);
    EXPECT_FALSE(chapter->isSignReady());
    waitFor([&] { return chapter->isSignReady(); }, 7.0, "the pen");
    EXPECT_NEAR(now() - entered, 10.63, 2.0 / 30);

    run().tap(centre("signature/pen"));
    EXPECT_FALSE(chapter->isSignReady());
    double signing = timeOf("sound", "play construction/Pencil Sounds.mp3 loop=1", entered);
    ASSERT_GT(signing, 0);
    waitFor([&] { return chapter->isToolReady(); }, 18.0, "the trowel");
    // The pencil scratches for exactly 9.6 s and stops with every other effect.
    EXPECT_NEAR(timeOf("sound", "stop-all", signing) - signing, 9.6, 1.0 / 30 + 1e-3);

    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(chapter->getTileIndex(), k);
        // The tile cannot be laid before the trowel has spread the mortar.
        run().tap(centre("constructionBg/construction/t" + std::to_string(k)));
        EXPECT_FALSE(chapter->isTileReady(k));
        run().tap(centre("toolMoveMent/tool"));
        EXPECT_FALSE(chapter->isToolReady());
        run().tap(centre("toolMoveMent/tool"));  // a second touch does nothing
        waitFor([&] { return chapter->isTileReady(k); }, 4.0, "the mortar");
        EXPECT_FALSE(chapter->isToolReady());
        run().tap(centre("constructionBg/construction/t" + std::to_string(k)));
        EXPECT_FALSE(chapter->isTileReady(k));
        if (k < 3) waitFor([&] { return chapter->isToolReady(); }, 3.0, "the next tile");
    }
    waitFor([&] { return chapter->isWallReady(); }, 4.0, "the wall");
    EXPECT_FALSE(chapter->isToolReady());  // no fifth tile

    run().tap(centre("upperChunk/wallUpperPortion"));
    waitFor([&] { return chapter->isRightReady(); }, 8.0, "the right part");
    run().tap(centre("rightChunk/rightChunk"));
    waitFor([&] { return chapter->isLeftReady(); }, 4.0, "the left part");
    double placed = now();
    run().tap(centre("leftChunk/rightChunk"));
    EXPECT_FALSE(chapter->isLeftReady());
    advance(4.0);
    double shown = timeOf("sound", "play congratulation.mp3 loop=0", placed);
    ASSERT_GT(shown, 0);
    // 2.83 s of delays, showLevel on the next frame, its first sound one frame later.
    EXPECT_GE(shown - placed, 2.83);
    EXPECT_LE(shown - placed, 2.83 + 3.0 / 30 + 1e-3);
    expectNoMissingAssets();
}

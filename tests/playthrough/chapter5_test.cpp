// Chapter 5 played by a scripted child, with every asset found: the flowers sprayed,
// watered and trimmed three times each, then the card and the level-up popup.
#include <functional>
#include <string>

#include "engine/director/Director.h"
#include "engine/scene/Scene.h"
#include "story/GamePlayScenceFlowerTreatment.h"
#include "tests/support/GameHarness.h"

using namespace eng;

// Plays chapter 5 from its own scene through to the level-up sound. The test polls the chapter's
// ready flags for the spray, the water and the cut in turn, taps the matching tool once a flag is
// up, and expects the tap to lower it. The clock is read on entry and before each cut, to time the
// introduction and the ending.
class Chapter5Test : public GameHarness {
protected:
};

TEST_F(Chapter5Test, AChildSpraysWatersAndTrimsTheFlowersAndReachesTheLevelUpPopup) {
    startWith([] { return GamePlayScenceFlowerTreatment::createScene(); });
    GamePlayScenceFlowerTreatment* chapter = runningLayer<GamePlayScenceFlowerTreatment>();
    ASSERT_NE(chapter, nullptr);
    double entered = now();
    EXPECT_FALSE(find("trowelWorking/trowel")->isVisible());

    advance(8.0);
    run().tap(centre("growingPlants/sparyBottle"));  // during the introduction: nothing
    EXPECT_FALSE(chapter->isSprayReady(1));
    waitFor([&] { return chapter->isSprayReady(0); }, 9.0, "the spray bottle");
    EXPECT_NEAR(now() - entered, 15.26, 2.0 / 30);

    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        // On the first pass flag 0 is already up from the wait above; later passes wait for the
        // next round.
        waitFor([&] { return chapter->isSprayReady(k); }, 5.0, "the spray");
        run().tap(centre("trowelWorking/shower"));  // not the current tool
        run().tap(centre("growingPlants/sparyBottle"));
        EXPECT_FALSE(chapter->isSprayReady(k));
        run().tap(centre("growingPlants/sparyBottle"));  // its flag is already down
    }
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        waitFor([&] { return chapter->isWaterReady(k); }, 6.0, "the watering can");
        run().tap(centre("trowelWorking/shower"));
        EXPECT_FALSE(chapter->isWaterReady(k));
    }
    double lastCut = 0;
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        waitFor([&] { return chapter->isCutReady(k); }, 5.0, "the scissors");
        // Overwritten on each pass, so after the loop it holds the moment just before the third
        // cut.
        lastCut = now();
        run().tap(centre("growingPlants/scissor1"));
        EXPECT_FALSE(chapter->isCutReady(k));
    }
    advance(9.0);
    double shown = timeOf("sound", "play congratulation.mp3 loop=0", lastCut);
    ASSERT_GT(shown, 0);
    // The sound must come 7.56 s to about 7.66 s after the last cut, three frames of slack at 30 a
    // second, well inside the 9 s advanced above.
    EXPECT_GE(shown - lastCut, 2.66 + 4.9 - 1e-3);
    EXPECT_LE(shown - lastCut, 2.66 + 4.9 + 3.0 / 30 + 1e-3);
    expectNoMissingAssets();
}

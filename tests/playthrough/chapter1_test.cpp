// Chapter 1 played by a scripted child, with every asset found: the wish bubbles, six
// cookies dragged to Pelora's mouth in a muddled order, one dropped on the way and
// picked again, then the card and the level-up popup.
#include <string>

#include "engine/director/Director.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "screens/GamePlaySceneSelection.h"
#include "story/GamePlayScenceCookiesTaste.h"
#include "tests/support/GameHarness.h"

using namespace eng;

namespace {
constexpr Vec2 kMouth{760.6f, 420.8f};  // the middle of the mouth rectangle
}

class Chapter1Test : public GameHarness {
protected:
    // From the selection map through house 0 into the chapter.
    void enterChapter() {
        startWith([] { return GamePlaySceneSelection::createScene(); });
        advance(0.5);
        tap("bg_1/btn0");
        advance(2.0);  // 1.5 s, then the 0.4 s fade
        ASSERT_EQ(sceneName(), "GamePlayScenceCookiesTaste");
        entered = timeOf("scene", "GamePlayScenceCookiesTaste");
        chapter = runningLayer<GamePlayScenceCookiesTaste>();
        ASSERT_NE(chapter, nullptr);
    }
    Vec2 plateCookieCentre(int i) { return HeadlessRunner::centreOf(find("plate/plate/cookie" + std::to_string(i))); }
    // Drags cookie i to the mouth.
    void feed(int i) {
        run().drag(plateCookieCentre(i), kMouth, 0.5);
    }
    void waitUntilIntroIsOver() {
        double left = entered + 16.4 - now();
        if (left > 0) advance(left);
    }

    double entered = 0;
    GamePlayScenceCookiesTaste* chapter = nullptr;
};

TEST_F(Chapter1Test, AChildFeedsPeloraSixCookiesAndReachesTheLevelUpPopup) {
    enterChapter();
    EXPECT_EQ(count("sound", "play buisness-plan/speaking/start.mp3 loop=0"), 1);

    // Before Intro 3 the plate gives nothing; the sparkle answers the touch.
    advance(5.0);
    Vec2 early = plateCookieCentre(2);
    run().touchDown(early);
    EXPECT_FALSE(chapter->isDraggingCookie());
    EXPECT_TRUE(chapter->touchSparkle->isActive());
    EXPECT_NEAR(chapter->touchSparkle->getPositionX(), early.x, 1e-3);
    EXPECT_NEAR(chapter->touchSparkle->getPositionY(), early.y, 1e-3);
    run().touchUp(early);

    waitUntilIntroIsOver();
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(chapter->isCookieReady(i)) << i;
    EXPECT_EQ(count("sound", "play popups2/eating-ccokies/earn.mp3 loop=0"), 1);

    // A cookie dropped away from the mouth flies home in 0.5 s, blocking the others.
    run().drag(plateCookieCentre(4), Vec2{500, 300}, 0.3);
    EXPECT_TRUE(chapter->isDraggingCookie());
    EXPECT_FALSE(chapter->isCookieReady(4));
    run().drag(plateCookieCentre(1), kMouth, 0.2);  // blocked while cookie 4 flies
    EXPECT_FALSE(chapter->isCookieEaten(1));
    advance(0.6);
    EXPECT_FALSE(chapter->isDraggingCookie());
    EXPECT_TRUE(chapter->isCookieReady(4));
    EXPECT_TRUE(chapter->plateCookie(4)->isVisible());
    EXPECT_FALSE(chapter->bigCookie(4)->isVisible());

    int order[] = {4, 1, 5, 0, 3, 2};
    double lastReached = 0;
    for (int i : order) {
        SCOPED_TRACE(i);
        double before = now();
        feed(i);
        EXPECT_FALSE(chapter->isCookieReady(i));
        EXPECT_TRUE(chapter->isDraggingCookie());
        // The cookie is eaten on the move that first touches the mouth, before the drag ends.
        double eating = timeOf("sound", "play buisness-plan/eating-sound.mp3 loop=1", before);
        ASSERT_GT(eating, 0);
        advance(0.7);
        EXPECT_TRUE(chapter->isCookieEaten(i));
        EXPECT_FALSE(chapter->isDraggingCookie());
        // The eating sound loops until the cookie reaches the mouth 0.6 s later, then
        // stops with all effects.
        double stopped = timeOf("sound", "stop-all", eating);
        EXPECT_NEAR(stopped - eating, 0.6, 1.0 / 30 + 1e-3);
        lastReached = stopped;
    }
    // The card plays, then the popup: 3.26 s after the last cookie reached the mouth. The
    // ending starts one frame after that (a sequence of one callback), showLevel runs in
    // the frame the card closes and its first sound one frame later.
    advance(4.0);
    double shown = timeOf("sound", "play congratulation.mp3 loop=0", lastReached);
    ASSERT_GT(shown, 0);
    EXPECT_GE(shown - lastReached, 3.26);
    EXPECT_LE(shown - lastReached, 3.26 + 3.0 / 30 + 1e-3);
    EXPECT_EQ(chapter->homeButton->getScale(), 0.f);
    expectNoMissingAssets();
}

TEST_F(Chapter1Test, LiftingTheFingerAfterTheMouthChangesNothing) {
    enterChapter();
    waitUntilIntroIsOver();
    run().touchDown(plateCookieCentre(0));
    ASSERT_TRUE(chapter->isDraggingCookie());
    run().touchMove(kMouth);
    EXPECT_FALSE(chapter->isCookieReady(0));
    run().touchUp(kMouth);  // not a return: the cookie is already on its way in
    advance(0.7);
    EXPECT_TRUE(chapter->isCookieEaten(0));
    EXPECT_FALSE(chapter->isCookieReady(0));
    expectNoMissingAssets();
}

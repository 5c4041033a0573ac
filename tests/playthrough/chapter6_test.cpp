// Chapter 6 played by a scripted child, with every asset found: the four walls rubbed with
// the brush, the vase and two flowers petal by petal, the picture coloured with two pens,
// the sofa's four parts, the customer's visit, the bouquet's three items, the card and the
// level-up popup. The chapter is entered from the map, from chapter 5's next button and
// from chapter 5's level-up popup; the storyboard script plays it from launch.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/scene/Node.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Sprite.h"
#include "story/GamePlayScenceFlowerTreatment.h"
#include "story/GamePlaySceneShopDecoration.h"
#include "tests/support/GameHarness.h"

using namespace eng;

namespace {

using Chapter = GamePlaySceneShopDecoration;
const std::string kRubbing = "play shop-decoration-scene/Pencil Sounds.mp3 loop=1";
constexpr Vec2 kBrushRest{524.77f, 187.39f};
constexpr Vec2 kPenRest{217.63f, 287.85f};
constexpr Vec2 kWallArrows[4] = {{59.55f, 333.45f}, {889.19f, 377.12f}, {396.96f, 432.69f}, {408.87f, 127.04f}};
// The arrow bobs where it is put; parked, it is outside the screen.
bool parked(Vec2 arrow) { return arrow.x > 960 && arrow.y > 640; }
constexpr Vec2 kOnSketch{520, 460};
// A finger on wall k: just under the tip of its arrow.
Vec2 onWall(int k) { return kWallArrows[k] - Vec2{0, 65}; }

int occurrences(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

}  // namespace

class Chapter6Test : public GameHarness {
protected:
    Chapter* enterFromMap() {
        launch();
        advance(9.5);
        tap("playBtn");
        advance(1.5);
        tap("bg_1/btn5");
        advance(2.0);
        EXPECT_EQ(sceneName(), "GamePlaySceneShopDecoration");
        return runningLayer<Chapter>();
    }
    Chapter* enterDirectly() {
        startWith([] { return Chapter::createScene(); });
        return runningLayer<Chapter>();
    }

    // Picks the tool up at its centre, rubs it to and fro around `at` (one move a frame)
    // until `done` answers or `limit` moves were made, and lifts the finger. Answers the
    // number of moves.
    int rub(const std::string& tool, Vec2 at, const std::function<bool()>& done, int limit = 400) {
        run().touchDown(centre(tool));
        // Picking a tool up takes the touch without a sparkle.
        if (auto* c = runningLayer<Chapter>()) EXPECT_FALSE(c->touchSparkle->isActive()) << tool;
        int moves = 0;
        while (!done() && moves < limit) {
            run().step();
            run().touchMove(at + Vec2{moves % 2 ? 10.f : -10.f, moves % 3 ? 4.f : -4.f});
            ++moves;
        }
        run().touchUp(at);
        return moves;
    }
    // A panel's part is tested in the panel's space, the scene's once it has grown; on
    // the screen that is where the part shows (a banner may squeeze the scene).
    Vec2 part(const std::string& path) {
        Node* n = find(path);
        EXPECT_NE(n, nullptr) << path;
        return n ? n->getParent()->convertToWorldSpace(n->getBoundingBox().center()) : Vec2{};
    }

    void paintTheWalls(Chapter* c);
    void colourThePicture(Chapter* c);
    // From the vase to the level-up popup.
    void furnish(Chapter* c);
};

void Chapter6Test::paintTheWalls(Chapter* c) {
    Node* brush = find("paintingBrush/brush");
    ASSERT_NE(brush, nullptr);
    for (int k = 0; k < Chapter::kWalls; ++k) {
        SCOPED_TRACE("wall " + std::to_string(k));
        waitFor([&] { return c->isWallReady(k); }, 2.0, "the wall");
        EXPECT_EQ(brush->getPosition(), kBrushRest);
        Node* wall = find("constructionBg/wall" + std::to_string(k));
        ASSERT_NE(wall, nullptr);
        const int start = wall->getOpacity();
        ASSERT_LE(start, 150);
        mark();
        bool turned = false;
        // Every move lands on the wall, so the wall takes one move per opacity step.
        int moves = rub("paintingBrush/brush", onWall(k), [&] {
            turned = turned || brush->getRotation() == 180.f;
            return !c->isWallReady(k);
        });
        EXPECT_EQ(moves, 151 - start);
        EXPECT_EQ(wall->getOpacity(), 255);
        EXPECT_EQ(turned, k == 1) << "the brush turns round on the right-hand wall only";
        EXPECT_EQ(brush->getRotation(), 0.f) << "upright again once the wall is done";
        EXPECT_TRUE(parked(c->arrowHint->getPosition()));
        std::vector<std::string> sounds = eventsSinceMark("sound");
        EXPECT_EQ(occurrences(sounds, kRubbing), 1);
        ASSERT_FALSE(sounds.empty());
        EXPECT_EQ(sounds.back(), "stop-all");
        EXPECT_FALSE(c->isRubSoundOn());
    }
}

void Chapter6Test::colourThePicture(Chapter* c) {
    Node* sketch = find("painting/sketch");
    ASSERT_NE(sketch, nullptr);
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE("pen " + std::to_string(k));
        waitFor([&] { return c->isPenReady(k); }, 3.0, "the pen");
        EXPECT_FALSE(c->isPenReady(1 - k));
        Node* pen = find("painting/pen" + std::to_string(k));
        Node* colour = find("painting/colored" + std::to_string(k));
        EXPECT_EQ(pen->getPosition(), kPenRest);
        const int start = colour->getOpacity(), sketchStart = sketch->getOpacity();
        int moves = rub("painting/pen" + std::to_string(k), kOnSketch, [&] {
            // Pen 0 leaves the pencil lines as they are; pen 1 fades them step by step.
            if (c->isPenReady(k)) {
                int stepped = colour->getOpacity() - start;
                EXPECT_EQ(sketch->getOpacity(), k == 0 ? sketchStart : std::max(0, sketchStart - stepped));
            }
            return !c->isPenReady(k);
        });
        EXPECT_EQ(moves, 151 - start);
        EXPECT_EQ(colour->getOpacity(), 255);
        EXPECT_EQ(sketch->getOpacity(), k == 0 ? sketchStart : 0);
        EXPECT_FALSE(c->isRubSoundOn());
    }
}

void Chapter6Test::furnish(Chapter* c) {
    waitFor([&] { return c->isVaseReady(); }, 3.0, "the vase");
    EXPECT_EQ(find("almirah")->getScaleX(), 1.f);
    run().tap(centre("almirah/vase"));
    EXPECT_FALSE(c->isVaseReady());
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE("petal " + std::to_string(i));
        waitFor([&] { return c->firstFlower().isReady(i); }, 3.0, "the petal");
        run().tap(part("flower1Making/pattle" + std::to_string(i)));
        EXPECT_FALSE(c->firstFlower().isReady(i));
    }
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE("petal " + std::to_string(i));
        waitFor([&] { return c->secondFlower().isReady(i); }, 3.0, "the petal");
        run().tap(part("flower2Making/pattle" + std::to_string(i)));
    }
    colourThePicture(c);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE("sofa part " + std::to_string(i));
        waitFor([&] { return c->sofaParts().isReady(i); }, 4.0, "the sofa part");
        run().tap(part("sofaMaking/part" + std::to_string(i)));
        EXPECT_FALSE(c->sofaParts().isReady(i));
    }
    // Picture on the wall, sofa in the room, the customer asks; then the bouquet panel.
    advance(2.0);
    Node* picture = find("painting");
    EXPECT_FLOAT_EQ(picture->getScaleX(), 0.4f);
    EXPECT_EQ(picture->getPosition(), (Vec2{53.05f, 245.05f}));
    EXPECT_TRUE(find("sofa")->isVisible());
    for (int f = 1; f <= 3; ++f) EXPECT_TRUE(find("almirah/vase/f" + std::to_string(f))->isVisible()) << f;
    double lastPart = now();
    waitFor([&] { return c->bouquetItems().isReady(0); }, 14.0, "the first bouquet item");
    double asked = timeOf("sound", "play popups2/mother's day/customer-popups (1).mp3 loop=0", lastPart - 2.0);
    ASSERT_GT(asked, 0);
    double lastItem = 0;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("item " + std::to_string(i));
        waitFor([&] { return c->bouquetItems().isReady(i); }, 3.0, "the item");
        lastItem = now();
        run().tap(part("boketMaking/item" + std::to_string(i)));
        EXPECT_FALSE(c->bouquetItems().isReady(i));
    }
    advance(7.0);
    double shown = timeOf("sound", "play congratulation.mp3 loop=0", lastItem);
    ASSERT_GT(shown, 0);
    // 0.6 s to the ending, then the card's 4.9 s; callbacks that start sequences add frames.
    EXPECT_GE(shown - lastItem, 0.6 + 4.9 - 1e-3);
    EXPECT_LE(shown - lastItem, 0.6 + 4.9 + 4.0 / 30 + 1e-3);
    EXPECT_EQ(c->homeButton->getScaleX(), 0.f);
    EXPECT_EQ(c->nextButton->getScaleX(), 0.f);
}

TEST_F(Chapter6Test, FromTheMapAChildDecoratesTheShopAndReachesTheLevelUpPopup) {
    Chapter* chapter = enterFromMap();
    ASSERT_NE(chapter, nullptr);
    EXPECT_EQ(count("sound", "play shop-decoration-scene/speaking/start.mp3 loop=0"), 1);
    paintTheWalls(chapter);
    furnish(chapter);
    expectNoMissingAssets();
}

TEST_F(Chapter6Test, ChapterFivesNextButtonLeadsHereAndTheChapterPlaysThrough) {
    startWith([] { return GamePlayScenceFlowerTreatment::createScene(); });
    advance(1.0);
    run().tap(Vec2{210, 580});
    advance(1.0);
    ASSERT_EQ(sceneName(), "GamePlaySceneShopDecoration");
    Chapter* chapter = runningLayer<Chapter>();
    ASSERT_NE(chapter, nullptr);
    paintTheWalls(chapter);
    furnish(chapter);
    expectNoMissingAssets();
}

TEST_F(Chapter6Test, ChapterFivesLevelUpNextLeadsHereAndTheChapterPlaysThrough) {
    startWith([] { return GamePlayScenceFlowerTreatment::createScene(); });
    auto* five = runningLayer<GamePlayScenceFlowerTreatment>();
    ASSERT_NE(five, nullptr);
    advance(1.0);
    five->levelComplete();
    advance(5.5);  // the card, then the popup's entry
    tap("bg/next");
    advance(1.5);
    ASSERT_EQ(sceneName(), "GamePlaySceneShopDecoration");
    Chapter* chapter = runningLayer<Chapter>();
    ASSERT_NE(chapter, nullptr);
    paintTheWalls(chapter);
    furnish(chapter);
    expectNoMissingAssets();
}

TEST_F(Chapter6Test, LiftingEarlyKeepsTheWallAndItsPaintAndTheSlidingBrushCannotBeCaught) {
    Chapter* c = enterDirectly();
    ASSERT_NE(c, nullptr);
    double entered = now();
    run().touchDown(kBrushRest);  // before it blinks the brush is not to be picked
    EXPECT_FALSE(c->isBrushDragging());
    run().touchUp(kBrushRest);
    waitFor([&] { return c->isWallReady(0); }, 2.0, "the brush");
    EXPECT_NEAR(now() - entered, 1.1, 2.0 / 30);
    Node* brush = find("paintingBrush/brush");
    Node* wall = find("constructionBg/wall0");
    const int start = wall->getOpacity();

    // Picking the brush takes the touch without a sparkle.
    run().touchDown(kBrushRest);
    EXPECT_TRUE(c->isBrushDragging());
    EXPECT_FALSE(c->touchSparkle->isActive());
    // Away from the wall the arrow points at it; over the wall it is parked.
    run().touchMove({300, 300});
    EXPECT_EQ(brush->getPosition(), (Vec2{300, 300}));
    EXPECT_EQ(c->arrowHint->getPosition(), kWallArrows[0]);
    EXPECT_FALSE(c->isRubSoundOn());
    for (int i = 0; i < 20; ++i) run().touchMove(onWall(0) + Vec2{float(i % 2), 0});
    EXPECT_TRUE(parked(c->arrowHint->getPosition()));
    EXPECT_TRUE(c->isRubSoundOn());
    EXPECT_EQ(wall->getOpacity(), start + 20);
    mark();
    run().touchUp(onWall(0));
    EXPECT_EQ(eventsSinceMark("sound"), std::vector<std::string>{"stop-all"});

    // Sliding home: a new touch elsewhere takes nothing (a sparkle) and its moves do not
    // drag the brush; a touch on the brush itself does not pick it up either.
    advance(0.2);
    run().touchDown({700, 450});
    EXPECT_TRUE(c->touchSparkle->isActive());
    run().touchMove(onWall(0));
    run().touchMove(onWall(0) + Vec2{5, 0});
    EXPECT_NE(brush->getPosition(), (onWall(0) + Vec2{5, 0}));
    run().touchUp(onWall(0));
    Vec2 sliding = brush->getPosition();
    run().touchDown(sliding);
    EXPECT_FALSE(c->isBrushDragging());
    run().touchMove(onWall(0));
    run().touchUp(onWall(0));
    EXPECT_EQ(wall->getOpacity(), start + 20);
    advance(0.4);
    EXPECT_EQ(brush->getPosition(), kBrushRest);
    // The same wall is still the one to paint; between drags the arrow stays parked.
    EXPECT_TRUE(c->isWallReady(0));
    EXPECT_EQ(c->getWallIndex(), 0);
    EXPECT_TRUE(parked(c->arrowHint->getPosition()));
    run().touchDown(kBrushRest);
    EXPECT_TRUE(c->isBrushDragging());
    run().touchCancel(kBrushRest);  // a cancelled touch lets go just as a lift does
    EXPECT_FALSE(c->isBrushDragging());
    advance(0.6);
    EXPECT_EQ(brush->getPosition(), kBrushRest);
    expectNoMissingAssets();
}

TEST_F(Chapter6Test, OnTheRightHandWallTheBrushTurnsAndComesHomeUprightWhenLetGo) {
    Chapter* c = enterDirectly();
    ASSERT_NE(c, nullptr);
    waitFor([&] { return c->isWallReady(0); }, 2.0, "the brush");
    rub("paintingBrush/brush", onWall(0), [&] { return !c->isWallReady(0); });
    waitFor([&] { return c->isWallReady(1); }, 2.0, "the right-hand wall");
    Node* brush = find("paintingBrush/brush");
    run().touchDown(kBrushRest);
    run().touchMove(onWall(1));
    EXPECT_EQ(brush->getRotation(), 180.f);
    run().touchMove({600, 300});  // off the wall it stays turned while held
    EXPECT_EQ(brush->getRotation(), 180.f);
    run().touchUp({600, 300});
    advance(0.6);
    EXPECT_EQ(brush->getPosition(), kBrushRest);
    EXPECT_EQ(brush->getRotation(), 0.f);
    EXPECT_TRUE(c->isWallReady(1));
}

TEST_F(Chapter6Test, TheStoryboardScriptPlaysTheChapterFromLaunchToItsLevelUpPopup) {
    launch();
    std::string error;
    ASSERT_TRUE(run().runScriptFile(std::string(PELORA_SOURCE_DIR) + "/tests/playthrough/scripts/chapter6.txt", error))
        << error;
    EXPECT_EQ(count("scene", "GamePlaySceneShopDecoration"), 1);
    EXPECT_EQ(count("sound", "play congratulation.mp3 loop=0"), 1);
    expectNoMissingAssets();
}

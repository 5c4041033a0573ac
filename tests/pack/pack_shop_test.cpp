// The baked scene files of chapter 6 (the shop decoration), loaded the way the game loads
// them: every node and animation the game asks for is there, each timeline finds its nodes
// on the node the game runs it on and reaches the frames the game holds it at; chapter 3's
// shop, held at those frames, makes the room's walls and floor; every wall lies under its
// arrow, every thing the child picks or taps is drawn where the game tests it, clear of the
// home, next and sound buttons; the picture lands on the back wall.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "engine/assets/FileUtils.h"
#include "engine/core/Log.h"
#include "engine/director/Director.h"
#include "engine/scene/Node.h"
#include "engine/timeline/SceneFiles.h"
#include "engine/timeline/Timeline.h"
#include "pack_test_support.h"

using namespace eng;
using namespace pack;

namespace {

// Puts the decoration scene into the poses the game gives it and measures where things are drawn.
// Each test gets a freshly loaded scene with its root at the origin, so boxes in the tree can be
// compared with the screen points kept as constants. The construction timelines must stand at
// their held frames before the room is measured, and panels stored at scale 0 must be grown to 1
// before their parts are. Attaching, playing and posing are followed in several places by a look
// at the log, where a track without its node shows up.
const char* const kScene = "construction/Construction_0.csb";




// Handed to the shared button checks by the two wrappers in the fixture, so the tests themselves
// pass only a box.
const char* const kStory = "GamePlaySceneShopDecoration";
// The index is the wall's number; wall 3 is the floor. The points are the arrows' centres, not
// places on the walls that get touched.
const Vec2 kWallArrows[4] = {{59.55f, 333.45f}, {889.19f, 377.12f}, {396.96f, 432.69f}, {408.87f, 127.04f}};
// Subtracted from y, which grows upward: 50 to the tip and 15 more. For wall 0 the finger is at
// 333.45 - 65 = 268.45, for the floor at 127.04 - 65 = 62.04.
const float kBelowArrow = 65.f;  // the arrow is 100 high: its tip is 50 below its centre, a finger just under it
const Vec2 kBrushRest{524.77f, 187.39f};
// Both pens rest at this same point, so only one of them may be there at a time.
const Vec2 kPenRest{217.63f, 287.85f};

// The construction timelines and the frames at which the game holds them.
struct Held {
    const char* path;
    const char* file;
    int frame;
};
// The last row's node lies inside the node of the first row, so it moves with whatever pose frame
// 480 gives its parent.
const Held kHeld[] = {
    {"constructionBg/construction", "shopMaking/pastingTiles_1.csb", 480},
    {"constructionBg/upperChunk", "shopMaking/workstuff/upperChunkANim.csb", 140},
    {"constructionBg/rightChunk", "shopMaking/workstuff/rightChunkAnim.csb", 180},
    {"constructionBg/leftChunk", "shopMaking/workstuff/leftChunkAnim.csb", 110},
    {"constructionBg/construction/toolMoveMent", "shopMaking/toolMoveMent.csb", 0},
};

// Builds a list of names parted by spaces. With "item", 3 and "MovesIn Blinks Placed" it gives
// item0MovesIn item0Blinks item0Placed item1MovesIn and so on, nine names; without suffixes it
// gives item0 item1 item2.
std::string numbered(const char* what, int n, const char* suffixes = "") {
    std::string all;
    for (int i = 0; i < n; ++i) {
        // A new stream for each number, since reading the suffixes to the end uses the stream up.
        std::istringstream s(suffixes);
        std::string suffix;
        bool any = false;
        while (s >> suffix) all += what + std::to_string(i) + suffix + " ", any = true;
        // Without suffixes the loop above adds nothing, so the bare numbered name is added here.
        if (!any) all += what + std::to_string(i) + " ";
    }
    // The space left after the last name lets callers join several lists with a plain +.
    return all;
}

// Holds the loaded scene for a test and offers the base class's helpers with this scene's root and
// story already filled in.
class PackShop : public PackTest {
protected:
    void SetUp() override {
        PackTest::SetUp();
        root = SceneFiles::loadNode(kScene);
        ASSERT_NE(root, nullptr);
        keep(root);
        // The constants are screen points and many checks use boxes in a parent's space, so the
        // root must add no shift of its own.
        root->setPosition({0, 0});
        root->setAnchorPoint({0, 0});
    }
    // The shop as the game poses it.
    void poseShop() {
        // The frames come from the same table the first test checks for length, so a frame changed
        // there is both tested and used here.
        for (const Held& h : kHeld) attach(walk(root, h.path), h.file)->gotoFrameAndPause(h.frame);
        // Done after the loop, so that hiding the tool has the last word over whatever the posed
        // frames set.
        walk(root, "constructionBg/construction/toolMoveMent")->setVisible(false);
    }
    Node* at(const std::string& path) { return PackTest::at(root, path); }
    // The base class must be named here: this wrapper hides the base function of the same name,
    // and an unqualified call with two arguments would not compile.
    static void expectClearOfButtons(const Rect& box) { PackTest::expectClearOfButtons(box, kStory); }
    static void expectTappable(const Rect& box) { PackTest::expectTappable(box, kStory); }
    Node* root = nullptr;
};

TEST_F(PackShop, EveryNodeAndAnimationTheGameAsksForIsThereAndEveryTimelineReachesItsFrames) {
    expectNoRecords("loading the scene");
    std::vector<std::string> paths = {
        "girl", "girl/centrBone/faceBone/lensBone/lens", "girl2", "girl2/centreBone/faceBone/lensBone/lenses",
        "needBoket", "boketMaking", "constructionBg", "constructionBg/construction",
        "constructionBg/construction/toolMoveMent", "constructionBg/upperChunk", "constructionBg/rightChunk",
        "constructionBg/leftChunk", "paintingBrush", "paintingBrush/brush", "almirah", "almirah/vase",
        "almirah/vase/f1", "almirah/vase/f2", "almirah/vase/f3", "painting", "painting/sketch", "flower1Making",
        "flower2Making", "sofaMaking", "sofa"};
    std::istringstream more(numbered("constructionBg/wall", 4) + numbered("painting/pen", 2) +
                            numbered("painting/colored", 2) + numbered("flower1Making/pattle", 6) +
                            numbered("flower2Making/pattle", 10) + numbered("sofaMaking/part", 4) +
                            numbered("boketMaking/item", 3));
    // Splitting at white space undoes the joining above, which works because none of these paths
    // contains a space.
    for (std::string p; more >> p;) paths.push_back(p);
    // Not fatal, so one run lists each path that is missing.
    for (const std::string& path : paths) EXPECT_NE(walk(root, path), nullptr) << path;

    // The three animations of a panel part. The ten petals of flower2Making thus stand for thirty
    // names to check.
    const char* kPanel = "MovesIn Blinks Placed";
    struct Attached {
        const char* path;
        const char* file;
        // Owns its text, unlike its neighbours: numbered() returns a temporary string, and a bare
        // pointer into it would dangle once the table was built.
        std::string animations;
    };
    const Attached attached[] = {
        {"girl", "skeleton/pelora/peloraAnim_0.csb", "smellingFlowers"},
        {"girl2", "skeleton/girl2/girl2Anim_1.csb", "waving"},
        {"needBoket", "shopMaking2/1/giveMeBoket_0.csb", "giveMeBoket2"},
        {"boketMaking", "shopMaking2/itemsPlacing/boketMaking.csb", numbered("item", 3, kPanel)},
        {"almirah", "shopMaking2/itemsPlacing/flowerMaking.csb", "vaseBlink"},
        {"painting", "shopMaking2/painting/painting.csb", ""},
        {"flower1Making", "shopMaking2/flower1/flower1Making.csb", numbered("pattle", 6, kPanel)},
        {"flower2Making", "shopMaking2/flower2/flower2Making.csb", numbered("pattle", 10, kPanel)},
        {"sofaMaking", "shopMaking2/soafMakng/sofaMaking.csb", numbered("part", 4, kPanel)},
        {"paintingBrush", "shopMaking2/paintingBrush.csb", "brushMovesIn brushBlinks brushMovesOut"},
    };
    for (const Attached& a : attached) {
        SCOPED_TRACE(a.file);
        Timeline* t = attach(at(a.path), a.file);
        std::istringstream names(a.animations);
        for (std::string name; names >> name;) {
            EXPECT_TRUE(t->IsAnimationInfoExists(name)) << name;
            t->play(name, false);
        }
        // Asked once per file, after its whole list has been played, so the message names the file
        // and node but not the animation.
        expectNoRecords(std::string(a.file) + " on " + a.path);
    }
    // The brush is held at frame 20, where it rests.
    Timeline* brush = attach(at("paintingBrush"), "shopMaking2/paintingBrush.csb");
    brush->gotoFrameAndPause(20);
    EXPECT_EQ(at("paintingBrush/brush")->getPosition(), kBrushRest);
    // Length is checked before the jump, so a timeline that is too short is reported as such and
    // not only as a record in the log.
    for (const Held& h : kHeld) {
        SCOPED_TRACE(h.file);
        Timeline* t = attach(at(h.path), h.file);
        EXPECT_GE(t->getDuration(), h.frame);
        t->gotoFrameAndPause(h.frame);
        expectNoRecords(std::string(h.file) + " on " + h.path);
    }

    // A scene of its own beside the fixture's root, so it has to be kept separately, and its
    // timeline runs on its own root.
    Node* card = SceneFiles::loadNode("book-3/sceneShop.csb");
    ASSERT_NE(card, nullptr);
    keep(card);
    Timeline* ct = attach(card, "book-3/sceneShop.csb");
    EXPECT_TRUE(ct->IsAnimationInfoExists("shopBook"));
    ct->play("shopBook", false);
    expectNoRecords("the card");
}

TEST_F(PackShop, EverySoundTheChapterPlaysIsInThePack) {
    // Only the files' presence is checked and nothing is decoded. The list also holds a picture,
    // arrow.png.
    for (const char* name : {"shop-decoration-scene/speaking/start.mp3", "shop-decoration-scene/Pencil Sounds.mp3",
                             "popups2/mother's day/customer-popups (1).mp3", "cooking-cookies/put-in-basket.mp3",
                             "expressions/girl-expression (5).mp3", "expressions/girl-expressions(1).mp3",
                             "arrow.png"})
        EXPECT_TRUE(FileUtils::get().isFileExist(name)) << name;
}

TEST_F(PackShop, WhatTheGameRaisesShowsOrGrowsStartsLowHiddenOrAtScaleZero) {
    // Grown from 0 to 1: at the origin, so that at scale 1 their space is the screen's.
    for (const char* name : {"almirah", "painting", "flower1Making", "flower2Making", "sofaMaking", "boketMaking"}) {
        SCOPED_TRACE(name);
        Node* n = at(name);
        // At scale 0 the parts are not seen and their screen boxes have no size. The other values
        // checked here decide where the parts are once the game has grown the node.
        EXPECT_EQ(n->getScaleX(), 0.f);
        EXPECT_EQ(n->getScaleY(), 0.f);
        EXPECT_EQ(n->getPosition(), Vec2(0, 0));
        EXPECT_EQ(n->getAnchorPoint(), Vec2(0, 0));
        EXPECT_EQ(n->getRotation(), 0.f);
    }
    // The parents of the walls and of the brush are the screen.
    for (const char* name : {"constructionBg", "paintingBrush"}) {
        // With no shift, scale or turn in these parents, a child's box in its parent's space is
        // its box on the screen, which the wall and brush checks rely on.
        Node* n = at(name);
        EXPECT_EQ(n->getPosition(), Vec2(0, 0)) << name;
        EXPECT_EQ(n->getScaleX(), 1.f) << name;
        EXPECT_EQ(n->getScaleY(), 1.f) << name;
        EXPECT_EQ(n->getRotation(), 0.f) << name;
    }
    for (const char* path : {"sofa", "almirah/vase/f1", "almirah/vase/f2", "almirah/vase/f3"})
        EXPECT_FALSE(at(path)->isVisible()) << path;
    for (const std::string& path : {std::string("constructionBg/wall0"), std::string("constructionBg/wall1"),
                                    std::string("constructionBg/wall2"), std::string("constructionBg/wall3"),
                                    std::string("painting/colored0"), std::string("painting/colored1")}) {
        // With the line below this asks for 1 to 150 out of 255: seen, but well short of the
        // finished coat.
        EXPECT_LE(at(path)->getOpacity(), 150) << path;
        EXPECT_GT(at(path)->getOpacity(), 0) << path << ": a faint hint of what is to come";
    }
    EXPECT_EQ(at("painting/sketch")->getOpacity(), 255);
    // The brush waits outside the screen until it moves in.
    EXPECT_FALSE(worldBox(at("paintingBrush/brush")).intersectsRect(kScreen));
}

TEST_F(PackShop, ChapterThreesFinishedShopMakesTheRoomAndItsRoofIsOutOfSight) {
    poseShop();
    expectNoRecords("posing the shop");
    struct Part {
        const char* path;
        const char* wall;
    };
    // Each bare wall of chapter 3 lies under its coat of paint.
    for (Part p : {Part{"constructionBg/leftChunk/rightChunk", "constructionBg/wall0"},
                   Part{"constructionBg/rightChunk/rightChunk", "constructionBg/wall1"},
                   Part{"constructionBg/upperChunk/wallUpperPortion", "constructionBg/wall2"}}) {
        SCOPED_TRACE(p.path);
        // Taken in screen space because the chunk and its wall hang on different parents.
        Rect part = worldBox(at(p.path)), wall = worldBox(at(p.wall));
        // The four edges are compared one by one, so a wall of the right size in the wrong place
        // fails as well.
        EXPECT_NEAR(part.minX(), wall.minX(), 1.f) << str(part) << " " << str(wall);
        EXPECT_NEAR(part.maxX(), wall.maxX(), 1.f) << str(part) << " " << str(wall);
        EXPECT_NEAR(part.minY(), wall.minY(), 1.f) << str(part) << " " << str(wall);
        EXPECT_NEAR(part.maxY(), wall.maxY(), 1.f) << str(part) << " " << str(wall);
    }
    Rect floor = worldBox(at("constructionBg/wall3"));
    for (int k = 0; k < 4; ++k) {
        Rect tile = worldBox(at("constructionBg/construction/t" + std::to_string(k)));
        // Looser than for the walls: a tile need not match the floor's edges, only stay within
        // them by 1 unit.
        EXPECT_TRUE(inside(tile, floor, 1.f)) << "tile " << k << " " << str(tile);
    }
    // The roof and the sign of the shop's outside are hidden behind the ceiling.
    Rect ceiling = worldBox(at("ceiling"));
    // The ceiling has to reach the top of the 640 high screen, or a part behind it could show
    // above it.
    EXPECT_GE(ceiling.maxY(), 640.f);
    for (const char* path : {"constructionBg/leftChunk/roof", "constructionBg/leftChunk/shopSign",
                             "constructionBg/leftChunk/sparkle0", "constructionBg/leftChunk/sparkle1",
                             "constructionBg/leftChunk/sparkle2"}) {
        Node* n = at(path);
        Rect box = worldBox(n);
        // Three ways to be out of sight: shrunk to nothing, starting no lower than the ceiling's
        // bottom edge, or off the screen. The half unit is for rounding: with that edge at 500, a
        // box starting at 499.6 still passes and one at 499.4 does not.
        bool unseen = n->getScaleX() == 0.f || box.minY() >= ceiling.minY() - 0.5f || !box.intersectsRect(kScreen);
        EXPECT_TRUE(unseen) << path << " " << str(box);
    }
}

TEST_F(PackShop, EachWallLiesUnderItsArrowClearOfTheButtonsAndTheBrushRestsApart) {
    Node* bg = at("constructionBg");
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE("wall " + std::to_string(k));
        Node* wall = bg->findChild("wall" + std::to_string(k));
        ASSERT_NE(wall, nullptr);
        Rect box = wall->getBoundingBox();
        // Proves that the two spaces agree, so the boxes taken in the parent's space further down
        // can be held against screen points.
        EXPECT_EQ(box, worldBox(wall));  // tested in its parent's space, drawn there
        // For wall 2 this is (396.96, 367.69), for wall 1 (889.19, 312.12).
        Vec2 finger{kWallArrows[k].x, kWallArrows[k].y - kBelowArrow};
        EXPECT_TRUE(box.containsPoint(finger)) << str(box);
        EXPECT_TRUE(inside(box, kScreen)) << str(box);
        expectClearOfButtons(box);
    }
    // The floor's coat, with what it carries, still reaches both sides of the screen: the
    // sound button stands on painted floor, not on a bare patch.
    Node* floor = bg->findChild("wall3");
    Rect coat = worldBox(floor);
    // Widened by the floor's direct children, because its own box must stay clear of the buttons
    // and may stop short of the sides.
    for (Node* part : floor->getChildren()) coat = coat.unionWith(worldBox(part));
    EXPECT_LE(coat.minX(), 0.f) << str(coat);
    EXPECT_GE(coat.maxX(), kScreen.maxX()) << str(coat);
    // Before this the brush is still outside the screen; frame 20 brings it to its rest.
    attach(at("paintingBrush"), "shopMaking2/paintingBrush.csb")->gotoFrameAndPause(20);
    Node* brush = at("paintingBrush/brush");
    Rect rest = brush->getBoundingBox();
    expectTappable(rest);
    // At rest it touches no wall but the back one (which it may already be painting).
    for (int k : {0, 1, 3})
        EXPECT_FALSE(rest.intersectsRect(bg->findChild("wall" + std::to_string(k))->getBoundingBox())) << k;
    // Held anywhere on a wall, the brush's box stays overlapping it (the rub counts there).
    for (int k = 0; k < 4; ++k) {
        // Moves the brush away from its rest, which is why the resting box was taken first.
        brush->setPosition({kWallArrows[k].x, kWallArrows[k].y - kBelowArrow});
        EXPECT_TRUE(brush->getBoundingBox().intersectsRect(bg->findChild("wall" + std::to_string(k))->getBoundingBox()));
    }
}

TEST_F(PackShop, TheVaseAndEveryPanelPartAreTappableWhereTheyWaitAndGoWhereTheyBelong) {
    // The cupboard grown to 1; the vase is tested in its space.
    Node* almirah = at("almirah");
    // The file stores the cupboard at scale 0. At 1, with its anchor and position at the origin,
    // its space is the screen's and the vase's box can be checked against the buttons.
    almirah->setScale(1.f);
    Node* vase = at("almirah/vase");
    // Taken before the timeline is attached, so the blink is compared with the pose stored in the
    // file.
    Rect vaseBox = vase->getBoundingBox();
    expectTappable(vaseBox);
    Timeline* blink = attach(almirah, "shopMaking2/itemsPlacing/flowerMaking.csb");
    AnimationInfo vb = blink->getAnimationInfo("vaseBlink");
    for (int f = vb.startIndex; f <= vb.endIndex; ++f) {
        blink->gotoFrameAndPause(f);
        // A tap aimed at the middle of the resting vase must hit it at whatever moment of the
        // blink it comes.
        EXPECT_TRUE(vase->getBoundingBox().containsPoint(vaseBox.center())) << f;
    }

    struct Panel {
        const char* name;
        const char* file;
        const char* part;
        int parts;
        // Null for the two flowers, whose placed petals are then not held against a goal.
        // Otherwise it is a child of the same panel, so both boxes are in one space.
        const char* goal;  // what the placed parts are put on
    };
    for (Panel pl : {Panel{"sofaMaking", "shopMaking2/soafMakng/sofaMaking.csb", "part", 4, "ghost"},
                     Panel{"boketMaking", "shopMaking2/itemsPlacing/boketMaking.csb", "item", 3, "ghost"},
                     Panel{"flower1Making", "shopMaking2/flower1/flower1Making.csb", "pattle", 6, nullptr},
                     Panel{"flower2Making", "shopMaking2/flower2/flower2Making.csb", "pattle", 10, nullptr}}) {
        SCOPED_TRACE(pl.name);
        Node* panel = at(pl.name);
        panel->setScale(1.f);
        Timeline* t = attach(panel, pl.file);
        for (int k = 0; k < pl.parts; ++k) {
            SCOPED_TRACE(k);
            Node* part = panel->findChild(pl.part + std::to_string(k));
            ASSERT_NE(part, nullptr);
            std::string base = pl.part + std::to_string(k);
            AnimationInfo blinks = t->getAnimationInfo(base + "Blinks");
            // The first frame of the blink is taken as the place where the part waits, and its
            // middle as the point the child taps.
            t->gotoFrameAndPause(blinks.startIndex);
            Vec2 tapAt = part->getBoundingBox().center();
            for (int f = blinks.startIndex; f <= blinks.endIndex; ++f) {
                t->gotoFrameAndPause(f);
                Rect box = part->getBoundingBox();
                EXPECT_TRUE(box.containsPoint(tapAt)) << "frame " << f;
                // Checked on each frame and not just the first, since a part that swells or shifts
                // as it blinks could reach under a button.
                expectTappable(box);
            }
            // The last frame of Placed is where the part stays.
            t->gotoFrameAndPause(t->getAnimationInfo(base + "Placed").endIndex);
            Rect placed = part->getBoundingBox();
            // If the part still covered this point, the finger that placed it could hit it again.
            EXPECT_FALSE(placed.containsPoint(tapAt)) << "a placed part left at its tap place";
            // Any overlap is enough: the parts go to different places on the goal, so no exact
            // spot is asked for.
            if (pl.goal) EXPECT_GT(overlapArea(placed, panel->findChild(pl.goal)->getBoundingBox()), 0.f) << str(placed);
        }
        expectNoRecords(pl.file);
    }
}

TEST_F(PackShop, ThePensRestBesideTheSketchAndThePictureHangsOnTheBackWall) {
    // Needed for the end of the test: the window and door belong to the upper chunk, which has to
    // be in its held pose when they are measured.
    poseShop();
    Node* painting = at("painting");
    painting->setScale(1.f);
    Rect sketch = at("painting/sketch")->getBoundingBox();
    EXPECT_TRUE(inside(sketch, kScreen)) << str(sketch);
    expectClearOfButtons(sketch);
    for (int k = 0; k < 2; ++k) {
        Node* pen = at("painting/pen" + std::to_string(k));
        // Has to be read before the pen is moved to its rest.
        EXPECT_FALSE(worldBox(pen).intersectsRect(kScreen)) << "pen " << k << " waits outside the screen";
        pen->setPosition(kPenRest);
        Rect box = pen->getBoundingBox();
        expectTappable(box);
        EXPECT_FALSE(box.intersectsRect(sketch)) << "pen " << k << " would colour from its rest";
        // Sent back out to the left, so the two pens are not left lying on the same point.
        pen->setPosition({-100, kPenRest.y});
    }
    // Where the game hangs it: on the back wall, clear of its window and door and of the vase.
    painting->setScale(0.4f);
    // The painting scales about its origin, so a point (x, y) inside it lands at (53.05 + 0.4x,
    // 245.05 + 0.4y); (480, 320) goes to (245.05, 373.05).
    painting->setPosition({53.05f, 245.05f});
    Rect hung = worldBox(at("painting/board"));
    EXPECT_TRUE(inside(hung, worldBox(at("constructionBg/wall2")))) << str(hung);
    for (const char* path : {"constructionBg/upperChunk/wallUpperPortion/window",
                             "constructionBg/upperChunk/wallUpperPortion/door"})
        EXPECT_EQ(overlapArea(hung, worldBox(at(path))), 0.f) << path << " " << str(worldBox(at(path)));
    // At the stored scale of 0 the vase would have no area, and the overlap below would be 0
    // wherever the picture hung.
    at("almirah")->setScale(1.f);
    EXPECT_EQ(overlapArea(hung, worldBox(at("almirah/vase"))), 0.f);
    expectClearOfButtons(hung);
}

TEST_F(PackShop, TheGirlsStandOnTheFloorWhereTheGameMovesThem) {
    // The customer comes in from outside the screen.
    EXPECT_FALSE(worldBox(at("girl2/centreBone/body")).intersectsRect(kScreen));
    struct Place {
        const char* name;
        Vec2 at;
        // False marks a stop where she must be wholly off the screen; the floor check is then
        // skipped.
        bool seen;
    };
    for (Place pl : {Place{"girl", {140, 320}, true}, Place{"girl", {450, 320}, true},
                     Place{"girl2", {1300, 307.69f}, true}, Place{"girl2", {1700, 307.69f}, false}}) {
        SCOPED_TRACE(std::string(pl.name) + " at " + std::to_string(pl.at.x));
        Node* g = at(pl.name);
        g->setPosition(pl.at);
        // The two skeletons spell the bone differently: centrBone for girl, centreBone for girl2.
        // Turning one side into a std::string makes the comparison look at the text and not at
        // pointers.
        Node* body = walk(g, std::string(pl.name == std::string("girl") ? "centrBone" : "centreBone") + "/body");
        ASSERT_NE(body, nullptr);
        Rect box = worldBox(body);
        if (!pl.seen) {
            EXPECT_FALSE(box.intersectsRect(kScreen)) << str(box);
            continue;
        }
        EXPECT_TRUE(inside(box, kScreen, 1.f)) << str(box);
        // With the 1 unit of slack above, the bottom of the body must be between -1 and 110.
        EXPECT_LT(box.minY(), 110.f) << "standing on the floor";
    }
}

}  // namespace

// The baked scene files of chapter 3 (construction), loaded the way the game loads them:
// every node and animation the game asks for is there and each timeline finds its nodes
// on the node the game runs it on; and, stepping the timelines through the story in the
// game's order, every thing the child touches is drawn where the game tests it (its box in
// its parent's space, unconverted), under the arrow that points at it, clear of the corner
// buttons, with no timeline taking over what the game sets by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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



class PackChapter3 : public PackTest {
protected:
};

struct Attached {
    const char* path;        // under Construction.csb's root
    const char* file;        // the timeline the game runs on it
    const char* animations;  // what the game plays
    int lastFrameAtLeast;    // the furthest frame the game plays to
};

std::string tileAnimations() {
    std::string all;
    for (int k = 0; k < 4; ++k)
        for (const char* what : {"Moves", "Pasted", "Added"}) all += "tile" + std::to_string(k) + what + " ";
    return all;
}

TEST_F(PackChapter3, EveryNodeAndAnimationTheGameAsksForIsThereAndEveryTrackFindsItsNode) {
    Node* root = load("construction/Construction.csb");
    expectNoRecords("loading the scene");
    for (const char* path :
         {"popUp", "signature", "signature/pen", "machineWorking", "girl", "girl/centrBone/faceBone/lensBone/lens",
          "constructionBg", "constructionBg/upperChunk/wallUpperPortion", "constructionBg/rightChunk/rightChunk",
          "constructionBg/leftChunk/rightChunk", "constructionBg/construction/toolMoveMent/tool",
          "constructionBg/construction/t0", "constructionBg/construction/t1", "constructionBg/construction/t2",
          "constructionBg/construction/t3", "popUp2"})
        EXPECT_NE(walk(root, path), nullptr) << path;

    const std::string tiles = tileAnimations();
    const Attached attached[] = {
        {"", "construction/Construction.csb", "eyeBlink", 0},
        {"machineWorking", "construction/machineWorking.csb", "machineAnimation", 0},
        {"popUp", "construction/contract/contractPopUpAnim.csb", "contractPopUpAnim", 0},
        {"signature", "construction/contract/contracSign.csb", "", 300},
        {"girl", "skeleton/pelora/peloraAnim_0.csb", "smellingFlowers", 0},
        {"constructionBg/upperChunk", "shopMaking/workstuff/upperChunkANim.csb", "ChunkMoves upperChunkAnim", 0},
        {"constructionBg/rightChunk", "shopMaking/workstuff/rightChunkAnim.csb", "rightChunkMoves rotation animation0",
         0},
        {"constructionBg/leftChunk", "shopMaking/workstuff/leftChunkAnim.csb", "leftChunkMoves chunkPlaced machineMoves",
         0},
        {"constructionBg/construction", "shopMaking/pastingTiles.csb", tiles.c_str(), 0},
        {"constructionBg/construction/toolMoveMent", "shopMaking/toolMoveMent.csb", "", 60},
        {"popUp2", "construction/2/buildMyShop.csb", "buildMyShop", 0},
    };
    for (const Attached& a : attached) {
        SCOPED_TRACE(a.file);
        Node* target = *a.path ? walk(root, a.path) : root;
        ASSERT_NE(target, nullptr) << a.path;
        Timeline* t = attach(target, a.file);
        std::istringstream names(a.animations);
        for (std::string name; names >> name;) {
            EXPECT_TRUE(t->IsAnimationInfoExists(name)) << name;
            t->play(name, false);
        }
        EXPECT_GE(t->getDuration(), a.lastFrameAtLeast);
        if (a.lastFrameAtLeast > 0) t->gotoFrameAndPlay(10, a.lastFrameAtLeast, false);
        expectNoRecords(std::string(a.file) + " on " + (*a.path ? a.path : "the root"));
    }
}

TEST_F(PackChapter3, EverySoundAndPictureTheChapterNamesIsInThePack) {
    for (const char* name :
         {"popups2/land-buy/popup.mp3", "construction/speaking/sign-there.mp3", "construction/Pencil Sounds.mp3",
          "construction/speaking/popups (2).mp3", "construction/mud-drop.mp3", "construction/put-on-place.mp3",
          "expressions/girl-expression (5).mp3", "expressions/girl-expressions(2).mp3", "selection.mp3",
          "construction/speaking/start.mp3", "arrow.png"})
        EXPECT_TRUE(FileUtils::get().isFileExist(name)) << name;
}

// --- the story, step by step -------------------------------------------------------------------


struct Chapter3Site : PackChapter3 {
    Node* root = nullptr;
    Node* site = nullptr;
    Node* floor = nullptr;
    Timeline *signature = nullptr, *tool = nullptr, *tiles = nullptr, *upper = nullptr, *right = nullptr,
             *left = nullptr;

    void SetUp() override {
        PackChapter3::SetUp();
        root = load("construction/Construction.csb");
        root->setPosition({0, 0});
        root->setAnchorPoint({0, 0});
        site = root->findChild("constructionBg");
        ASSERT_NE(site, nullptr);
        floor = site->findChild("construction");
        ASSERT_NE(floor, nullptr);
        signature = attach(root->findChild("signature"), "construction/contract/contracSign.csb");
        upper = attach(site->findChild("upperChunk"), "shopMaking/workstuff/upperChunkANim.csb");
        right = attach(site->findChild("rightChunk"), "shopMaking/workstuff/rightChunkAnim.csb");
        left = attach(site->findChild("leftChunk"), "shopMaking/workstuff/leftChunkAnim.csb");
        tiles = attach(floor, "shopMaking/pastingTiles.csb");
        tool = attach(floor->findChild("toolMoveMent"), "shopMaking/toolMoveMent.csb");
        tool->gotoFrameAndPause(0);
        root->getChildByName("girl")->setPosition({550, 270});
    }
    // Where an animation leaves everything it moves.
    static void finish(Timeline* t, const std::string& name) {
        ASSERT_TRUE(t->IsAnimationInfoExists(name)) << name;
        t->gotoFrameAndPause(t->getAnimationInfo(name).endIndex);
    }
    Node* tile(int k) { return floor->findChild("t" + std::to_string(k)); }

    // The game's test: the touch against the node's box in its parent's space. It must be
    // where the node is drawn, so every parent up to the root is at rest.
    void expectTouchableAt(Node* n, Vec2 arrow, const char* what) {
        SCOPED_TRACE(what);
        ASSERT_NE(n, nullptr);
        for (Node* p = n->getParent(); p; p = p->getParent()) {
            EXPECT_EQ(p->getPosition(), Vec2(0, 0)) << p->getName() << " moves the target";
            EXPECT_EQ(p->getScaleX(), 1.f) << p->getName();
            EXPECT_EQ(p->getScaleY(), 1.f) << p->getName();
            EXPECT_EQ(p->getRotation(), 0.f) << p->getName();
            EXPECT_TRUE(p->isVisible()) << p->getName();
        }
        EXPECT_TRUE(n->isVisible());
        Rect box = n->getBoundingBox(), drawn = worldBox(n);
        EXPECT_NEAR(box.minX(), drawn.minX(), 0.01f);
        EXPECT_NEAR(box.minY(), drawn.minY(), 0.01f);
        EXPECT_NEAR(box.maxX(), drawn.maxX(), 0.01f);
        EXPECT_NEAR(box.maxY(), drawn.maxY(), 0.01f);
        EXPECT_GE(box.size.width, 40.f) << "too small for a finger";
        EXPECT_GE(box.size.height, 60.f) << "too small for a finger";
        // The arrow points at it: its point is on the target, a little above the middle.
        EXPECT_TRUE(box.containsPoint(arrow)) << "box " << box.minX() << "," << box.minY() << " " << box.size.width
                                              << "x" << box.size.height;
        EXPECT_LE(box.midY(), arrow.y);
        EXPECT_NEAR(box.midX(), arrow.x, 25.f);
        expectClearOfButtons(box, "GamePlayScenceConstruction");
    }
};

TEST_F(Chapter3Site, TheSiteGrowsFromTheScreensCornerSoThatAtFullSizeItsSpaceIsTheScreens) {
    EXPECT_EQ(site->getScaleX(), 0.f) << "hidden until the contract is signed";
    EXPECT_EQ(site->getScaleY(), 0.f);
    EXPECT_EQ(site->getPosition(), Vec2(0, 0));
    EXPECT_EQ(site->getAnchorPoint(), Vec2(0, 0));
}

TEST_F(Chapter3Site, ThePencilPulsesAtTheLineAndTheSigningLeavesItsScaleToTheGame) {
    Node* pen = root->findChild("signature")->findChild("pen");
    ASSERT_NE(pen, nullptr);
    signature->gotoFrameAndPause(10);  // where the game holds it while the pencil pulses
    expectTouchableAt(pen, pen->getBoundingBox().center(), "the pencil");
    Node* paper = root->findChild("signature")->findChild("paper");
    ASSERT_NE(paper, nullptr);
    EXPECT_EQ(paper->getScaleX(), 1.f) << "the contract is open";
    Node* page = paper->findChild("page");
    ASSERT_NE(page, nullptr);
    EXPECT_GT(pen->getOpacity(), 200);
    EXPECT_TRUE(overlapArea(worldBox(pen), worldBox(page)) > 0.f) << "the pencil is on the contract";
    // The game sets scale 1 after the pulse; the signing must not change it.
    pen->setScale(1.25f);
    for (int f : {10, 100, 200, 300}) {
        signature->gotoFrameAndPause(f);
        EXPECT_EQ(pen->getScaleX(), 1.25f) << f;
        EXPECT_EQ(pen->getScaleY(), 1.25f) << f;
    }
    expectNoRecords("the signing");
}

TEST_F(Chapter3Site, EachTileIsMortaredThenLaidUnderTheArrowsAndTheWallPartsComeInWhereTheyPoint) {
    const Vec2 toolArrow{851.79f, 151.66f}, tileArrow{250.11f, 150.47f};
    site->setScale(1.f);  // the game's grow after the signing
    Node* toolNode = walk(floor, "toolMoveMent/tool");
    std::vector<Rect> laid;
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        std::string n = "tile" + std::to_string(k);
        finish(tiles, n + "Moves");
        expectTouchableAt(toolNode, toolArrow, "the trowel");
        // Before the mortar the tile already waits at its spot (a touch there does nothing:
        // the game's flag), and no other tile is there.
        for (int j = k + 1; j < 4; ++j)
            EXPECT_FALSE(tile(j)->getBoundingBox().containsPoint(tileArrow)) << "tile " << j << " in the way";
        tool->gotoFrameAndPlay(0, 30, false);
        finish(tool, "spread");
        finish(tiles, n + "Pasted");
        expectTouchableAt(tile(k), tileArrow, "the tile");
        finish(tiles, n + "Added");
        Rect placed = tile(k)->getBoundingBox();
        EXPECT_FALSE(placed.containsPoint(tileArrow)) << "the laid tile stays on its spot";
        for (const Rect& other : laid) EXPECT_LT(overlapArea(placed, other), 1.f) << "tiles laid on each other";
        laid.push_back(placed);
    }
    // After the fourth tile the trowel is back in its bucket, never moved by its holder.
    EXPECT_EQ(floor->findChild("toolMoveMent")->getPosition(), Vec2(0, 0));

    finish(upper, "ChunkMoves");
    expectTouchableAt(walk(site, "upperChunk/wallUpperPortion"), {589.25f, 578.98f}, "the front wall");
    finish(upper, "upperChunkAnim");
    finish(right, "rightChunkMoves");
    finish(right, "rotation");
    expectTouchableAt(walk(site, "rightChunk/rightChunk"), {812.14f, 549.2f}, "the right wall");
    finish(right, "animation0");
    finish(left, "leftChunkMoves");
    expectTouchableAt(walk(site, "leftChunk/rightChunk"), {138.61f, 452.66f}, "the left wall");
    finish(left, "chunkPlaced");
    finish(left, "machineMoves");

    // The shop stands on its floor: walls between the floor's ends, on top of the tiles.
    float floorMin = laid.front().minX(), floorMax = laid.back().maxX(), floorTop = laid.front().maxY();
    for (const char* part : {"upperChunk/wallUpperPortion", "rightChunk/rightChunk", "leftChunk/rightChunk"}) {
        SCOPED_TRACE(part);
        Rect r = worldBox(walk(site, part));
        EXPECT_GE(r.minX(), floorMin - 12.f);
        EXPECT_LE(r.maxX(), floorMax + 12.f);
        EXPECT_NEAR(r.minY(), floorTop, 6.f) << "not standing on the floor";
    }
    expectNoRecords("the building");
}

TEST_F(Chapter3Site, PeloraStandsOnTheScreenBesideTheShopAndClearOfEveryTarget) {
    Node* girl = root->findChild("girl");
    Rect body = worldBox(walk(girl, "centrBone/body"));
    EXPECT_GE(body.minX(), 0.f);
    EXPECT_LE(body.maxX(), 960.f);
    EXPECT_GE(body.minY(), 0.f);
    EXPECT_LE(body.maxY(), 640.f);
    EXPECT_GE(body.size.height, 150.f) << "too small to see";
    const Vec2 arrows[] = {{851.79f, 151.66f}, {250.11f, 150.47f}, {589.25f, 578.98f}, {812.14f, 549.2f},
                           {138.61f, 452.66f}};
    for (const Vec2& a : arrows) EXPECT_FALSE(body.containsPoint(a)) << a.x << "," << a.y;
}

}  // namespace

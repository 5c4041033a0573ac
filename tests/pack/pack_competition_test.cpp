// The baked scene files of chapter 9 (the flower competition), loaded the way the game
// loads them: every node and animation the game asks for is there and each timeline finds
// its nodes on the node the game runs it on; every petal, stepped through the game's
// order of plays, waits at a tappable place (its box in its panel's space, which at scale 1
// is the screen's) while it blinks and stays on its flower once placed; the judges are
// under the arrows that point at them; the girls stand on the screen wherever the game
// moves them.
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

// SetUp loads this file anew for each test, so a test may grow, show or move nodes without putting
// them back for the next one.
const char* const kScene = "judgeOpenion/competition.csb";

const char* const kStory = "GamePlayScenceCompetition";

// The tests share one arrangement: the whole scene under root, with no timeline attached. A test
// attaches the timelines it needs, so anything it reads before that is what the scene file itself
// sets.
class PackCompetition : public PackTest {
protected:
    void SetUp() override {
        // An override replaces the base version and gtest calls only the override, so the base
        // set-up has to be called by hand, and before anything is loaded.
        PackTest::SetUp();
        root = SceneFiles::loadNode(kScene);
        keep(root);
        // With its position and anchor at zero the root adds no shift, so a box in the root's
        // space can be compared with screen coordinates. The judges' test relies on this when it
        // checks j1 and j2 against the arrows.
        root->setPosition({0, 0});
        root->setAnchorPoint({0, 0});
    }
    // This hides the two-argument check of the base class and fills in the story name, so the
    // tests of this fixture pass only the box.
    static void expectClearOfButtons(const Rect& box) { PackTest::expectClearOfButtons(box, kStory); }
    Node* root = nullptr;
};

TEST_F(PackCompetition, EveryNodeAndAnimationTheGameAsksForIsThereAndEveryTrackFindsItsNode) {
    // Checked before any timeline is attached, so a record found here comes from loading the scene
    // and not from a track that misses its node.
    expectNoRecords("loading the scene");
    // The spelling differs from girl to girl and must stay so: girl1 has centrBone where the
    // others have centreBone, and girl2 has lenses where the others have lens. A path tidied up
    // here would no longer find its node.
    for (const char* path :
         {"girl1", "girl1/centrBone/faceBone/lensBone/lens", "girl2", "girl2/centreBone/faceBone/lensBone/lenses",
          "girl3", "girl3/centreBone/faceBone/lensBone/lens", "b2", "popup1", "popup2", "scoreBoard0", "scoreBoard1",
          "j1", "j2", "flower1Making", "flower2Making", "btn", "newsPaper"})
        EXPECT_NE(walk(root, path), nullptr) << path;
    // The petals count from 0, so the first flower has pattle0 to pattle5 and the second pattle0
    // to pattle9. The same counts, 6 and 10, stand in the FlowerCase values below.
    for (int i = 0; i < 6; ++i) EXPECT_NE(walk(root, "flower1Making/pattle" + std::to_string(i)), nullptr) << i;
    for (int i = 0; i < 10; ++i) EXPECT_NE(walk(root, "flower2Making/pattle" + std::to_string(i)), nullptr) << i;

    // Builds one list of names parted by spaces: for n = 1 it is "pattle0MovesIn pattle0Blinks
    // pattle0Placed ". Six petals give 18 names and ten give 30. The space at the end does no
    // harm, because reading with >> skips it.
    auto petalAnimations = [](int n) {
        std::string all;
        for (int i = 0; i < n; ++i)
            for (const char* what : {"MovesIn", "Blinks", "Placed"}) all += "pattle" + std::to_string(i) + what + " ";
        return all;
    };
    const std::string f1 = petalAnimations(6), f2 = petalAnimations(10);
    struct Attached {
        const char* path;
        const char* file;
        std::string animations;
    };
    // Each row pairs a node with the timeline that runs on it. The tracks look for their nodes
    // below that node, so a file attached to the wrong one would not find them.
    const Attached attached[] = {
        {"popup1", "judgeOpenion/1/iWillTakePart.csb", "iWillTakePart"},
        {"popup2", "judgeOpenion/2/winnerPelora.csb", "winnerPelora"},
        {"girl1", "skeleton/pelora/peloraAnim_2.csb", "smellingFlowers"},
        {"girl2", "skeleton/girl2/girl2Anim_1.csb", "waving"},
        {"girl3", "skeleton/girl3/girl3Anim.csb", "playingWithHair"},
        {"flower1Making", "mothersDay/flowerMaking3/flower1Making_0.csb", f1},
        {"flower2Making", "mothersDay/flowerMaking3/flower2Making_0.csb", f2},
    };
    for (const Attached& a : attached) {
        SCOPED_TRACE(a.file);
        Node* target = walk(root, a.path);
        ASSERT_NE(target, nullptr) << a.path;
        Timeline* t = attach(target, a.file);
        std::istringstream names(a.animations);
        // The loop ends when no name is left to read. Each animation is started as well as looked
        // up, so the record check after the loop also covers what starting it may report.
        for (std::string name; names >> name;) {
            EXPECT_TRUE(t->IsAnimationInfoExists(name)) << name;
            t->play(name, false);
        }
        expectNoRecords(std::string(a.file) + " on " + a.path);
    }
}

TEST_F(PackCompetition, EverySoundAndPictureTheChapterNamesIsInThePack) {
    // Only the look-up is tested here, not whether the files can be read. Short names such as
    // selection.mp3 are found through the search folders, not by a full path from the pack's root.
    for (const char* name :
         {"expressions/girl-expression (1).mp3", "expressions/girl-expression (3).mp3",
          "popups2/contest-scene/popups (2).mp3", "winner.mp3", "selection.mp3", "contest-scene/speaking/start.mp3",
          "arrow.png"})
        EXPECT_TRUE(FileUtils::get().isFileExist(name)) << name;
}

TEST_F(PackCompetition, WhatTheGameGrowsOrShowsStartsHiddenAndTheNewsButtonIsClearOfTheCorners) {
    for (const char* name : {"flower1Making", "flower2Making"}) {
        SCOPED_TRACE(name);
        Node* panel = root->findChild(name);
        ASSERT_NE(panel, nullptr);
        // At scale 0 the panel shrinks to a single point, so nothing of the flower shows until the
        // game grows it.
        EXPECT_EQ(panel->getScaleX(), 0.f);
        EXPECT_EQ(panel->getScaleY(), 0.f);
        // Grown to 1 around its origin at the screen's corner, its space is the screen's.
        EXPECT_EQ(panel->getPosition(), Vec2(0, 0));
        EXPECT_EQ(panel->getAnchorPoint(), Vec2(0, 0));
        // A turned panel would part the petals' boxes from where they are drawn, just as a shifted
        // one would.
        EXPECT_EQ(panel->getRotation(), 0.f);
    }
    Node* paper = root->findChild("newsPaper");
    EXPECT_EQ(paper->getScaleX(), 0.f);
    EXPECT_EQ(paper->getScaleY(), 0.f);
    // Opened before it is measured: at scale 0 its box has no size and would tell nothing about
    // whether the newspaper fits.
    paper->setScale(1.f);
    EXPECT_TRUE(inside(worldBox(paper), kScreen)) << "the opened newspaper fits the screen";
    EXPECT_FALSE(root->findChild("b2")->isVisible()) << "the entry is shown after the second flower";
    paper->setScale(0.f);

    Node* btn = root->findChild("btn");
    Rect box = worldBox(btn);
    EXPECT_GE(box.size.width, 60.f);
    EXPECT_GE(box.size.height, 60.f);
    EXPECT_TRUE(inside(box, kScreen));
    expectClearOfButtons(box);
    // The entry, once shown, is on the screen and clear of the judges.
    Node* entry = root->findChild("b2");
    entry->setVisible(true);
    // An overlap of exactly 0 still lets the boxes share an edge.
    for (const char* j : {"j1", "j2"}) EXPECT_EQ(overlapArea(worldBox(root->findChild(j)), worldBox(walk(entry, "wrap"))), 0.f);
}

// --- the two flowers, petal by petal in the game's order ------------------------------------

struct FlowerCase {
    const char* panel;
    const char* file;
    // The petals are pattle0 to pattle(petals - 1). A count too high stops the test at the missing
    // node, while one too low would leave the last petals unchecked.
    int petals;
    bool firstMovesIn;  // the game plays "pattle0MovesIn" on this flower
};

// Joins the loaded scene with a parameter, so the test below runs once for each FlowerCase, each
// time on a fresh scene.
class CompetitionFlowers : public PackCompetition, public ::testing::WithParamInterface<FlowerCase> {};

// One timeline is stepped through all petals without a reset, so each petal meets the state left
// by those before it. For each one the test jumps to the end of MovesIn, walks every frame of
// Blinks, then jumps to the end of Placed and notes where the petal lies.
TEST_P(CompetitionFlowers, EachPetalBlinksAtATappablePlaceAndPlacedPetalsStayOnTheFlower) {
    const FlowerCase& c = GetParam();
    Node* panel = root->findChild(c.panel);
    ASSERT_NE(panel, nullptr);
    std::vector<Node*> petals;
    for (int i = 0; i < c.petals; ++i) {
        petals.push_back(panel->findChild("pattle" + std::to_string(i)));
        ASSERT_NE(petals.back(), nullptr) << i;
    }
    // Must be read before the timeline is stepped, since its frames may move the petal. The box is
    // in the panel's space, so the panel's scale of 0 does not matter yet.
    Rect restBox = petals[0]->getBoundingBox();  // where the file leaves the first petal
    Timeline* t = attach(panel, c.file);
    // Needed before any comparison with world boxes: at scale 0 every petal would be drawn as a
    // point and could not match its box in the panel's space.
    panel->setScale(1.f);  // the game's grow

    // Jumps straight to the last frame of an animation instead of playing it, so the test needs no
    // clock and sees just the state the animation leaves behind.
    auto finish = [&](const std::string& name) {
        ASSERT_TRUE(t->IsAnimationInfoExists(name)) << name;
        t->gotoFrameAndPause(t->getAnimationInfo(name).endIndex);
    };
    // Entry j is the box of petal j right after its own Placed animation, the measure for noticing
    // whether a later animation moves it again.
    std::vector<Rect> placed;
    for (int k = 0; k < c.petals; ++k) {
        SCOPED_TRACE("petal " + std::to_string(k));
        const std::string n = "pattle" + std::to_string(k);
        // The second flower skips this for petal 0 only; that petal has to lie at its tap place
        // already, which is checked against restBox further down.
        if (k > 0 || c.firstMovesIn) finish(n + "MovesIn");
        ASSERT_TRUE(t->IsAnimationInfoExists(n + "Blinks"));
        AnimationInfo blink = t->getAnimationInfo(n + "Blinks");
        Rect first;
        // The end frame belongs to the animation, so it is included.
        for (int f = blink.startIndex; f <= blink.endIndex; ++f) {
            SCOPED_TRACE("frame " + std::to_string(f));
            t->gotoFrameAndPause(f);
            EXPECT_EQ(panel->getScaleX(), 1.f) << "a timeline changed the panel's scale";
            EXPECT_EQ(panel->getPosition(), Vec2(0, 0));
            Rect box = petals[k]->getBoundingBox(), drawn = worldBox(petals[k]);
            // The game tests the screen's touch against the box in the panel's space.
            EXPECT_NEAR(box.minX(), drawn.minX(), 0.01f);
            EXPECT_NEAR(box.minY(), drawn.minY(), 0.01f);
            EXPECT_NEAR(box.maxX(), drawn.maxX(), 0.01f);
            EXPECT_NEAR(box.maxY(), drawn.maxY(), 0.01f);
            // The centre of the first frame's box stands for the finger. Each later frame must
            // still contain that point, however the petal grows or shrinks.
            if (f == blink.startIndex) first = box;
            // The pulse keeps one spot under the finger.
            EXPECT_TRUE(box.containsPoint(first.center()));
        }
        // The loop leaves the timeline on the last blink frame. Going back to the first gives the
        // size, opacity and overlap checks one fixed frame.
        t->gotoFrameAndPause(blink.startIndex);
        Rect box = petals[k]->getBoundingBox();
        EXPECT_TRUE(petals[k]->isVisible());
        EXPECT_GT(petals[k]->getOpacity(), 200);
        EXPECT_GE(box.size.width, 40.f) << "too small for a finger";
        EXPECT_GE(box.size.height, 60.f) << "too small for a finger";
        EXPECT_TRUE(inside(box, kScreen));
        expectClearOfButtons(box);
        if (k == 0 && !c.firstMovesIn) {
            EXPECT_NEAR(restBox.midX(), box.midX(), 0.01f) << "without MovesIn the petal must rest at its place";
            EXPECT_NEAR(restBox.midY(), box.midY(), 0.01f);
        }
        // Nothing else of the flower lies on the waiting petal.
        for (int j = 0; j < c.petals; ++j)
            if (j != k) EXPECT_EQ(overlapArea(box, petals[j]->getBoundingBox()), 0.f) << "petal " << j << " on it";
        // The petals already placed are still on the flower.
        for (int j = 0; j < k; ++j) {
            // At this point placed holds exactly k boxes, one for each earlier petal, so every j
            // below k is a valid index.
            Rect now = petals[j]->getBoundingBox();
            EXPECT_NEAR(now.midX(), placed[j].midX(), 0.01f) << "petal " << j << " left the flower";
            EXPECT_NEAR(now.midY(), placed[j].midY(), 0.01f) << "petal " << j << " left the flower";
        }
        finish(n + "Placed");
        Rect on = petals[k]->getBoundingBox();
        // Only the centre of the tap place has to be free here. The next round is stricter: no
        // other petal's box may overlap the waiting petal at all.
        EXPECT_FALSE(on.containsPoint(box.center())) << "the placed petal left its tap place";
        placed.push_back(on);
    }
    // The whole flower: every petal around one centre, none at the tap place or the pile.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    // Grows one box around all petals. The limits start the wrong way round, so the first petal
    // replaces all four: spans of 100 to 150 and 140 to 200 in x give 100 to 200. That box is
    // inside the screen only if each petal is.
    for (const Rect& r : placed) {
        x0 = std::min(x0, r.minX()), y0 = std::min(y0, r.minY());
        x1 = std::max(x1, r.maxX()), y1 = std::max(y1, r.maxY());
    }
    EXPECT_TRUE(inside(Rect{x0, y0, x1 - x0, y1 - y0}, kScreen));
    // Inside the loop the earlier petals were checked before each Placed, so a shift caused by the
    // last petal's own Placed shows up only here.
    for (int j = 0; j < c.petals; ++j) {
        Rect now = petals[j]->getBoundingBox();
        EXPECT_NEAR(now.midX(), placed[j].midX(), 0.01f) << j;
        EXPECT_NEAR(now.midY(), placed[j].midY(), 0.01f) << j;
    }
    expectNoRecords(c.file);
}

INSTANTIATE_TEST_SUITE_P(Both, CompetitionFlowers,
                         ::testing::Values(FlowerCase{"flower1Making", "mothersDay/flowerMaking3/flower1Making_0.csb", 6,
                                                      true},
                                           FlowerCase{"flower2Making", "mothersDay/flowerMaking3/flower2Making_0.csb",
                                                      10, false}));

// --- the judges ----------------------------------------------------------------------------

TEST_F(PackCompetition, EachJudgeIsUnderItsArrowAndTheRaisedScoreBoardsLeaveThemFree) {
    // Arrow i belongs to node j(i + 1), so the first one points at j1.
    const Vec2 arrows[] = {{640.f, 580.18f}, {836.52f, 581.75f}};
    const float turned[] = {9.17f, 3.16f};
    std::vector<Rect> judges;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        Node* j = root->findChild("j" + std::to_string(i + 1));
        ASSERT_NE(j, nullptr);
        // The judge must hang directly from the root, as its box is given in its parent's space
        // and is compared with screen coordinates below.
        ASSERT_EQ(j->getParent(), root);
        Rect box = j->getBoundingBox();
        EXPECT_NEAR(box.minX(), worldBox(j).minX(), 0.01f);
        EXPECT_NEAR(box.minY(), worldBox(j).minY(), 0.01f);
        EXPECT_GE(box.size.width, 40.f);
        EXPECT_GE(box.size.height, 60.f);
        EXPECT_TRUE(box.containsPoint(arrows[i])) << box.minX() << "," << box.minY() << " " << box.size.width << "x"
                                                  << box.size.height;
        // y grows upwards, so the arrow's point has to be at the middle of the box or above it.
        // Sideways it may be up to 25 off: the centre of j1 must lie between 615 and 665.
        EXPECT_LE(box.midY(), arrows[i].y) << "the arrow points down onto it";
        EXPECT_NEAR(box.midX(), arrows[i].x, 25.f);
        expectClearOfButtons(box);
        judges.push_back(box);
    }
    // With no shared area, one touch cannot fall inside both judges.
    EXPECT_EQ(overlapArea(judges[0], judges[1]), 0.f);
    Node* table = root->findChild("table");
    ASSERT_NE(table, nullptr);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        Node* board = walk(root, "scoreBoard" + std::to_string(i) + "/board");
        ASSERT_NE(board, nullptr);
        EXPECT_TRUE(inside(worldBox(board), worldBox(table))) << "before the score the board hides behind the table";
        // The turn goes on the scoreBoard node and not on the board, so the board swings with its
        // parent. The check against the table has to come before this line, while the board is
        // still down.
        board->getParent()->setRotation(turned[i]);
        Rect up = worldBox(board);
        EXPECT_TRUE(inside(up, kScreen));
        EXPECT_GT(up.minY(), worldBox(table).maxY() - 1.f) << "raised above the table";
        for (const Rect& j : judges) EXPECT_EQ(overlapArea(up, j), 0.f) << "the board covers a judge";
        expectClearOfButtons(up);
    }
}

// --- the girls -----------------------------------------------------------------------------

TEST_F(PackCompetition, TheGirlsStandOnTheScreenDuringTheGameAndOnThePodiumAfterTheLineUp) {
    Node* girls[] = {root->findChild("girl1"), root->findChild("girl2"), root->findChild("girl3")};
    const char* bodies[] = {"centrBone/body", "centreBone/body", "centreBone/body"};
    for (Node* g : girls) ASSERT_NE(g, nullptr);
    // Measures only the body node, and anew on each call, so it follows every setPosition below.
    auto bodyOf = [&](int i) { return worldBox(walk(girls[i], bodies[i])); };
    // Gives back the three boxes in the order of girls. Because it returns a value, it can use
    // only EXPECT checks: a failing ASSERT returns nothing and would not compile here.
    auto expectOnScreenApart = [&](const char* when) {
        SCOPED_TRACE(when);
        Rect b[3];
        for (int i = 0; i < 3; ++i) {
            b[i] = bodyOf(i);
            EXPECT_TRUE(inside(b[i], kScreen, 2.f)) << i << ": " << b[i].minX() << "," << b[i].minY();
            EXPECT_GE(b[i].size.height, 150.f) << i << " too small to see";
            expectClearOfButtons(b[i]);
        }
        // Compares each pair once: 0 with 1, 0 with 2 and 1 with 2. A small overlap is allowed,
        // below a tenth of the first girl's body: for a body of 100 by 200 that is less than 2000.
        for (int i = 0; i < 3; ++i)
            for (int j = i + 1; j < 3; ++j)
                EXPECT_LT(overlapArea(b[i], b[j]), 0.1f * b[i].size.width * b[i].size.height) << i << " and " << j;
        return std::vector<Rect>(b, b + 3);
    };
    // Only girl1 is moved for this part; the other two are measured where the scene file puts
    // them.
    girls[0]->setPosition({500, 278});
    std::vector<Rect> game = expectOnScreenApart("during the game");
    // Pelora's petals and the judges stay clear of the girls while they can be tapped.
    for (const char* j : {"j1", "j2"})
        for (const Rect& b : game) EXPECT_EQ(overlapArea(b, worldBox(root->findChild(j))), 0.f) << j;
    // From here on all three girls are moved. The boxes in game are copies taken earlier, so they
    // do not change.
    girls[2]->setPosition({520, 420});
    girls[1]->setPosition({750, 470});
    girls[0]->setPosition({510, 460});
    std::vector<Rect> lineUp = expectOnScreenApart("after the line-up");
    // The lower edge of a body stands for the feet, so a larger minY means a higher step.
    EXPECT_GT(lineUp[0].minY(), lineUp[1].minY()) << "the winner stands highest";
    EXPECT_GT(lineUp[0].minY(), lineUp[2].minY());
    EXPECT_NEAR(lineUp[0].minY(), worldBox(walk(root, "podium/first")).maxY(), 3.f) << "Pelora on the top step";
    // The steps do not follow the numbers of the girls: girl3 stands on the second and girl2 on
    // the third. Feet and step may differ by up to 3.
    EXPECT_NEAR(lineUp[2].minY(), worldBox(walk(root, "podium/second")).maxY(), 3.f);
    EXPECT_NEAR(lineUp[1].minY(), worldBox(walk(root, "podium/third")).maxY(), 3.f);
}

}  // namespace

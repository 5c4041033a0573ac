// The baked files of the flower treatment scene, loaded the way the game loads them: every
// node the game looks up and every animation and frame range it plays is there and finds its
// nodes; the spray bottle, the watering can and the scissors are touchable at their places,
// apart from one another, whenever the game waits for a tap on them, and out of sight before
// they come in; the work shows (mist, dry growth cut away) and chapter 4's plant frames still
// hide everything chapter 5 added.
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

// The scene's own file name serves twice: SetUp loads the node tree from it, and attach() loads
// the main timeline from it again.
const char* const kScene = "planting/planting_0.csb";
const char* const kPlantsFile = "planting/plantGrowing/plantGrowing.csb";
const char* const kToolsFile = "planting/trowelAnim.csb";
// Joins the world boxes of the tool's direct children, leaving out deeper nodes and the tool's own
// box. The first child's box starts the union, so the default rectangle never takes part in it; a
// tool without children gives back that default rectangle.
Rect drawn(Node* tool) {
    Rect r{};
    bool first = true;
    for (Node* c : tool->getChildren()) {
        Rect b = worldBox(c);
        r = first ? b : unite(r, b);
        first = false;
    }
    return r;
}

// Seen on the screen: it and all its parents visible, and its box meets the screen.
bool onScreen(Node* n) {
    // The walk begins at the node itself, so one hidden ancestor is enough to answer no.
    for (Node* p = n; p; p = p->getParent())
        if (!p->isVisible()) return false;
    // The comparison is strict: a box that only touches the screen's edge, or has no area, counts
    // as unseen. Opacity plays no part, so callers that care about fading test getOpacity()
    // themselves.
    return area(intersection(worldBox(n), kScreen)) > 0.f;
}

// Gives each test a freshly loaded treatment scene in main_, with no timeline attached; a test
// attaches the timelines it needs and steps them by frame.
class PackTreatment : public PackTest {
protected:
    // The base SetUp must run first: it resets the engine and sets the resource root and search
    // paths that the load below depends on.
    void SetUp() override {
        PackTest::SetUp();
        main_ = SceneFiles::loadNode(kScene);
        keep(main_);
        main_->setPosition({0, 0});
    }
    // Shortens lookups to paths under main_. It hides the base class's two-argument at(), which is
    // why the call inside has to be qualified.
    Node* at(const std::string& path) { return PackTest::at(main_, path); }

    // A plain pointer: the reference is held by the base fixture's list, which TearDown clears
    // before it resets the engine.
    Node* main_ = nullptr;
};

// --- names, timelines, the ranges the game plays -------------------------------------------------

struct TimelineRun {
    std::string path;  // under mainNode ("" = mainNode itself)
    std::string file;
    // Separated by spaces and split with a string stream, so an animation name in this list cannot
    // itself contain a space.
    std::string animations;
    std::vector<std::pair<int, int>> ranges;  // played by number
};

// Neighbouring ranges share their border frame: 1170 ends one watering and starts the next. Such a
// frame has to look right both as an end and as a start, and the tests further down check many of
// them from both sides.
const TimelineRun kRuns[] = {
    {"", kScene, "", {{205, 405}}},
    {"girl", "skeleton/pelora/peloraAnim_1.csb", "smellingFlowers", {}},
    {"trowelWorking", kToolsFile, "showerBlinks", {{1140, 1170}, {1170, 1235}, {1235, 1300}}},
    {"treatFlowers", "planting/flowersTreatment/1/treatThempopUp.csb", "", {{0, 75}, {75, 125}, {125, 145}}},
    {"growingPlants", kPlantsFile, "sprayMovesIn sprayBlinks scissorMovesIn2 scissorBlink2",
     {{330, 450}, {550, 610}, {610, 680}, {680, 800}, {1000, 1110}, {1110, 1165}, {1165, 1245}}},
};

TEST_F(PackTreatment, EveryNodeTheGameLooksUpIsThereAndTheToolSpacesAreTheScreens) {
    // Reports what loading the scene recorded as missing and clears the list, so later checks
    // start from an empty one.
    expectNoRecords(kScene);
    for (const char* p : {"girl", "girl/centrBone/faceBone/lensBone/lens", "trowelWorking/trowel",
                          "trowelWorking/shower", "treatFlowers", "growingPlants/sparyBottle",
                          "growingPlants/scissor1"})
        EXPECT_NE(walk(main_, p), nullptr) << p;
    for (const char* space : {"trowelWorking", "growingPlants"}) {
        Node* n = at(space);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->getParent(), main_) << space;
        // An affine map is fixed by three points that are not on one line, as these are, so any
        // shift, scale, turn or skew of the space shows up in at least one of them. The tool
        // checks depend on this: they take getBoundingBox(), which is in the parent's space, and
        // compare it directly with the screen.
        for (Vec2 pt : {Vec2{0, 0}, Vec2{960, 640}, Vec2{320, 62}}) {
            Vec2 w = n->convertToWorldSpace(pt);
            EXPECT_NEAR(w.x, pt.x, 1e-3f) << space;
            EXPECT_NEAR(w.y, pt.y, 1e-3f) << space;
        }
    }
    EXPECT_FALSE(at("treatFlowers")->isVisible()) << "the game shows the bubble when it opens it";
}

TEST_F(PackTreatment, EveryTimelineFindsItsNodesWhereTheGameRunsItAndHasWhatItPlays) {
    for (const TimelineRun& r : kRuns) {
        SCOPED_TRACE(r.file + " on " + r.path);
        Node* target = r.path.empty() ? main_ : at(r.path);
        ASSERT_NE(target, nullptr);
        Timeline* t = attach(target, r.file);
        std::istringstream names(r.animations);
        for (std::string name; names >> name;) {
            EXPECT_TRUE(t->IsAnimationInfoExists(name)) << name;
            // Playing goes beyond the existence check above: anything it records as missing is
            // caught by expectNoRecords at the end of the row.
            t->play(name, false);
        }
        for (auto [a, b] : r.ranges) {
            // The timeline must reach the last frame of the range; for the last cut that means a
            // duration of at least 1245.
            EXPECT_GE(t->getDuration(), b);
            t->gotoFrameAndPlay(a, b, false);
        }
        // Checked and cleared once per row, so a missing asset is charged to the timeline that
        // caused it. The label can stay empty because the trace above already names the file and
        // its node.
        expectNoRecords("");
    }
    Node* card = load("book-3/scene.csb");
    Timeline* t = attach(card, "book-3/scene.csb");
    ASSERT_TRUE(t->IsAnimationInfoExists("plantingBook"));
    t->play("plantingBook", false);
    AnimationInfo a = t->getAnimationInfo("plantingBook");
    // Both end frames count, hence the + 1: indexes 0 to 239 are 240 frames, or 4 s at 60 frames a
    // second.
    EXPECT_LE((a.endIndex - a.startIndex + 1) / t->getFps(), 4.3f) << "the card closes before its animation ends";
    expectNoRecords("book-3/scene.csb");
}

TEST_F(PackTreatment, NightPassesIntoASunnyMorningBeforePeloraComesIn) {
    Timeline* t = attach(main_, kScene);
    Node* shade = at("nightShade");
    Node* sun = at("sun");
    ASSERT_NE(shade, nullptr);
    ASSERT_NE(sun, nullptr);
    t->gotoFrameAndPause(205);
    EXPECT_EQ(shade->getOpacity(), 0) << "chapter 4 ends by day";
    int darkest = 0;
    // Looks for the peak over the whole range, so the night may be darkest at any frame as long as
    // the shade reaches an opacity of 150 somewhere. The checks on either side hold both ends at
    // 0.
    for (int f = 205; f <= 405; ++f) {
        t->gotoFrameAndPause(f);
        darkest = std::max<int>(darkest, shade->getOpacity());
    }
    EXPECT_GE(darkest, 150) << "no night between the two days";
    t->gotoFrameAndPause(405);
    EXPECT_EQ(shade->getOpacity(), 0);
    EXPECT_GE(sun->getPositionY(), 450.f) << "the morning sun is not up";
    EXPECT_TRUE(kScreen.containsPoint(sun->getPosition()));
    // Counts the steps between the two frames, not the frames: 200 steps at 30 frames a second
    // take 6.667 s, which just fits.
    EXPECT_LE((405 - 205) / t->getFps(), 6.67f) << "Pelora comes in after 6.66 s";
}

TEST_F(PackTreatment, EverySoundTheSceneAsksForIsInThePack) {
    for (const char* s : {"expressions/girl-expression (2).mp3", "expressions/girl-expression (1).mp3",
                          "popups2/treatment-scene/popups (2).mp3", "popups2/treatment-scene/popups (1).mp3",
                          "popups2/treatment-scene/popups (5).mp3", "popups2/treatment-scene/treat them.mp3",
                          "flower-treatment/spray-bottle.mp3", "flower-treatment/water-sound.mp3",
                          "flower-treatment/scissor-loop.mp3"}) {
        std::vector<uint8_t> data;
        EXPECT_TRUE(FileUtils::get().getDataFromFile(s, data)) << s;
        // Being found is not enough: an empty file, or one of 1000 bytes or fewer, fails too.
        EXPECT_GT(data.size(), 1000u) << s;
    }
}

TEST_F(PackTreatment, TheBubbleOpensShowsTheToolsAndEndsOnTheSprayBottle) {
    Node* pop = at("treatFlowers");
    ASSERT_NE(pop, nullptr);
    Timeline* t = attach(pop, "planting/flowersTreatment/1/treatThempopUp.csb");
    Node* bubble = walk(pop, "bubble");
    ASSERT_NE(bubble, nullptr);
    t->gotoFrameAndPause(0);
    EXPECT_EQ(bubble->getScaleX(), 0.f);
    for (const char* tool : {"bubble/bottle", "bubble/can", "bubble/scissors"}) {
        // The frame jumps back from 125 to 75 for the next tool, so each pose has to depend on the
        // frame alone and not on what was shown before. 75 and 125 are the borders of the ranges
        // listed for this file in kRuns.
        t->gotoFrameAndPause(75);
        EXPECT_EQ(walk(pop, tool)->getScaleX(), 0.f) << tool << " shows before its step";
        t->gotoFrameAndPause(125);
        EXPECT_NEAR(walk(pop, tool)->getScaleX(), 1.f, 1e-3f) << tool;
    }
    // The bubble is already at full size on the frame where the tools are still at scale 0, so it
    // opens first and fills afterwards.
    t->gotoFrameAndPause(75);
    EXPECT_NEAR(bubble->getScaleX(), 1.f, 1e-3f);
    EXPECT_EQ(walk(pop, "bubble/tap")->getOpacity(), 0);
    t->gotoFrameAndPause(145);
    EXPECT_EQ(walk(pop, "bubble/tap")->getOpacity(), 255);
}

// The game stops the tools timeline at frame 0 (the bed not yet dug) and next plays it from
// the watering can's blink: the morning must already show the bed as planted, or the holes,
// mounds and plant food would pop up when the can first blinks.
TEST_F(PackTreatment, TheMorningShowsTheBedAsTheWateringCanFindsIt) {
    Node* tools = at("trowelWorking");
    ASSERT_NE(tools, nullptr);
    Timeline* mt = attach(main_, kScene);
    Timeline* tt = attach(tools, kToolsFile);
    // The order matters. The tools timeline puts the bed into its frame 0 state after the main
    // timeline has reached 205, so the planted look has to come from the main timeline as it runs
    // on to 405. With the two swapped, a bed overwritten by frame 0 would go unnoticed.
    mt->gotoFrameAndPause(205);
    tt->gotoFrameAndPause(0);
    // Starts the range as the game does, then jumps straight to its last frame, so the result does
    // not depend on any time passing.
    mt->gotoFrameAndPlay(205, 405, false);
    mt->gotoFrameAndPause(405);
    // A copy of the values that decide how a node looks. They must be copied, since the same nodes
    // are changed when the tools timeline moves to the blink.
    struct Look {
        Node* n;
        float scale;
        int opacity;
        bool visible;
        Vec2 at;
    };
    std::vector<Look> morning;
    // Collects the bed's nodes at every depth with an explicit stack. The four names are filtered
    // out only among the direct children, which drops their whole subtrees too: they are the tools
    // and supplies, not the bed.
    std::vector<Node*> stack;
    for (Node* c : tools->getChildren())
        if (c->getName() != "trowel" && c->getName() != "seedbag" && c->getName() != "fertilizer" &&
            c->getName() != "shower")
            stack.push_back(c);
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        morning.push_back({n, n->getScaleX(), n->getOpacity(), n->isVisible(), n->getPosition()});
        for (Node* c : n->getChildren()) stack.push_back(c);
    }
    // Keeps the comparison below from passing merely because few or no nodes were collected.
    ASSERT_GE(morning.size(), 12u);
    int mounds = 0;
    // rfind with position 0 is a prefix test: "mound2" counts, a name with "mound" further in does
    // not. The whole condition adds 1 or 0, so a mound scaled below 0.9 is not counted.
    for (const Look& l : morning) mounds += l.n->getName().rfind("mound", 0) == 0 && l.scale >= 0.9f;
    EXPECT_EQ(mounds, 3) << "the morning bed has no mounds";
    // Moves only the tools timeline, to the first frame of the blink; whatever differs from the
    // copies now would be seen to jump at that moment.
    tt->gotoFrameAndPause(tt->getAnimationInfo("showerBlinks").startIndex);
    for (const Look& l : morning) {
        SCOPED_TRACE(l.n->getName());
        EXPECT_NEAR(l.n->getScaleX(), l.scale, 1e-3f);
        EXPECT_EQ(l.n->getOpacity(), l.opacity);
        EXPECT_EQ(l.n->isVisible(), l.visible);
        EXPECT_NEAR(l.n->getPosition().x, l.at.x, 1e-3f);
        EXPECT_NEAR(l.n->getPosition().y, l.at.y, 1e-3f);
    }
    expectNoRecords("");
}

// --- the three tools -----------------------------------------------------------------------------------

enum Tool { kBottle, kShower, kScissors };
// Indexed by Tool, as are the tool and rest arrays below, so the order here must follow the enum.
// The spelling is the one the scene file uses for its nodes.
const char* const kToolNames[] = {"sparyBottle", "shower", "scissor1"};

// A moment the game waits for a tap: a timeline (plants or tools), frames, the tool, and
// whether the frames are a blink (the one place a tool's scale may pulse).
struct Wait {
    // True for the timeline on growingPlants, false for the one on trowelWorking.
    bool plants;
    std::string animation;  // all its frames, or "" for `frames`
    std::vector<int> frames;
    Tool tool;
};

// An empty animation name also selects the stricter scale check: exactly 1 on the listed frames,
// against 1 to 1.25 during a blink.
const Wait kWaits[] = {
    {true, "sprayBlinks", {}, kBottle},
    {true, "", {550, 610, 680}, kBottle},          // each spray ends where the next starts
    {false, "showerBlinks", {}, kShower},
    {false, "", {1140, 1170, 1235}, kShower},
    {true, "scissorBlink2", {}, kScissors},
    {true, "", {1000, 1105, 1110, 1165}, kScissors},  // 1105: the game lets the next cut come at +3.5 s
};

TEST_F(PackTreatment, EachToolIsTouchableWhereItIsDrawnAtItsPlaceWheneverTheGameWaitsForIt) {
    Node* plants = at("growingPlants");
    Node* tools = at("trowelWorking");
    ASSERT_TRUE(plants && tools);
    Timeline* pt = attach(plants, kPlantsFile);
    Timeline* tt = attach(tools, kToolsFile);
    Node* tool[3] = {plants->findChild(kToolNames[0]), tools->findChild(kToolNames[1]), plants->findChild(kToolNames[2])};
    for (int i = 0; i < 3; ++i) ASSERT_NE(tool[i], nullptr) << kToolNames[i];

    // The places: where each tool stands while its blink starts.
    Rect rest[3];
    // Each box is taken right after its jump, because the bottle and the scissors share one
    // timeline and the later jump to the scissors' blink moves it on.
    pt->gotoFrameAndPause(pt->getAnimationInfo("sprayBlinks").startIndex);
    rest[kBottle] = tool[kBottle]->getBoundingBox();
    tt->gotoFrameAndPause(tt->getAnimationInfo("showerBlinks").startIndex);
    rest[kShower] = tool[kShower]->getBoundingBox();
    pt->gotoFrameAndPause(pt->getAnimationInfo("scissorBlink2").startIndex);
    rest[kScissors] = tool[kScissors]->getBoundingBox();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(kToolNames[i]);
        EXPECT_GE(rest[i].size.width, 60.f);
        EXPECT_GE(rest[i].size.height, 60.f);
        // Equal areas mean that nothing of the box is cut off by the screen's edge.
        EXPECT_EQ(area(intersection(rest[i], kScreen)), area(rest[i]));
        // The plant timeline now stands at the scissors' blink, so the bottle's picture is
        // measured there against the place it had at its own blink: it must not have left in
        // between.
        Rect d = drawn(tool[i]);
        // Checked both ways, so neither box may be much larger than the other. A 100x60 touch box
        // inside a 100x100 picture passes here with 6000 of 6000, but fails the next line, where
        // 6000 is less than 7500.
        EXPECT_GE(area(intersection(d, rest[i])), 0.75f * area(rest[i]));
        EXPECT_GE(area(intersection(d, rest[i])), 0.75f * area(d));
        // j stops short of i, so each pair of tools is compared once and no tool with itself.
        for (int j = 0; j < i; ++j) EXPECT_EQ(area(intersection(rest[i], rest[j])), 0.f) << kToolNames[j];
    }
    // The rest of the rig the game leaves on the screen is not in the way.
    for (const char* other : {"seedbag", "fertilizer"}) {
        Rect o = tools->findChild(other)->getBoundingBox();
        for (int i = 0; i < 3; ++i) EXPECT_EQ(area(intersection(o, rest[i])), 0.f) << other << " / " << kToolNames[i];
    }

    for (const Wait& w : kWaits) {
        Timeline* t = w.plants ? pt : tt;
        std::vector<int> frames = w.frames;
        if (!w.animation.empty()) {
            AnimationInfo a = t->getAnimationInfo(w.animation);
            // The end index is included, so the last frame of the blink is checked as well.
            for (int f = a.startIndex; f <= a.endIndex; ++f) frames.push_back(f);
        }
        for (int f : frames) {
            SCOPED_TRACE(std::string(kToolNames[w.tool]) + " " + (w.animation.empty() ? "frame" : w.animation) + " " +
                         std::to_string(f));
            t->gotoFrameAndPause(f);
            Node* n = tool[w.tool];
            Rect b = n->getBoundingBox();
            EXPECT_TRUE(n->isVisible());
            // Compares centres and not whole boxes, since the pulse of a blink changes the box's
            // size but must not move the tool.
            EXPECT_NEAR(b.midX(), rest[w.tool].midX(), 0.5f);
            EXPECT_NEAR(b.midY(), rest[w.tool].midY(), 0.5f);
            EXPECT_NEAR(n->getRotation(), 0.f, 1e-3f);
            if (w.animation.empty()) {
                EXPECT_EQ(n->getScaleX(), 1.f) << "the game's bounce owns the scale here";
                EXPECT_EQ(n->getScaleY(), 1.f);
            } else {
                EXPECT_GE(n->getScaleX(), 1.f);
                EXPECT_LE(n->getScaleX(), 1.25f);
            }
            // The plant timeline's other tool, where the game has it then, is not in the way.
            if (w.plants) {
                Node* other = tool[w.tool == kBottle ? kScissors : kBottle];
                // The other tool matters only while it can be seen. Then its box must not hold the
                // centre of the awaited tool's place, where a tap is most likely to land.
                if (onScreen(other))
                    EXPECT_FALSE(other->getBoundingBox().containsPoint(rest[w.tool].center()));
            }
        }
    }
}

TEST_F(PackTreatment, BottleAndScissorsAreOutOfSightUntilTheyComeIn) {
    Node* plants = at("growingPlants");
    ASSERT_NE(plants, nullptr);
    Timeline* t = attach(plants, kPlantsFile);
    Node* bottle = plants->findChild("sparyBottle");
    Node* scissors = plants->findChild("scissor1");
    ASSERT_TRUE(bottle && scissors);
    const int sprayIn = t->getAnimationInfo("sprayMovesIn").startIndex;
    const int scissorIn = t->getAnimationInfo("scissorMovesIn2").startIndex;
    EXPECT_GT(sprayIn, 450) << "the bottle comes in after the flowers have grown";
    EXPECT_GT(scissorIn, 800) << "the scissors come in after the spraying";
    // The scissors' blink must be over before frame 1000, where the first cut begins.
    EXPECT_LT(t->getAnimationInfo("scissorBlink2").endIndex, 1000);
    // Looks at every fifth frame. The bottle is checked only up to its entrance, the scissors
    // through the whole loop, so they stay hidden while the flowers grow and are sprayed.
    for (int f = 0; f <= scissorIn; f += 5) {
        SCOPED_TRACE(f);
        t->gotoFrameAndPause(f);
        if (f < sprayIn) EXPECT_FALSE(onScreen(bottle));
        EXPECT_FALSE(onScreen(scissors));
    }
    // Once in, each stays on the screen to the end.
    for (int f : {t->getAnimationInfo("sprayMovesIn").endIndex, 800, 1245}) {
        t->gotoFrameAndPause(f);
        EXPECT_TRUE(onScreen(bottle)) << f;
    }
    for (int f : {t->getAnimationInfo("scissorMovesIn2").endIndex, 1245}) {
        t->gotoFrameAndPause(f);
        EXPECT_TRUE(onScreen(scissors)) << f;
    }
}

// --- the plants ----------------------------------------------------------------------------------------

TEST_F(PackTreatment, ChapterFourFramesShowNothingChapterFiveAdded) {
    Node* plants = at("growingPlants");
    ASSERT_NE(plants, nullptr);
    Timeline* t = attach(plants, kPlantsFile);
    // Ends up with 20 paths: the two tools, and for each of the three plants two dry parts and
    // four puffs of mist.
    std::vector<std::string> added = {"sparyBottle", "scissor1"};
    for (int k = 0; k < 3; ++k) {
        std::string n = std::to_string(k);
        added.push_back("plant" + n + "/dryLeaf");
        added.push_back("plant" + n + "/dryStem");
        for (int i = 0; i < 4; ++i) added.push_back("mist" + n + "/puff" + std::to_string(i));
    }
    for (int f = 0; f <= 330; ++f) {
        t->gotoFrameAndPause(f);
        for (const std::string& p : added) {
            Node* n = walk(plants, p);
            ASSERT_NE(n, nullptr) << p;
            // Hidden may mean either out of view or fully transparent, since a node at opacity 0
            // still counts as on screen for onScreen().
            EXPECT_TRUE(!onScreen(n) || n->getOpacity() == 0) << p << " at chapter 4's frame " << f;
        }
    }
    // Where chapter 4 stops and chapter 5 begins, the plants are as chapter 4 left them.
    t->gotoFrameAndPause(325);
    // The scales at 325 are kept and compared with those at 330, so the plants do not jump in size
    // between the two.
    float grown[3];
    for (int k = 0; k < 3; ++k) grown[k] = walk(plants, "plant" + std::to_string(k))->getScaleX();
    t->gotoFrameAndPause(330);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(walk(plants, "plant" + std::to_string(k))->getScaleX(), grown[k], 1e-3f);
}

TEST_F(PackTreatment, SprayingMistsEachFlowerInTurnAndCuttingTakesItsDryGrowthAway) {
    Node* plants = at("growingPlants");
    ASSERT_NE(plants, nullptr);
    Timeline* t = attach(plants, kPlantsFile);
    // The index is the plant's number. The ranges repeat those in kRuns for this file, so a change
    // there has to be made here too.
    const std::pair<int, int> spray[3] = {{550, 610}, {610, 680}, {680, 800}};
    const std::pair<int, int> cut[3] = {{1000, 1110}, {1110, 1165}, {1165, 1245}};
    // One puff above opacity 60 is enough to count as mist; anything fainter is taken as gone.
    auto misted = [&](int k) {
        for (int i = 0; i < 4; ++i)
            if (walk(plants, "mist" + std::to_string(k) + "/puff" + std::to_string(i))->getOpacity() > 60) return true;
        return false;
    };
    // True at the faintest trace of either dry part. It is not the opposite of bothDry: a leaf at
    // opacity 100 beside a hidden stem makes this true and bothDry false.
    auto dryShows = [&](int k) {
        for (const char* d : {"dryLeaf", "dryStem"}) {
            Node* n = walk(plants, "plant" + std::to_string(k) + "/" + d);
            if (onScreen(n) && n->getOpacity() > 0) return true;
        }
        return false;
    };
    // Asks for both parts at opacity 200 or more, so before a cut the growth must be plainly
    // there, while after it dryShows must find nothing at all.
    auto bothDry = [&](int k) {
        for (const char* d : {"dryLeaf", "dryStem"}) {
            Node* n = walk(plants, "plant" + std::to_string(k) + "/" + d);
            if (!onScreen(n) || n->getOpacity() < 200) return false;
        }
        return true;
    };
    t->gotoFrameAndPause(450);
    for (int k = 0; k < 3; ++k) {
        EXPECT_GE(walk(plants, "plant" + std::to_string(k))->getScaleX(), 1.1f) << "plant " << k << " has not grown full";
        EXPECT_TRUE(bothDry(k)) << "plant " << k << " has nothing to cut";
    }
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        int mistFrames = 0, otherMist = 0;
        for (int f = spray[k].first; f <= spray[k].second; ++f) {
            t->gotoFrameAndPause(f);
            mistFrames += misted(k);
            // The border frames belong to two sprays: 610 ends the first and starts the second, so
            // no flower may show mist there.
            for (int j = 0; j < 3; ++j) otherMist += (j != k && misted(j));
        }
        EXPECT_GE(mistFrames, 10) << "no mist over the flower being sprayed";
        EXPECT_EQ(otherMist, 0);
        t->gotoFrameAndPause(spray[k].second);
        for (int j = 0; j < 3; ++j) EXPECT_FALSE(misted(j)) << "mist hangs on after the spray " << j;
    }
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        t->gotoFrameAndPause(cut[k].first);
        // For cut 1, at frame 1110, plant 0 is already bare while plants 1 and 2 still have both
        // dry parts.
        for (int j = 0; j < 3; ++j) EXPECT_EQ(bothDry(j), j >= k) << "plant " << j << " before cut " << k;
        t->gotoFrameAndPause(cut[k].second);
        // For cut 1, at frame 1165, only plant 2 still shows dry growth. That frame also starts
        // cut 2, so plant 1 must be finished exactly as plant 2 is still whole.
        for (int j = 0; j < 3; ++j) EXPECT_EQ(dryShows(j), j > k) << "plant " << j << " after cut " << k;
    }
    // The mist is gone and the flowers stay full while the scissors work.
    t->gotoFrameAndPause(1245);
    for (int k = 0; k < 3; ++k) {
        EXPECT_FALSE(misted(k));
        EXPECT_GE(walk(plants, "plant" + std::to_string(k))->getScaleX(), 1.1f);
    }
}

// --- Pelora ----------------------------------------------------------------------------------------

TEST_F(PackTreatment, PeloraAtHerStopCoversNoTool) {
    Node* girl = at("girl");
    Node* body = walk(girl, "centrBone/body");
    ASSERT_NE(body, nullptr);
    // Her node stands to the right of the 960-wide screen, yet the next check wants her body
    // wholly on it: the body is drawn well to the left of the node's own position.
    girl->setPosition({1100.f, 327.41f});
    Rect b = worldBox(body);
    EXPECT_EQ(area(intersection(b, kScreen)), area(b));
    Node* plants = at("growingPlants");
    Timeline* t = attach(plants, kPlantsFile);
    t->gotoFrameAndPause(1245);  // both plant-timeline tools at their places
    // World boxes are used because the body sits deep in the skeleton. No tools timeline is
    // attached here, so the watering can is measured where the scene file puts it.
    for (const char* p : {"growingPlants/sparyBottle", "growingPlants/scissor1", "trowelWorking/shower"})
        EXPECT_EQ(area(intersection(worldBox(at(p)), b)), 0.f) << p;
}

}  // namespace

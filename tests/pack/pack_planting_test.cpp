// The baked files of the planting scene, loaded the way the game loads them: every node the
// game looks up and every animation and frame range it plays is there, each timeline finds
// its nodes on the node the game runs it on, the file starts as the game expects (popup and
// day cards hidden, no plants yet), and the tools are touchable where they are drawn at every
// moment the game waits for a tap on them: at their places, apart from one another, the
// trowel under the arrow. Pelora stands right of the bed and leaves the screen when she goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "engine/assets/FileUtils.h"
#include "engine/core/Log.h"
#include "engine/director/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"
#include "engine/timeline/SceneFiles.h"
#include "engine/timeline/Timeline.h"
#include "pack_test_support.h"

using namespace eng;
using namespace pack;

namespace {

const char* const kScene = "planting/planting.csb";
const char* const kToolsFile = "planting/trowelAnim.csb";
const char* const kTools[4] = {"trowel", "seedbag", "fertilizer", "shower"};
const Vec2 kArrow{102.85f, 260.49f};
// Where a tool's pictures are drawn on the screen: the union of its children's boxes.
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

class PackPlanting : public PackTest {
protected:
    void SetUp() override {
        PackTest::SetUp();
        main_ = SceneFiles::loadNode(kScene);
        keep(main_);
        main_->setPosition({0, 0});  // as the game adds it: anchor (0, 0) at the origin
    }
    Node* at(const std::string& path) { return PackTest::at(main_, path); }

    Node* main_ = nullptr;
};

// --- names, timelines, starting state ---------------------------------------------------------

struct TimelineRun {
    std::string path;        // under mainNode ("" = mainNode itself)
    std::string file;
    std::string animations;  // space-separated names the game plays
    int lastFrameAtLeast;    // the last frame of a range the game plays by number
};

const TimelineRun kRuns[] = {
    {"", kScene, "dayToNight NIghtToDay", 0},
    {"trowelWorking", kToolsFile,
     "troewlBlinks0 holeDigging0 holeDigging00 holeDigging1 holeDigging11 holeDigging2 holeDigging22 "
     "seedBagBlinks0 seedBagBlinks1 seedBagBlinks2 seedingAnim0 seedingAnim1 seedingAnim2 "
     "fertilizerBlinks0 fertilizerBlinks1 fertilizerBlinks2 fertilizerAnim0 fertilizerAnim1 fertilizerAnim2 "
     "showerBlinks",
     1300},
    {"girl", "skeleton/pelora/peloraAnim_1.csb", "smellingFlowers", 0},
    {"growingPlants", "planting/plantGrowing/plantGrowing.csb", "", 325},
    {"popUp", "planting/planting/popUpAnim.csb", "growPlants", 140},
    {"afterOnDay", "planting/2/afterOneDay.csb", "afterOneDayAnim", 0},
    {"after2Days", "planting/NewFolder/after2Days.csb", "after2Days", 0},
};

TEST_F(PackPlanting, EveryNodeTheGameLooksUpIsThereAndTheToolSpaceIsTheScreens) {
    expectNoRecords(kScene);
    for (const char* p : {"trowelWorking", "girl", "popUp", "growingPlants", "afterOnDay", "after2Days",
                          "girl/centrBone/faceBone/lensBone/lens"})
        EXPECT_NE(walk(main_, p), nullptr) << p;
    Node* tools = at("trowelWorking");
    ASSERT_NE(tools, nullptr);
    EXPECT_EQ(tools->getParent(), main_);
    for (const char* t : kTools) EXPECT_NE(tools->findChild(t), nullptr) << t;
    // The game compares boxes in the tools' space with screen points: that space must be the screen's.
    for (Vec2 pt : {Vec2{0, 0}, Vec2{960, 640}, Vec2{102.85f, 207.f}}) {
        Vec2 w = tools->convertToWorldSpace(pt);
        EXPECT_NEAR(w.x, pt.x, 1e-3f);
        EXPECT_NEAR(w.y, pt.y, 1e-3f);
    }
}

TEST_F(PackPlanting, EveryTimelineFindsItsNodesWhereTheGameRunsItAndHasWhatItPlays) {
    for (const TimelineRun& r : kRuns) {
        SCOPED_TRACE(r.file + " on " + r.path);
        Node* target = r.path.empty() ? main_ : at(r.path);
        ASSERT_NE(target, nullptr);
        Timeline* t = attach(target, r.file);
        std::istringstream names(r.animations);
        for (std::string name; names >> name;) {
            EXPECT_TRUE(t->IsAnimationInfoExists(name)) << name;
            t->play(name, false);
        }
        EXPECT_GE(t->getDuration(), r.lastFrameAtLeast);
        if (r.lastFrameAtLeast > 0) t->gotoFrameAndPlay(0, r.lastFrameAtLeast, false);
        expectNoRecords("");
    }
    Node* card = load("book-3/scene3.csb");
    Timeline* t = attach(card, "book-3/scene3.csb");
    EXPECT_TRUE(t->IsAnimationInfoExists("scene3"));
    t->play("scene3", false);
    expectNoRecords("book-3/scene3.csb");
}

TEST_F(PackPlanting, FileStartsWithThePopupAndCardsHiddenAndNoPlantsYet) {
    for (const char* p : {"popUp", "afterOnDay", "after2Days"}) EXPECT_FALSE(at(p)->isVisible()) << p;
    Node* plants = at("growingPlants");
    ASSERT_NE(plants, nullptr);
    Timeline* t = attach(plants, "planting/plantGrowing/plantGrowing.csb");
    t->gotoFrameAndPause(0);  // where the game stops it at creation
    for (int k = 0; k < 3; ++k) EXPECT_EQ(at("growingPlants/plant" + std::to_string(k))->getScaleX(), 0.f) << k;
    // By the last watering every plant stands in the bed and flowers.
    t->gotoFrameAndPause(325);
    Rect bed = worldBox(at("bed"));
    for (int k = 0; k < 3; ++k) {
        Node* plant = at("growingPlants/plant" + std::to_string(k));
        EXPECT_GE(plant->getScaleX(), 0.9f) << k;
        EXPECT_TRUE(bed.containsPoint(plant->getPosition())) << "plant " << k << " grows outside the bed";
        EXPECT_GE(walk(plant, "bloom")->getScaleX(), 0.9f) << k;
    }
}

TEST_F(PackPlanting, NightFallsAndDayBreaks) {
    Timeline* t = attach(main_, kScene);
    Node* shade = at("nightShade");
    ASSERT_NE(shade, nullptr);
    AnimationInfo night = t->getAnimationInfo("dayToNight"), day = t->getAnimationInfo("NIghtToDay");
    t->gotoFrameAndPause(night.startIndex);
    EXPECT_EQ(shade->getOpacity(), 0);
    t->gotoFrameAndPause(night.endIndex);
    EXPECT_GE(shade->getOpacity(), 150);
    t->gotoFrameAndPause(day.startIndex);
    EXPECT_GE(shade->getOpacity(), 150);
    t->gotoFrameAndPause(day.endIndex);
    EXPECT_EQ(shade->getOpacity(), 0);
    // The night falls within the 6.66 s the game waits.
    EXPECT_LE((night.endIndex - night.startIndex + 1) / t->getFps(), 6.66f);
    EXPECT_LE((day.endIndex - day.startIndex + 1) / t->getFps(), 6.66f);
}

// --- the tools -------------------------------------------------------------------------------------

// A moment the game waits for a tap: a frame of the tools timeline and the tool tapped there.
struct Wait {
    std::string what;  // an animation whose every frame is a wait, or "" for `frame`
    int frame;
    int tool;          // index into kTools
    bool arrow;        // the arrow is shown over the trowel
};

std::vector<Wait> waits(Timeline* t) {
    auto end = [&](const char* a) { return t->getAnimationInfo(a).endIndex; };
    std::vector<Wait> w = {
        {"troewlBlinks0", 0, 0, false},
        {"", end("holeDigging00"), 0, true},
        {"", end("holeDigging11"), 0, true},
    };
    for (int k = 0; k < 3; ++k) {
        std::string n = std::to_string(k);
        w.push_back({"seedBagBlinks" + n, 0, 1, false});
        w.push_back({"", end(("seedingAnim" + n).c_str()), k < 2 ? 1 : 2, false});
        w.push_back({"fertilizerBlinks" + n, 0, 2, false});
        w.push_back({"", end(("fertilizerAnim" + n).c_str()), k < 2 ? 2 : 3, false});
    }
    w.push_back({"", end("holeDigging22"), 1, false});
    w.push_back({"showerBlinks", 0, 3, false});
    for (int f : {1170, 1235, 1300}) w.push_back({"", f, 3, false});
    return w;
}

TEST_F(PackPlanting, EachToolIsTouchableWhereItIsDrawnAtItsPlaceWheneverTheGameWaitsForIt) {
    Node* tools = at("trowelWorking");
    ASSERT_NE(tools, nullptr);
    Timeline* t = attach(tools, kToolsFile);
    Node* tool[4];
    Rect rest[4];
    t->gotoFrameAndPause(0);
    for (int i = 0; i < 4; ++i) {
        tool[i] = tools->findChild(kTools[i]);
        ASSERT_NE(tool[i], nullptr) << kTools[i];
        rest[i] = tool[i]->getBoundingBox();
        EXPECT_GE(rest[i].size.width, 60.f) << kTools[i];
        EXPECT_GE(rest[i].size.height, 60.f) << kTools[i];
        EXPECT_EQ(area(intersection(rest[i], kScreen)), area(rest[i])) << kTools[i];
        // The box the game tests is where the tool's pictures are.
        Rect d = drawn(tool[i]);
        EXPECT_GE(area(intersection(d, rest[i])), 0.75f * area(rest[i])) << kTools[i];
        EXPECT_GE(area(intersection(d, rest[i])), 0.75f * area(d)) << kTools[i];
        for (int j = 0; j < i; ++j)
            EXPECT_EQ(area(intersection(rest[i], rest[j])), 0.f) << kTools[j] << " and " << kTools[i];
    }
    EXPECT_TRUE(rest[0].containsPoint(pointedAt(kArrow))) << "the arrow points beside the trowel";
    EXPECT_TRUE(rest[0].containsPoint({kArrow.x, kArrow.y - 60.f})) << "the trowel is not just below the arrow";

    for (const Wait& w : waits(t)) {
        std::vector<int> frames;
        if (w.what.empty()) {
            frames.push_back(w.frame);
        } else {
            AnimationInfo a = t->getAnimationInfo(w.what);
            for (int f = a.startIndex; f <= a.endIndex; ++f) frames.push_back(f);
        }
        for (int f : frames) {
            SCOPED_TRACE((w.what.empty() ? std::string("frame") : w.what) + " " + std::to_string(f));
            t->gotoFrameAndPause(f);
            // Every tool is at its place (a blink only pulses): the tapped one and the others.
            for (int i = 0; i < 4; ++i) {
                Rect b = tool[i]->getBoundingBox();
                EXPECT_NEAR(b.midX(), rest[i].midX(), 0.5f) << kTools[i];
                EXPECT_NEAR(b.midY(), rest[i].midY(), 0.5f) << kTools[i];
                EXPECT_GE(b.size.width, 0.95f * rest[i].size.width) << kTools[i];
                EXPECT_LE(b.size.width, 1.25f * rest[i].size.width) << kTools[i];
                EXPECT_NEAR(tool[i]->getRotation(), 0.f, 1e-3f) << kTools[i];
            }
            Rect b = tool[w.tool]->getBoundingBox();
            EXPECT_TRUE(b.containsPoint(rest[w.tool].center())) << kTools[w.tool];
            // A touch on the waiting tool's middle meets no other tool first.
            for (int i = 0; i < w.tool; ++i)
                EXPECT_FALSE(tool[i]->getBoundingBox().containsPoint(rest[w.tool].center())) << kTools[i];
            if (w.arrow) {
                EXPECT_TRUE(b.containsPoint(pointedAt(kArrow)));
            }
        }
    }
}

TEST_F(PackPlanting, WorkFitsTheGamesWaitsAndLeavesItsMarkInTheBed) {
    Node* tools = at("trowelWorking");
    ASSERT_NE(tools, nullptr);
    Timeline* t = attach(tools, kToolsFile);
    // (animation, seconds the game gives it before it plays the next one)
    const std::pair<const char*, float> fits[] = {
        {"holeDigging0", 2.f}, {"holeDigging00", 2.f}, {"holeDigging1", 2.f}, {"holeDigging11", 1.66f},
        {"holeDigging2", 1.66f}, {"holeDigging22", 2.f}, {"seedingAnim0", 3.33f}, {"seedingAnim1", 3.33f},
        {"seedingAnim2", 3.33f}, {"fertilizerAnim0", 2.33f}, {"fertilizerAnim1", 3.33f}, {"fertilizerAnim2", 2.16f}};
    for (const auto& [name, secs] : fits) {
        AnimationInfo a = t->getAnimationInfo(name);
        EXPECT_LE((a.endIndex - a.startIndex) / t->getFps(), secs + 1e-3f) << name;
    }
    // Each dig makes its hole; the bed shows every hole once all three are dug.
    t->play("holeDigging22", false);
    t->gotoFrameAndPause(t->getAnimationInfo("holeDigging22").endIndex);
    for (int k = 0; k < 3; ++k) EXPECT_GE(tools->findChild("hole" + std::to_string(k))->getScaleX(), 0.9f) << k;
    // At the first dig hint nothing is dug yet.
    t->gotoFrameAndPause(t->getAnimationInfo("troewlBlinks0").startIndex);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(tools->findChild("hole" + std::to_string(k))->getScaleX(), 0.f) << k;
    // The holes lie in the bed.
    Rect bed = worldBox(at("bed"));
    for (int k = 0; k < 3; ++k) {
        Vec2 h = tools->findChild("hole" + std::to_string(k))->getPosition();
        EXPECT_TRUE(bed.containsPoint(h)) << k;
    }
}

// --- Pelora ----------------------------------------------------------------------------------------

TEST_F(PackPlanting, PeloraStandsRightOfTheBedAtHerStopAndIsGoneWhenSheLeaves) {
    Node* girl = at("girl");
    Node* body = walk(girl, "centrBone/body");
    ASSERT_NE(body, nullptr);
    girl->setPosition({1100.f, 327.41f});
    Rect b = worldBox(body);
    EXPECT_EQ(area(intersection(b, kScreen)), area(b)) << "she is drawn off the screen";
    EXPECT_GE(b.minX(), worldBox(at("bed")).maxX() - 10.f) << "she stands in the bed";
    EXPECT_LE(b.minY(), 140.f) << "her feet on the grass";
    EXPECT_GE(b.size.height, 200.f);
    Node* tools = at("trowelWorking");
    for (const char* t : kTools) {
        Rect r = worldBox(tools->findChild(t));
        EXPECT_EQ(area(intersection(r, b)), 0.f) << "she covers the " << t;
    }
    girl->setPosition({1600.f, 327.41f});
    EXPECT_GE(worldBox(body).minX(), 960.f);
}

}  // namespace

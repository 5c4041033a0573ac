// The rub of chapter 6 on a small stage: a 40 x 40 tool resting at (100, 100) and a
// 100 x 100 target at (400, 300). Progress counts overlapping move events; opacity never
// wraps; the rubbing sound starts once and stops off the target or on a release; a tool
// follows only the finger that picked it and cannot be caught while it slides home.
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Layer.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "story/Rub.h"
#include "tests/support/GameHarness.h"
#include "toolkit/Music.h"

using namespace eng;

namespace {

const char* kFile = "shop-decoration-scene/Pencil Sounds.mp3";
const char* kLoop = "play shop-decoration-scene/Pencil Sounds.mp3 loop=1";
constexpr Vec2 kHome{100, 100};
constexpr Vec2 kOver{400, 300};
constexpr Vec2 kAway{700, 500};

Node* box(Layer* layer, Vec2 at, Size size) {
    Node* n = Node::create();
    n->setContentSize(size);
    n->setAnchorPoint({0.5f, 0.5f});
    n->setPosition(at);
    layer->addChild(n);
    return n;
}

}  // namespace

class RubTest : public GameHarness {
protected:
    void SetUp() override {
        GameHarness::SetUp();
        startWith([this] {
            Scene* scene = Scene::create();
            Layer* layer = Layer::create();
            scene->addChild(layer);
            music = std::make_unique<Music>();
            sound = std::make_unique<RubSound>(*music, kFile);
            rub = std::make_unique<Rub>(*sound);
            tool = box(layer, kHome, {40, 40});
            target = box(layer, kOver, {100, 100});
            second = box(layer, {0, 0}, {10, 10});
            rub->setTool(tool, kHome);
            rub->setOnHome([this] { ++homes; });
            return scene;
        });
        advance(0.1);
    }
    void TearDown() override {
        rub.reset();
        sound.reset();
        GameHarness::TearDown();
    }
    // Raises the target itself; lowers `second` too when asked.
    void aim(uint8_t start, bool lowerSecond = false, uint8_t secondStart = 255) {
        target->setOpacity(start);
        second->setOpacity(secondStart);
        std::vector<Rub::Layer> layers{{target, +1}};
        if (lowerSecond) layers.push_back({second, -1});
        rub->setTarget(target, layers);
        rub->arm();
    }
    std::unique_ptr<Music> music;
    std::unique_ptr<RubSound> sound;
    std::unique_ptr<Rub> rub;
    Node* tool = nullptr;
    Node* target = nullptr;
    Node* second = nullptr;
    int homes = 0;
};

TEST_F(RubTest, EachOverlappingMoveStepsOnceAndTheRubEndsJustAbove150) {
    struct Case {
        uint8_t start;
        int movesToDone;
    };
    // 255 must not wrap to 0 on its first step: it stays 255 and is done at once.
    for (Case c : {Case{0, 151}, Case{40, 111}, Case{150, 1}, Case{151, 1}, Case{255, 1}}) {
        SCOPED_TRACE(int(c.start));
        aim(c.start);
        ASSERT_TRUE(rub->pick(kHome, 0));
        EXPECT_EQ(rub->move(kAway, 0), Rub::Move::Off);  // away from the target: no step
        EXPECT_EQ(target->getOpacity(), c.start);
        int moves = 0;
        Rub::Move last = Rub::Move::Over;
        while (last == Rub::Move::Over && moves < 300) {
            // Far or near, a move over the target counts one.
            last = rub->move(kOver + Vec2{moves % 2 ? 30.f : -30.f, 0}, 0);
            ++moves;
            if (last == Rub::Move::Over) {
                EXPECT_EQ(target->getOpacity(), std::min(255, c.start + moves));
            }
        }
        EXPECT_EQ(last, Rub::Move::Done);
        EXPECT_EQ(moves, c.movesToDone);
        EXPECT_EQ(rub->overlappingMoves(), c.movesToDone);
        EXPECT_EQ(target->getOpacity(), 255);
        EXPECT_FALSE(rub->isArmed());
        EXPECT_FALSE(rub->isHeld());
        // Done: further moves are not the rub's any more, and the tool stays where it was.
        Vec2 at = tool->getPosition();
        EXPECT_EQ(rub->move(kAway, 0), Rub::Move::Ignored);
        EXPECT_EQ(tool->getPosition(), at);
        tool->setPosition(kHome);
    }
}

TEST_F(RubTest, ALoweredLayerStopsAtZeroAndIsClearedAtTheEnd) {
    aim(40, true, 5);
    ASSERT_TRUE(rub->pick(kHome, 0));
    for (int i = 0; i < 20; ++i) rub->move(kOver, 0);
    EXPECT_EQ(second->getOpacity(), 0);  // not 241
    EXPECT_EQ(target->getOpacity(), 60);
    while (rub->move(kOver, 0) == Rub::Move::Over) {
    }
    EXPECT_EQ(second->getOpacity(), 0);
    EXPECT_EQ(target->getOpacity(), 255);
}

TEST(SteppedOpacity, SaturatesBothWays) {
    struct Case {
        uint8_t from;
        int step;
        uint8_t to;
    };
    for (Case c : {Case{255, +1, 255}, Case{254, +1, 255}, Case{0, -1, 0}, Case{1, -1, 0}, Case{100, +1, 101},
                   Case{100, -1, 99}})
        EXPECT_EQ(steppedOpacity(c.from, c.step), c.to) << int(c.from) << " " << c.step;
}

TEST_F(RubTest, TheSoundStartsOnceOverTheTargetAndStopsOffItOrOnRelease) {
    aim(40);
    ASSERT_TRUE(rub->pick(kHome, 0));
    mark();
    rub->move(kAway, 0);  // nothing plays yet: nothing to stop
    EXPECT_TRUE(eventsSinceMark("sound").empty());
    for (int i = 0; i < 10; ++i) rub->move(kOver, 0);
    EXPECT_EQ(eventsSinceMark("sound"), std::vector<std::string>{kLoop});
    EXPECT_TRUE(sound->isOn());
    rub->move(kAway, 0);
    rub->move(kAway + Vec2{10, 0}, 0);
    EXPECT_EQ(eventsSinceMark("sound"), (std::vector<std::string>{kLoop, "stop-all"}));
    EXPECT_FALSE(sound->isOn());
    rub->move(kOver, 0);
    rub->release(0);
    EXPECT_EQ(eventsSinceMark("sound"), (std::vector<std::string>{kLoop, "stop-all", kLoop, "stop-all"}));
    // The opacity gained stays.
    EXPECT_EQ(target->getOpacity(), 40 + 11);
}

TEST_F(RubTest, ALetGoToolSlidesHomeAndOnlyItsOwnFingerMovesIt) {
    aim(40);
    EXPECT_FALSE(rub->pick(kAway, 0));  // not on the tool
    ASSERT_TRUE(rub->pick(kHome, 0));
    // A second finger neither moves nor lets go the tool.
    EXPECT_EQ(rub->move(kAway, 1), Rub::Move::Ignored);
    EXPECT_EQ(tool->getPosition(), kHome);
    rub->release(1);
    EXPECT_TRUE(rub->isHeld());
    rub->move(kOver, 0);
    rub->release(0);
    EXPECT_TRUE(rub->isReturning());

    // While it slides home, a new touch that did not pick it cannot drag it, and one on
    // the tool does not pick it.
    advance(0.2);
    Vec2 sliding = tool->getPosition();
    EXPECT_NE(sliding, kOver);
    EXPECT_NE(sliding, kHome);
    EXPECT_FALSE(rub->pick(kAway, 0));
    EXPECT_EQ(rub->move(kAway, 0), Rub::Move::Ignored);
    EXPECT_FALSE(rub->pick(sliding, 0));
    EXPECT_EQ(rub->move(kOver, 0), Rub::Move::Ignored);
    EXPECT_EQ(target->getOpacity(), 41);
    advance(0.4);
    EXPECT_EQ(tool->getPosition(), kHome);
    EXPECT_FALSE(rub->isReturning());
    EXPECT_EQ(homes, 1);
    EXPECT_TRUE(rub->pick(kHome, 2));  // home again: any finger may pick it up
    EXPECT_EQ(rub->move(kOver, 2), Rub::Move::Over);
}

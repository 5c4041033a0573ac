/*
 * Checks that a particle system takes its settings from a JSON file and then emits, moves, ends
 * and draws its particles as they say. A typical test writes the file, creates the system from it,
 * puts it on the running scene and steps the Director by a fixed 1/30 s, so that positions and
 * counts can be worked out by hand. The order matters: create reads the file by name, and a system
 * off the stage emits nothing.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/director/Director.h"
#include "engine/render/Renderer.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Scene.h"
#include "tests/engine/assets_test_support.h"

using namespace eng;
using asset_test::recorded;

namespace {

constexpr float kDt = 1.f / 30.f;

class ParticleTest : public asset_test::EngineStateTest {
protected:
    // Starts an empty scene the first time and answers the running one after that, so a test may
    // call it repeatedly.
    Scene* stage() {
        Director& d = Director::get();
        if (!d.getRunningScene()) d.runWithScene(Scene::create());
        return d.getRunningScene();
    }
    static void frames(int n) {
        for (int i = 0; i < n; ++i) Director::get().mainLoop(kDt);
    }
    ParticleSystem* load(const std::string& name, const std::string& json) {
        root.write(name, json);
        return ParticleSystem::create(name);
    }
};

// One particle flying right at 90 points a second, falling under gravity.
const char* kSingle = R"({"format": "particle-file/1", "maxParticles": 1, "emissionRate": 30,
    "life": 60, "speed": 90, "angle": 0, "gravity": [0, -60], "startSize": 4, "endSize": 4})";

// Fills and dies quickly: 300 a second is 10 a frame, which reaches the cap of 40 in about four
// frames, and lives run from 0.3 to 0.7 s. The wide variances make positions depend on the random
// draws.
const char* kBurst = R"({"maxParticles": 40, "emissionRate": 300, "duration": -1, "life": 0.5,
    "lifeVariance": 0.2, "speed": 120, "speedVariance": 60, "angle": 90, "angleVariance": 180,
    "gravity": [0, -200], "positionVariance": [5, 5], "startSize": 10, "startSizeVariance": 3,
    "endSize": 2, "startColor": [255, 200, 0, 255], "endColor": [255, 0, 0, 0]})";

TEST_F(ParticleTest, AParticleFollowsItsSpeedAndGravityFrameByFrame) {
    ParticleSystem* p = load("particles/one.plist", kSingle);
    p->setPosition(100, 200);
    stage()->addChild(p);
    // The first frame gives birth without moving the particle, so the 30 frames that follow are
    // one whole second of motion.
    frames(1);
    ASSERT_EQ(p->getParticleCount(), 1u);
    EXPECT_EQ(p->getParticles()[0].position, (Vec2{100, 200})) << "born at the emitter";
    frames(30);
    const auto& q = p->getParticles()[0];
    EXPECT_NEAR(q.position.x, 100 + 90 * 1.0, 1e-3) << "one second at 90 points a second";
    EXPECT_NEAR(q.velocity.y, -60 * 1.0, 1e-3) << "gravity for one second";
    // The range is loose because the fall depends on the order of the steps: adding gravity before
    // each move gives 31 points, after it 29, and both fit.
    EXPECT_LT(q.position.y, 200 - 25);  // about half of g t^2 (30) below
    EXPECT_GT(q.position.y, 200 - 35);
}

TEST_F(ParticleTest, TheSameFileGivesTheSameParticlesAndAnotherSeedOthers) {
    // Copies the positions out before taking the system off the stage, so that one run does not
    // leave its system in the next. A null seed leaves the system on the seed it starts with.
    auto run = [&](uint64_t* seed) {
        ParticleSystem* p = ParticleSystem::create("particles/burst.plist");
        if (seed) p->setSeed(*seed);
        p->setPosition(480, 320);
        stage()->addChild(p);
        frames(20);
        std::vector<Vec2> out;
        for (const auto& q : p->getParticles()) out.push_back(q.position);
        p->removeFromParent();
        return out;
    };
    root.write("particles/burst.plist", kBurst);
    std::vector<Vec2> a = run(nullptr), b = run(nullptr);
    uint64_t other = 12345;
    std::vector<Vec2> c = run(&other);
    // Two empty lists would be equal and prove nothing.
    ASSERT_GT(a.size(), 10u);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

TEST_F(ParticleTest, ParticlesDoNotDisturbTheSharedRandomSource) {
    Random::shared().seed(7);
    // A separate generator with the same seed tells what the shared one must give next. A single
    // draw from the shared source by the particles would move it on.
    uint64_t expected = Random(7).next();
    ParticleSystem* p = load("particles/burst.plist", kBurst);
    stage()->addChild(p);
    frames(10);
    ASSERT_GT(p->getParticleCount(), 0u);
    EXPECT_EQ(Random::shared().next(), expected);
}

TEST_F(ParticleTest, StopLetsParticlesDieAndResetStartsAgain) {
    ParticleSystem* p = load("particles/burst.plist", kBurst);
    stage()->addChild(p);
    EXPECT_TRUE(p->isActive()) << "a new system emits";
    frames(10);
    size_t alive = p->getParticleCount();
    ASSERT_GT(alive, 0u);
    EXPECT_LE(alive, 40u) << "never more than maxParticles";
    p->stopSystem();
    EXPECT_FALSE(p->isActive());
    frames(1);
    EXPECT_LE(p->getParticleCount(), alive) << "no new particles after stop";
    frames(30);  // longer than the longest life (0.7 s)
    EXPECT_EQ(p->getParticleCount(), 0u);
    EXPECT_TRUE(p->isFinished());
    p->resetSystem();
    EXPECT_TRUE(p->isActive());
    frames(2);
    EXPECT_GT(p->getParticleCount(), 0u);
}

TEST_F(ParticleTest, AFiniteDurationStopsByItself) {
    ParticleSystem* p = load("particles/short.plist",
                             R"({"maxParticles": 100, "emissionRate": 60, "duration": 0.5, "life": 5})");
    stage()->addChild(p);
    // Half a second is 15 frames. Checking at 14 (0.467 s) and 16 (0.533 s) keeps clear of the
    // frame where rounding decides.
    frames(14);
    EXPECT_TRUE(p->isActive());
    frames(2);  // 16 frames > 0.5 s
    EXPECT_FALSE(p->isActive());
    size_t n = p->getParticleCount();
    EXPECT_NEAR(double(n), 30.0, 1.0) << "60 a second for half a second";
    // With a life of 5 s no particle dies in these 26 frames, so a steady count means that nothing
    // more was emitted.
    frames(10);
    EXPECT_EQ(p->getParticleCount(), n);
}

TEST_F(ParticleTest, AStoppedSystemAddedToTheStageStaysStopped) {
    ParticleSystem* p = load("particles/burst.plist", kBurst);
    // A new system emits by itself, so this checks that joining the stage does not start a stopped
    // one again.
    p->stopSystem();
    stage()->addChild(p);
    frames(10);
    EXPECT_EQ(p->getParticleCount(), 0u);
}

TEST_F(ParticleTest, NothingMovesOffTheStage) {
    RefPtr<ParticleSystem> p = load("particles/burst.plist", kBurst);
    frames(10);  // never added to a running scene
    EXPECT_EQ(p->getParticleCount(), 0u);
}

TEST_F(ParticleTest, MovingTheEmitterLeavesParticlesWhereTheyAre) {
    ParticleSystem* p = load("particles/one.plist", kSingle);
    p->setPosition(100, 200);
    stage()->addChild(p);
    frames(1);
    p->setPosition(500, 500);
    frames(1);
    // One frame from x = 100 gives 100 + 90 / 30 = 103; a particle that followed its emitter would
    // be near 503.
    EXPECT_NEAR(p->getParticles()[0].position.x, 103, 1e-3);
}

// A file that is there but refused must end like one that is absent: a system that is not null,
// empty and inactive, and a record under the file's name.
TEST_F(ParticleTest, AMissingOrBadFileGivesAQuietEmptySystem) {
    struct Case {
        const char* name;
        const char* content;  // null: no file at all
    } cases[] = {
        {"particles/missing.plist", nullptr},
        {"particles/garbage.plist", "\x01\x02 not json {"},
        {"particles/array.plist", "[1, 2, 3]"},
        {"particles/format.plist", R"({"format": "other/2"})"},
        {"particles/type.plist", R"({"life": "long"})"},
        {"particles/range.plist", R"({"maxParticles": 1e12})"},
        {"particles/negative.plist", R"({"duration": -5})"},
        {"particles/colour.plist", R"({"startColor": [255, 0, 0]})"},
        {"particles/dupe.plist", R"({"life": 1, "life": 2})"},
        {"particles/texture.plist", R"({"texture": 5})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MissingAssets::clear();
        if (c.content) root.write(c.name, c.content);
        ParticleSystem* p = ParticleSystem::create(c.name);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(p->isEmpty());
        EXPECT_FALSE(p->isActive());
        EXPECT_TRUE(recorded("file", c.name));
        stage()->addChild(p);
        // Reset makes an ordinary system emit again; an empty one must stay at zero particles and
        // still be drawn without trouble.
        p->resetSystem();
        frames(3);
        EXPECT_EQ(p->getParticleCount(), 0u);
        Renderer r(32, 32);
        r.render(stage());
    }
    // Valid JSON of 70,011 bytes, since blanks may stand before the brace, so its length is what
    // gets it refused.
    std::string big = "{\"life\": 1" + std::string(70000, ' ') + "}";
    ParticleSystem::Config cfg;
    EXPECT_FALSE(ParticleSystem::parse(big, cfg));
}

TEST_F(ParticleTest, TheDocumentedExampleParsesToItsValues) {
    std::ifstream in(std::string(PELORA_SOURCE_DIR) + "/docs/particle-format.md");
    std::stringstream ss;
    ss << in.rdbuf();
    std::string doc = ss.str();
    size_t start = doc.find("```json\n");
    ASSERT_NE(start, std::string::npos);
    start += 8;
    std::string json = doc.substr(start, doc.find("```", start) - start);
    ParticleSystem::Config c;
    std::string why;
    ASSERT_TRUE(ParticleSystem::parse(json, c, &why)) << why;
    EXPECT_EQ(c.maxParticles, 80);
    EXPECT_FLOAT_EQ(c.duration, 0.2f);
    EXPECT_EQ(c.gravity, (Vec2{0, -300}));
    EXPECT_FLOAT_EQ(c.endColor.a, 0);
    EXPECT_EQ(c.texture, "particles/spark.png");
    ParticleSystem::Config defaults;
    // The config still holds the example's values here. Duration going from 0.2 back to -1 shows
    // that a key left out takes its default and does not keep the old value.
    ASSERT_TRUE(ParticleSystem::parse("{}", c));
    EXPECT_EQ(c.maxParticles, defaults.maxParticles);
    EXPECT_FLOAT_EQ(c.duration, -1);
}

TEST_F(ParticleTest, ParticlesAreDrawnAsDotsAtTheirPlace) {
    Director::get().setDesignResolution({64, 64});
    ParticleSystem* p = load("particles/dot.plist",
                             R"({"maxParticles": 1, "emissionRate": 30, "life": 10, "speed": 0,
                                 "startSize": 8, "endSize": 8, "startColor": [0, 255, 0, 255],
                                 "endColor": [0, 255, 0, 255]})");
    Node* parent = Node::create();
    parent->setPosition(10, 10);
    stage()->addChild(parent);
    p->setPosition(10, 10);  // at (20, 20) in the scene
    parent->addChild(p);
    frames(1);
    ASSERT_EQ(p->getParticleCount(), 1u);
    Renderer r(64, 64);
    r.renderRunningScene();
    // One point is one pixel here. Row 43 covers scene y 20 to 21, at the centre; row 48 has its
    // middle at 15.5, which is 4.5 below the centre and outside the radius; column 23 is about 3.5
    // away, inside but dimmer.
    EXPECT_GT(r.pixelAt(20, 43)[1], 200) << "bright in the middle (frame y = 64 - 20)";
    EXPECT_EQ(r.pixelAt(20, 48)[1], 0) << "nothing past the radius of 4";
    EXPECT_EQ(r.pixelAt(40, 40)[1], 0);
    EXPECT_LT(r.pixelAt(23, 43)[1], r.pixelAt(20, 43)[1]) << "soft towards the rim";
}

}  // namespace

// The browser page's input (engine/backend/web/PageInput.h): pointers through the
// letterbox to the touch listeners of a real dispatcher, one finger at a time, and the
// page's clock turned into fixed frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/backend/web/PageInput.h"
#include "engine/core/Engine.h"
#include "engine/director/Director.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "engine/scene/Scene.h"

using namespace eng;

namespace {

// The smaller of the two ratios sets the scale and the rest is split evenly. For 1200 x 700 they
// are 1.25 and 1.09375, so the picture is 1050 wide with (1200 - 1050) / 2 = 75 on each side. A
// box without width gives an empty rectangle.
TEST(Letterbox, ThePictureFitsWholeAndCentred) {
    struct Case {
        Size box;
        Rect want;
    } cases[] = {
        {{960, 640}, {0, 0, 960, 640}},         // exact
        {{1200, 700}, {75, 0, 1050, 700}},      // wide: bars left and right
        {{480, 800}, {0, 240, 480, 320}},       // a phone upright: bars above and below
        {{1920, 1280}, {0, 0, 1920, 1280}},     // twice as large
        {{0, 640}, {0, 0, 0, 0}},               // nothing to show in
    };
    for (const auto& c : cases) {
        Rect r = letterbox(c.box, {960, 640});
        EXPECT_EQ(r, c.want) << c.box.width << "x" << c.box.height;
    }
}

// Sends page pointers through PageInput to a real touch listener, which writes each phase and its
// design point into a journal. Tests compare the journal as text, so order, count and position are
// checked together.
class PageInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        d.setDesignResolution({960, 640});
        d.setFrameSize({960, 640});
        d.runWithScene(Scene::create());
        auto* l = EventListenerTouchOneByOne::create();
        // Builds one handler per phase. The positions are rounded to two decimals, which hides
        // small errors from the scaling there and back.
        auto note = [this](const char* phase) {
            return [this, phase](Touch* t, Event*) {
                char b[96];
                std::snprintf(b, sizeof b, "%s %.2f %.2f", phase, t->getLocation().x, t->getLocation().y);
                journal.push_back(b);
            };
        };
        // Returning true claims the touch; a listener that declines it at the start gets none of
        // its later phases.
        l->onTouchBegan = [this, began = note("began")](Touch* t, Event* e) { began(t, e); return true; };
        l->onTouchMoved = note("moved");
        l->onTouchEnded = note("ended");
        l->onTouchCancelled = note("cancelled");
        d.eventDispatcher().addEventListenerWithFixedPriority(l, 1);
    }
    // The director is shared by the whole process, so the engine is reset after each test to keep
    // the scene and listener from reaching the next.
    void TearDown() override { Engine::reset(); }
    // Empties the journal as it returns it, so each check sees only what came since the one
    // before.
    std::vector<std::string> take() { return std::exchange(journal, {}); }

    Director& d = Director::get();
    PageInput input;
    std::vector<std::string> journal;
    // A window wider than the picture: 1050 x 700 of picture from x = 75; 1.09375 CSS px a point.
    const Size wide{1200, 700};
    // Turns a design point into page coordinates, the reverse of what PageInput does. The page
    // counts y downwards, hence 640 - y. The point (480, 320) becomes (75 + 525, 350) = (600,
    // 350), the middle of the window.
    Vec2 css(float x, float y) const { return {75.f + x * 1.09375f, (640.f - y) * 1.09375f}; }
};

TEST_F(PageInputTest, APressDragAndReleaseArriveInDesignPoints) {
    EXPECT_TRUE(input.pointerDown(7, css(480, 320), wide));
    EXPECT_TRUE(input.pointerMove(7, css(500, 300), wide));
    EXPECT_FALSE(input.pointerMove(7, css(500, 300), wide)) << "the same point again is no move";
    EXPECT_TRUE(input.pointerUp(7, css(510, 290), wide));
    EXPECT_EQ(take(), (std::vector<std::string>{"began 480.00 320.00", "moved 500.00 300.00", "ended 510.00 290.00"}));
    // The repeated move adds nothing to the count: one press, one move and one release.
    EXPECT_EQ(input.delivered(), 3u);
    EXPECT_FALSE(input.isTouching());
}

TEST_F(PageInputTest, OneFingerAtATime) {
    ASSERT_TRUE(input.pointerDown(1, css(100, 100), wide));
    // While finger 1 is down, another pointer is refused on press, move and release alike, and
    // leaves no trace in the journal.
    EXPECT_FALSE(input.pointerDown(2, css(800, 500), wide));
    EXPECT_FALSE(input.pointerMove(2, css(810, 510), wide));
    EXPECT_FALSE(input.pointerUp(2, css(810, 510), wide));
    EXPECT_TRUE(input.pointerUp(1, css(100, 100), wide));
    EXPECT_EQ(take(), (std::vector<std::string>{"began 100.00 100.00", "ended 100.00 100.00"}));
}

TEST_F(PageInputTest, TheBarsAreNobodys) {
    // x = 30 lies in the left bar, which ends at 75, so no touch begins and the release that
    // follows has nothing to end.
    EXPECT_FALSE(input.pointerDown(1, {30, 350}, wide));
    EXPECT_FALSE(input.pointerUp(1, {30, 350}, wide));
    EXPECT_TRUE(take().empty());
    // Leaving the picture while pressed cancels, and the rest of that press is ignored.
    ASSERT_TRUE(input.pointerDown(1, css(50, 320), wide));
    // Returns true because a cancel was delivered. The cancel carries the last point inside the
    // picture, (50, 320), not the point in the bar.
    EXPECT_TRUE(input.pointerMove(1, {40, 350}, wide));
    EXPECT_FALSE(input.pointerMove(1, css(60, 320), wide));
    EXPECT_FALSE(input.pointerUp(1, css(60, 320), wide));
    EXPECT_EQ(take(), (std::vector<std::string>{"began 50.00 320.00", "cancelled 50.00 320.00"}));
    // A release off the picture cancels too; the next press starts afresh.
    ASSERT_TRUE(input.pointerDown(3, css(200, 200), wide));
    // The picture ends at 75 + 1050 = 1125, so x = 1190 is in the right bar.
    EXPECT_TRUE(input.pointerUp(3, {1190, 10}, wide));
    ASSERT_TRUE(input.pointerDown(4, css(210, 210), wide));
    EXPECT_EQ(take(), (std::vector<std::string>{"began 200.00 200.00", "cancelled 200.00 200.00", "began 210.00 210.00"}));
}

TEST_F(PageInputTest, TheBrowserOrTheBackgroundCancels) {
    ASSERT_TRUE(input.pointerDown(5, css(300, 300), wide));
    // Only the pointer that holds the touch can cancel it.
    EXPECT_FALSE(input.pointerCancel(6));
    EXPECT_TRUE(input.pointerCancel(5));
    ASSERT_TRUE(input.pointerDown(8, css(300, 300), wide));
    EXPECT_TRUE(input.cancelAll());
    // Nothing is pressed any more, so a second call delivers nothing.
    EXPECT_FALSE(input.cancelAll());
    EXPECT_EQ(take(), (std::vector<std::string>{"began 300.00 300.00", "cancelled 300.00 300.00", "began 300.00 300.00",
                                                "cancelled 300.00 300.00"}));
}

TEST_F(PageInputTest, KeysOfThePage) {
    struct Case {
        const char* key;
        KeyCode code;
    } cases[] = {{"Escape", KeyCode::BACK},   {"Backspace", KeyCode::BACK}, {"Enter", KeyCode::ENTER},
                 {" ", KeyCode::SPACE},       {"ArrowLeft", KeyCode::LEFT_ARROW}, {"a", KeyCode::NONE},
                 {"F5", KeyCode::NONE},       {"", KeyCode::NONE}};
    for (const auto& c : cases) EXPECT_EQ(PageInput::keyFor(c.key), c.code) << c.key;
    std::vector<std::string> keys;
    auto* l = EventListenerKeyboard::create();
    // Listens to releases only, which is why the press and release of Escape below leave a single
    // "back".
    l->onKeyReleased = [&](KeyCode k, Event*) { keys.push_back(k == KeyCode::BACK ? "back" : "other"); };
    d.eventDispatcher().addEventListenerWithFixedPriority(l, 1);
    EXPECT_TRUE(input.key("Escape", true));
    EXPECT_TRUE(input.key("Escape", false));
    EXPECT_FALSE(input.key("q", false)) << "a key the game does not know stays the browser's";
    EXPECT_EQ(keys, std::vector<std::string>{"back"});
}

// Each row covers one second of display time, so every rate must come to 30 frames. The sum of
// many small steps can fall a hair short of a frame boundary, and the last frame must still be
// counted.
TEST(FrameClock, TheDisplaysPaceBecomesFixedFrames) {
    struct Case {
        double hz;
        int calls;
        int steps;
    } cases[] = {{60, 60, 30}, {30, 30, 30}, {144, 144, 30}, {120, 120, 30}, {50, 50, 30}};
    for (const auto& c : cases) {
        FrameClock clock(1.0 / 30.0);
        int steps = 0, most = 0;
        for (int i = 0; i < c.calls; ++i) {
            int s = clock.advance(1.0 / c.hz);
            steps += s;
            most = std::max(most, s);
        }
        EXPECT_EQ(steps, c.steps) << c.hz << " Hz";
        EXPECT_LE(most, 1) << c.hz << " Hz: a display at least as fast as the frames never runs two at once";
    }
}

TEST(FrameClock, ALongGapIsNotCaughtUp) {
    // The second argument caps the frames of one call: 10 seconds would be 300 frames, but only 4
    // are run.
    FrameClock clock(1.0 / 30.0, 4);
    EXPECT_EQ(clock.advance(10.0), 4);
    EXPECT_EQ(clock.advance(1.0 / 30.0), 1) << "nothing of the gap is owed afterwards";
    // A clock that steps backwards gives no frames and leaves no debt, so the next 0.1 s still
    // gives its full 3.
    EXPECT_EQ(clock.advance(-1.0), 0);
    EXPECT_EQ(clock.advance(0.1), 3);
}

}  // namespace

// The baked scene files of the title screen, the selection map, the level-up popup and
// chapter 1, loaded the way the game loads them: every node, widget and animation the game
// asks for is there, each timeline finds all its nodes when it runs on the node the game
// runs it on, and the places the game's numbers expect hold (the mouth where the cookie
// is eaten, the plate cookies at their homes and apart, buttons that never share a touch).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "engine/assets/FileUtils.h"
#include "engine/assets/ImageCodec.h"
#include "engine/core/Log.h"
#include "engine/director/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Widget.h"
#include "engine/timeline/SceneFiles.h"
#include "engine/timeline/Timeline.h"
#include "pack_test_support.h"

using namespace eng;
using namespace pack;

namespace {



// Loads baked scenes through the engine and holds what comes out against numbers written down
// here. One table lists the nodes and timelines wanted per scene, and a single test walks it; the
// tests after it pose a scene by hand, take boxes from it and compare them with fixed screen
// positions. A box depends on the pose, so positions, scales and frames are set before the
// measuring. The cookie tests share one scene and two of its nodes, loaded anew for each test,
// while the loading screen test uses no scene and decodes its pictures straight from disk.
class PackScreens : public PackTest {
protected:


};

// --- the names the game asks for ----------------------------------------------------------

struct Attached {
    // An empty path stands for the scene's root itself; the test looks at the first character
    // before it walks.
    const char* path;         // under the scene file's root
    const char* file;         // timeline file run on that node
    // The list is split at white space, so a name in it cannot contain a space. An empty list
    // plays nothing and leaves only the frame check.
    const char* animations;   // space-separated names the game plays
    // A lower bound, not the exact length: a longer timeline passes. With 0 no frame is asked for
    // and the timeline is not moved to one.
    int lastFrameAtLeast;     // frames the game goes to or plays up to
};

struct ScreenCase {
    const char* scene;
    std::vector<const char*> nodes;  // paths the game looks up
    std::vector<Attached> timelines;
};

// One timeline file may stand in several rows, as cloudsAnim.csb does for cloud1 and cloud2,
// because its tracks have to find their nodes under each target separately. To read a row: the one
// for "girl" plays smellingFlowers, then speaking, and then needs a duration of at least 105 and a
// clean stop at frame 105.
std::vector<ScreenCase> screenCases() {
    return {
        {"main/MainScene.csb",
         {"girlWateringAnim/centreBone/faceBone/lensBone/lenses",
          "girlWavingAnim/centreBone/faceBone/lensBone/lenses",
          "girlPlayingWithHair/centreBone/faceBone/lensBone/lens", "BoyProporsing", "girlPelore", "playBtn",
          "flowerTray", "moreFun"},
         {{"", "main/MainScene.csb", "titleAnim", 0},
          {"flowerTray", "main/flowerTray.csb", "flowerTrayAnim", 0},
          {"girlWateringAnim", "skeleton/girl4/girl4Anim.csb", "wateringAnimation", 0},
          {"girlWavingAnim", "skeleton/girl2/girl2Anim.csb", "waving", 0},
          {"girlPlayingWithHair", "skeleton/girl3/girl3Anim.csb", "playingWithHair", 0},
          {"BoyProporsing", "main/boy2/offeringFlower.csb", "OfferingFlowers", 0},
          {"girlPelore", "main/peloraForMainPage/mainPelora.csb", "peloraAnim", 0},
          {"moreFun", "main/moreFun.csb", "moreFunAnim", 0},
          {"playBtn", "main/playButtonAnimate.csb", "playBtnAnim", 0}}},
        {"selectionScene.csb",
         {"bg_1", "cloud1", "cloud2", "flyingBird1", "flyingBird2", "flyingBird3", "flyingBird4"},
         {{"", "selectionScene.csb", "zoomOutAnim", 380},
          {"bg_1/arrow", "selection/tree/arrow.csb", "arrrowAnim", 0},
          {"bg_1/house1Anim", "selection/houses/h1/house1Anim.csb", "house1Animation", 0},
          {"bg_1/house3Anim", "selection/houses/house3Anim/house3Anim.csb", "house3Anim", 0},
          {"bg_1/house4Anim", "selection/houses/house4Anim/house4Anim.csb", "house4Anim", 0},
          {"bg_1/house5Anim", "selection/houses/house5Anim/house5Anim.csb", "house5Anim", 0},
          {"bg_1/house8Anim", "selection/newHouseAnim/newHouseAnim.csb", "newHouseAnim", 0},
          {"cloud1", "selection/cloudsAnim.csb", "cloudsAnim", 0},
          {"cloud2", "selection/cloudsAnim.csb", "cloudsAnim", 0},
          {"flyingBird1", "pigeon.csb", "fly", 0},
          {"flyingBird4", "pigeon.csb", "fly", 0},
          {"bg_1/house6/pigeon1", "pigeon.csb", "sitting", 0},
          {"bg_1/house6/pigeon2", "pigeon.csb", "sitting", 0},
          {"bg_1/tree1", "selection/tree/tree1/tree1Anim.csb", "tree1Anim", 0},
          {"bg_1/tree1_2", "selection/tree/tree1/tree1Anim.csb", "tree1Anim", 0},
          {"bg_1/tree4", "selection/tree/tree1/tree1Anim.csb", "tree1Anim", 0},
          {"bg_1/tree5", "selection/tree/tree1/tree1Anim.csb", "tree1Anim", 0},
          {"bg_1/tree2", "selection/tree/tree2/tree2Anim.csb", "tree2Anim", 0},
          {"bg_1/tree2_1", "selection/tree/tree2/tree2Anim.csb", "tree2Anim", 0},
          {"bg_1/tree3", "selection/tree/tree3/tree3Anim.csb", "tree3Anim", 0},
          {"bg_1/tree3_1", "selection/tree/tree3/tree3Anim.csb", "tree3Anim", 0}}},
        {"levelUpMenu.csb",
         {"bg/home", "bg/next", "bg/refresh", "bg/levelNo", "bg/particleStar1", "bg/particleStar2",
          "bg/particleStar3"},
         {{"", "levelUpMenu.csb", "enter star1 star2", 0}}},
        {"cookieTaste/cookiesTasteScene.csb",
         {"popUp1", "popUp2", "girl/centrBone/faceBone/lensBone/lens", "plate/plate/cookie0",
          "plate/plate/cookie1", "plate/plate/cookie2", "plate/plate/cookie3", "plate/plate/cookie4",
          "plate/plate/cookie5"},
         {{"", "cookieTaste/cookiesTasteScene.csb", "blink", 0},
          {"girl", "skeleton/pelora/peloraAnim_0.csb", "smellingFlowers speaking", 105},
          {"plate", "cookieTaste/cookiePlateAnim.csb", "cookiePlateAnim", 0},
          {"popUp1", "cookieTaste/Popups/iWishPopUp.csb", "", 150},
          {"popUp2", "cookieTaste/Popups/iWishPopUp_0.csb", "", 200}}},
        {"book-3/cookieTatse.csb", {}, {{"", "book-3/cookieTatse.csb", "cookietaste", 0}}},
    };
}

TEST_F(PackScreens, EveryNodeAndAnimationTheGameAsksForIsThereAndEveryTrackFindsItsNode) {
    for (const ScreenCase& c : screenCases()) {
        SCOPED_TRACE(c.scene);
        Node* root = load(c.scene);
        // Checked before any timeline is attached, so a record made by the scene file itself is
        // not blamed on the first animation.
        expectNoRecords(std::string("loading ") + c.scene);
        for (const char* path : c.nodes) EXPECT_NE(walk(root, path), nullptr) << path;
        // The timelines of a scene run one after another on the same tree, so a later row meets
        // the poses that earlier rows left behind.
        for (const Attached& a : c.timelines) {
            SCOPED_TRACE(a.file);
            Node* target = *a.path ? walk(root, a.path) : root;
            // Fatal, because attach needs a node. It ends the whole test, so the scenes further
            // down the table are not looked at in that run.
            ASSERT_NE(target, nullptr) << a.path;
            Timeline* t = attach(target, a.file);
            std::istringstream names(a.animations);
            for (std::string name; names >> name;) {
                // Not fatal: the remaining names of the row are still tried, and one run reports
                // each missing one.
                EXPECT_TRUE(t->IsAnimationInfoExists(name)) << name;
                t->play(name, false);
            }
            EXPECT_GE(t->getDuration(), a.lastFrameAtLeast);
            // Rows with 0 skip this. For the others the jump applies the tracks at exactly the
            // frame the game relies on, for example 380 for the map's zoom.
            if (a.lastFrameAtLeast > 0) t->gotoFrameAndPause(a.lastFrameAtLeast);
            // A track whose node is missing here, or a frame beyond the end, is recorded.
            expectNoRecords(std::string(a.file) + " on " + (*a.path ? a.path : "the root"));
        }
    }
}

TEST_F(PackScreens, MapHasTenTouchAreasApartFromEachOtherAndFromTheCornerButtons) {
    Node* root = load("selectionScene.csb");
    Node* map = root->findChild("bg_1");
    ASSERT_NE(map, nullptr);
    // After the opening zoom the map is at scale 1 in the middle of the screen.
    root->setPosition({0, 0});
    // The file may hold the map at another scale for the zoom, and the sizes below are screen
    // units, so the scale has to be fixed before a box is taken.
    map->setScale(1.f);
    std::vector<Rect> areas;
    for (int i = 0; i < 10; ++i) {
        // The cast gives null both for a missing child and for a child that is not a Widget, so
        // the one assertion below covers the two cases.
        auto* w = dynamic_cast<Widget*>(map->findChild("btn" + std::to_string(i)));
        ASSERT_NE(w, nullptr) << "btn" << i << " must be a widget";
        EXPECT_TRUE(w->isTouchEnabled()) << "btn" << i;
        Rect r = worldBox(w);
        EXPECT_GE(r.size.width, 120.f) << "btn" << i;
        EXPECT_GE(r.size.height, 120.f) << "btn" << i;
        EXPECT_GE(r.minX(), 0.f);
        EXPECT_LE(r.maxX(), 960.f);
        EXPECT_GE(r.minY(), 0.f);
        EXPECT_LE(r.maxY(), 640.f);
        areas.push_back(r);
    }
    // Written as centre minus half the size. Home is centred on (80, 60) and covers x 32 to 128
    // and y 12 to 108; sound is centred on (900, 60) and covers x 858 to 942 and y 18 to 102.
    const Rect home{80 - 48, 60 - 48, 96, 96}, sound{900 - 42, 60 - 42, 84, 84};
    for (size_t i = 0; i < areas.size(); ++i) {
        EXPECT_EQ(overlapArea(areas[i], home), 0.f) << "btn" << i << " under the home button";
        EXPECT_EQ(overlapArea(areas[i], sound), 0.f) << "btn" << i << " under the sound button";
        // Starting at i + 1 takes each pair once and keeps an area from being compared with
        // itself: ten areas give 45 pairs.
        for (size_t j = i + 1; j < areas.size(); ++j)
            EXPECT_EQ(overlapArea(areas[i], areas[j]), 0.f) << "btn" << i << " and btn" << j;
    }
}

TEST_F(PackScreens, LevelUpButtonsAreApartInsideThePanelAndNothingShowsBeforeTheEntry) {
    Node* root = load("levelUpMenu.csb");
    Node* bg = root->findChild("bg");
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->getScaleX(), 0.f) << "the popup is on the stage before showLevel";
    EXPECT_NE(dynamic_cast<Sprite*>(bg->findChild("levelNo")), nullptr);
    // Built in bg's own space, from (0, 0) to its content size, so that it can be compared
    // directly with the boxes of bg's children.
    Rect panel{0, 0, bg->getContentSize().width, bg->getContentSize().height};
    std::vector<std::pair<std::string, Rect>> buttons;
    for (const char* name : {"home", "refresh", "next"}) {
        auto* b = dynamic_cast<Sprite*>(bg->findChild(name));
        ASSERT_NE(b, nullptr) << name;
        // The popup's scale is still 0 here, which would shrink a screen box to nothing. A box in
        // the parent's space leaves the parent's own scale out, so the real size can be read
        // without running the entry.
        Rect r = b->getBoundingBox();  // in bg's space, where the game tests touches
        EXPECT_GE(r.size.width, 80.f) << name;
        EXPECT_GE(r.size.height, 80.f) << name;
        // Both boxes are upright rectangles, so two opposite corners inside the panel put the
        // whole button inside.
        EXPECT_TRUE(panel.containsPoint(r.origin) && panel.containsPoint({r.maxX(), r.maxY()})) << name;
        for (auto& [other, box] : buttons) EXPECT_EQ(overlapArea(r, box), 0.f) << name << " and " << other;
        // The cast of the other button needs no check: it was asserted in the round that put its
        // name on the list.
        for (auto& [other, box] : buttons)
            EXPECT_NE(b->getFileName(), dynamic_cast<Sprite*>(bg->findChild(other))->getFileName())
                << name << " looks like " << other;
        // Added after the comparisons, so a button is held only against earlier ones: refresh
        // against home, then next against home and refresh.
        buttons.emplace_back(name, r);
    }
}

TEST_F(PackScreens, TitleScreenPlayButtonIsBigAndClearOfTheOtherButtons) {
    Node* root = load("main/MainScene.csb");
    Node* play = root->findChild("playBtn");
    Node* more = root->findChild("moreFun");
    ASSERT_TRUE(play && more);
    // Has to come before the boxes are taken, since the file's own x is not the one the player
    // sees.
    more->setPositionX(240);  // as the game does
    Rect p = worldBox(play), m = worldBox(more);
    EXPECT_GE(p.size.width, 150.f);
    EXPECT_GE(p.size.height, 150.f);
    EXPECT_EQ(overlapArea(p, m), 0.f);
    // Covers x 452.47 to 536.47 and y 18 to 102.
    const Rect sound{494.47f - 42, 60 - 42, 84, 84};
    EXPECT_EQ(overlapArea(p, sound), 0.f);
    EXPECT_EQ(overlapArea(m, sound), 0.f);
    for (const char* girl : {"girlWateringAnim", "girlWavingAnim", "girlPlayingWithHair"}) {
        // The game's eye step grows toward the right and top edges; these eyes stay where
        // it is at most 4 (x <= 480, y <= 320).
        Node* lens = walk(root, std::string(girl) + "/centreBone/faceBone/lensBone");
        ASSERT_NE(lens, nullptr) << girl;
        // A node's position is given in its parent's space, so the parent does the conversion. The
        // path above ends at lensBone, so this is the bone's place and not that of the lens drawn
        // under it.
        Vec2 eye = lens->getParent()->convertToWorldSpace(lens->getPosition());
        EXPECT_LE(eye.x, 480.f) << girl;
        EXPECT_LE(eye.y, 320.f) << girl;
    }
}

// --- chapter 1: where the game's numbers point -----------------------------------------------

struct CookieScene : PackScreens {
    // This x is to the right of the 960 wide screen although she is seen on it: her drawn parts
    // lie well to the left of the node's origin. That is why the waiting test measures her body
    // and not this point.
    const Vec2 kGirlAt{1250.f, 238.85f};
    // Covers x 743.43 to 777.90 and y 412.34 to 429.21, with its centre near (760.67, 420.78).
    const Rect kMouth{743.43f, 412.34f, 34.47f, 16.87f};
    // Lies inside the mouth rectangle, about 3 left of its centre and 3.5 below it.
    const Vec2 kEatTarget{757.68f, 417.31f};
    // The index is the cookie's number, and the points are the centres of the cookies' boxes on
    // the screen.
    const Vec2 kHomes[6] = {{666.81f, 115.12f}, {726.99f, 133.48f}, {732.18f, 103.77f},
                            {785.62f, 102.99f}, {794.13f, 132.42f}, {839.82f, 118.48f}};

    Node* scene = nullptr;
    Node* girl = nullptr;
    Node* plate = nullptr;

    // The fatal check at the end also guards the tests: googletest does not run the body after a
    // fatal failure in SetUp, so they use girl and plate without checking them again.
    void SetUp() override {
        PackScreens::SetUp();
        scene = load("cookieTaste/cookiesTasteScene.csb");
        // With position and anchor at the origin, places in the scene can be read as screen
        // places, which the constants above are.
        scene->setPosition({0, 0});
        scene->setAnchorPoint({0, 0});
        girl = scene->findChild("girl");
        plate = scene->findChild("plate");
        ASSERT_TRUE(girl && plate);
    }
};

TEST_F(CookieScene, WaitingPoseHasTheOpenMouthOverTheMouthRectangleAndTheEatingTarget) {
    girl->setPosition(kGirlAt);
    Timeline* t = attach(girl, "skeleton/pelora/peloraAnim_0.csb");
    t->gotoFrameAndPause(105);
    Node* mouth = walk(girl, "centrBone/faceBone/mouth");
    ASSERT_NE(mouth, nullptr);
    EXPECT_TRUE(mouth->isVisible()) << "the mouth is open while she waits for a cookie";
    Rect m = worldBox(mouth);
    EXPECT_TRUE(m.containsPoint(kEatTarget));
    EXPECT_TRUE(m.containsPoint(kMouth.center()));
    // The drawn mouth is about the rectangle's size, not a face-wide target.
    EXPECT_GE(m.size.width, kMouth.size.width);
    EXPECT_GE(m.size.height, kMouth.size.height);
    // With the rectangle at 34.47 by 16.87, the drawn mouth may be up to about 86.2 wide and 50.6
    // high.
    EXPECT_LE(m.size.width, 2.5f * kMouth.size.width);
    EXPECT_LE(m.size.height, 3.f * kMouth.size.height);
    // Her eyes are on her face above the mouth, and she is drawn on the screen.
    Node* lens = walk(girl, "centrBone/faceBone/lensBone/lens");
    ASSERT_NE(lens, nullptr);
    Vec2 eyes = lens->getParent()->convertToWorldSpace(lens->getPosition());
    EXPECT_NEAR(eyes.x, kMouth.midX(), 2.f);
    EXPECT_GT(eyes.y, kMouth.maxY());
    // Together with the line above, the eyes must be between y 429.21 and 529.21.
    EXPECT_LT(eyes.y, kMouth.maxY() + 100.f);
    Rect body = worldBox(walk(girl, "centrBone/body"));
    EXPECT_GE(body.minX(), 0.f);
    EXPECT_LE(body.maxX(), 960.f);
}

TEST_F(CookieScene, ATouchOnEachCookieHomePicksThatCookieAndTheCookiesBarelyOverlap) {
    // A node called plate lies inside the outer node of the same name, and the cookies hang on the
    // inner one.
    Node* inner = plate->findChild("plate");
    ASSERT_NE(inner, nullptr);
    Timeline* t = attach(plate, "cookieTaste/cookiePlateAnim.csb");
    t->gotoFrameAndPause(0);  // where the game holds the plate while a cookie is picked
    std::vector<Rect> boxes;
    for (int i = 0; i < 6; ++i) {
        Node* c = inner->findChild("cookie" + std::to_string(i));
        ASSERT_NE(c, nullptr) << i;
        // Kept in the inner plate's space for the pick below, while the box taken next is in
        // screen space for the comparison with the homes.
        boxes.push_back(c->getBoundingBox());
        Rect w = worldBox(c);
        EXPECT_NEAR(w.midX(), kHomes[i].x, 0.5f) << "cookie" << i << " is not at its home";
        EXPECT_NEAR(w.midY(), kHomes[i].y, 0.5f) << "cookie" << i << " is not at its home";
        EXPECT_GE(w.size.width, 40.f) << "cookie" << i << " too small to tap";
        EXPECT_GE(w.size.height, 24.f) << "cookie" << i << " too small to tap";
    }
    for (int i = 0; i < 6; ++i) {
        // The game's pick: the touch in the outer plate's space against each cookie's box
        // (in the inner plate's space), in index order.
        Vec2 p = plate->convertToNodeSpace(kHomes[i]);
        int picked = -1;
        // Stops at the first hit, so where two boxes overlap the lower index wins.
        for (int j = 0; j < 6 && picked < 0; ++j)
            if (boxes[j].containsPoint(p)) picked = j;
        // Fails if a home lies in the box of an earlier cookie, and also if the inner plate is
        // shifted against the outer one so far that the touch misses.
        EXPECT_EQ(picked, i) << "a touch on home " << i;
        // Cookies 1 and 2 have homes only 5.19 apart in x and 29.71 in y. At 40 by 32 their boxes
        // would share 34.81 by 2.29, about 80 of 1280 or 6 per cent, and fail; at 40 by 30 they
        // would share under 1 per cent and pass.
        for (int j = i + 1; j < 6; ++j)
            EXPECT_LT(overlapArea(boxes[i], boxes[j]), 0.05f * boxes[i].size.width * boxes[i].size.height)
                << "cookies " << i << " and " << j;
    }
}

TEST_F(CookieScene, CarriedCookieMeetsTheMouthOnlyNearIt) {
    Sprite* big = Sprite::create("cookieTaste/cookies/0.png");
    ASSERT_GT(big->getContentSize().width, 0.f);
    for (const Vec2& home : kHomes) {
        big->setPosition(home);
        EXPECT_FALSE(big->getBoundingBox().intersectsRect(kMouth)) << "eaten while still on the plate";
    }
    big->setPosition(kEatTarget);
    EXPECT_TRUE(big->getBoundingBox().intersectsRect(kMouth));
    // Clears up picture 0 before the others are loaded, so the later check speaks for pictures 1
    // to 5.
    expectNoRecords("the cookie pictures");
    for (int i = 1; i < 6; ++i) {
        Sprite* s = Sprite::create("cookieTaste/cookies/" + std::to_string(i) + ".png");
        EXPECT_EQ(s->getContentSize().width, big->getContentSize().width) << i;
    }
    expectNoRecords("the cookie pictures");
}

// --- the loading screen ----------------------------------------------------------------------

TEST(PackLoadingScreen, BarFillsExactlyTheStripsTransparentInside) {
    std::string dir = std::string(PELORA_BINARY_DIR) + "/pack/misc/Adloading/";
    // The checks inside are not fatal because a fatal googletest assertion cannot stand in a
    // function that returns a value. After a failure an empty image comes back, and the checks
    // below catch it.
    auto decode = [&](const char* name) {
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(FileUtils::readFile(dir + name, bytes)) << name;
        Image img;
        std::string why;
        EXPECT_TRUE(ImageCodec::decodePng(bytes.data(), bytes.size(), img, &why)) << name << ": " << why;
        return img;
    };
    Image strip = decode("strip.png"), bar = decode("bar.png"), bg = decode("bg.png");
    ASSERT_FALSE(strip.empty() || bar.empty());
    EXPECT_EQ(bg.width, 960);
    EXPECT_EQ(bg.height, 640);
    // Four bytes a pixel with alpha last. In a strip 100 wide, pixel (2, 1) has its alpha at (1 *
    // 100 + 2) * 4 + 3 = 411.
    auto alpha = [&](int x, int y) { return strip.rgba[(size_t(y) * strip.width + x) * 4 + 3]; };
    // The transparent run through the middle row and the middle column.
    auto inside = [&](bool across) {
        int n = across ? strip.width : strip.height, mid = (across ? strip.height : strip.width) / 2;
        int first = -1, last = -1;
        // Transparent pixels before the first opaque one are the margin outside the frame and must
        // not count as the opening.
        bool seenFrame = false;
        for (int i = 0; i < n; ++i) {
            uint8_t a = across ? alpha(i, mid) : alpha(mid, i);
            if (a > 128) {
                // Index of the first opaque pixel after the opening, one past its end, so the
                // difference is a pixel count. Alphas 0, 255, 0, 0, 0, 255, 0 give first 2, last 5
                // and a result of 3.
                if (first >= 0 && last < 0) last = i;
                seenFrame = true;
            } else if (seenFrame && first < 0) {
                first = i;
            }
        }
        // Without an opening this is 0, and with one that is not closed it is negative; neither
        // can equal the size of a bar that is not empty.
        return last - first;
    };
    EXPECT_EQ(bar.width, inside(true));
    EXPECT_EQ(bar.height, inside(false));
    // A strip 301 wide with a bar 280 wide would leave 10.5 pixels on each side.
    EXPECT_EQ(bar.width % 2, strip.width % 2) << "centred on the strip, the bar would be off by half a pixel";
}

}  // namespace

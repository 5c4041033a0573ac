// The baked scene files of the back-key popups, loaded and placed as the game places
// them: every node and animation the popups ask for is there; the quit dialog rests out
// of sight where no touch reaches its buttons and comes into view with "exitIn"; its
// buttons stand clear of each other and of the level-up popup's buttons below them; the
// more-apps popup's parts stay clear of the main menu's buttons, and each of its
// animations keeps the other part away.
#include <gtest/gtest.h>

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

// The lowest a banner squeezes a screen in practice (a banner of a quarter of it).
constexpr float kDeepestSqueeze = 0.75f;

bool overlaps(const Rect& a, const Rect& b) { return area(intersection(a, b)) > 0; }

class PackPopups : public PackTest {
protected:
    // The scene placed as the popups place it: centred on the screen, its timeline run on
    // it and paused at frame 0.
    Node* place(const std::string& file, Timeline*& timeline) {
        Node* n = SceneFiles::loadNode(file);
        keep(n);
        n->setPosition({480, 320});
        n->setAnchorPoint({0.5f, 0.5f});
        timeline = SceneFiles::loadTimeline(file);
        n->runAction(timeline);
        timeline->gotoFrameAndPause(0);
        return n;
    }
    static void playToEnd(Timeline* t, const char* animation) {
        ASSERT_TRUE(t->IsAnimationInfoExists(animation)) << animation;
        t->play(animation, false);
        for (int i = 0; i < 90; ++i) t->step(1.f / 30);
        EXPECT_FALSE(t->isPlaying()) << animation << " lasts over 3 s";
    }
    // The level-up popup's buttons on the screen, once it has grown to full size.
    std::vector<Rect> levelUpButtons() {
        Node* root = SceneFiles::loadNode("levelUpMenu.csb");
        keep(root);
        root->setPosition({480, 320});
        root->setAnchorPoint({0.5f, 0.5f});
        Node* bg = walk(root, "bg");
        bg->setScale(1.f);
        std::vector<Rect> out;
        for (const char* b : {"home", "refresh", "next"}) out.push_back(worldBox(walk(bg, b)));
        return out;
    }
};

TEST_F(PackPopups, TheQuitDialogRestsOutOfSightAndSlidesIntoViewClearOfTheLevelUpButtons) {
    struct Case {
        const char* file;
        std::vector<const char*> buttons;
    };
    const Case cases[] = {
        {"exitMenu.csb", {"yes", "no"}},
        {"exitMenuLand.csb", {"rateus", "yes", "no", "exitAd_0", "exitAd_1"}},
    };
    const std::vector<Rect> levelUp = levelUpButtons();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Timeline* t = nullptr;
        Node* root = place(c.file, t);
        Node* card = walk(root, "text");
        ASSERT_NE(card, nullptr);
        for (const char* b : c.buttons) ASSERT_NE(card->getChildByName(b), nullptr) << b;
        EXPECT_NE(dynamic_cast<Sprite*>(card->getChildByName(c.buttons.back())), nullptr) << "icons are sprites";

        auto cardBox = [&] { return worldBox(card); };
        EXPECT_GT(cardBox().minY() * kDeepestSqueeze, 640.f) << "at rest: above the screen, even squeezed";
        playToEnd(t, "exitIn");
        Rect in = cardBox();
        EXPECT_GE(in.minX(), 0.f);
        EXPECT_LE(in.maxX(), 960.f);
        EXPECT_GE(in.minY(), 0.f);
        EXPECT_LE(in.maxY(), 640.f);
        std::vector<Rect> boxes;
        for (const char* b : c.buttons) boxes.push_back(worldBox(card->getChildByName(b)));
        for (size_t i = 0; i < boxes.size(); ++i) {
            EXPECT_TRUE(in.containsPoint(boxes[i].origin) && in.containsPoint({boxes[i].maxX(), boxes[i].maxY()}))
                << c.buttons[i] << " on the card";
            for (size_t j = i + 1; j < boxes.size(); ++j)
                EXPECT_FALSE(overlaps(boxes[i], boxes[j])) << c.buttons[i] << " and " << c.buttons[j];
            for (const Rect& l : levelUp)
                EXPECT_FALSE(overlaps(boxes[i], l)) << c.buttons[i] << " over a level-up button";
        }
        playToEnd(t, "exitOut");
        EXPECT_GT(cardBox().minY() * kDeepestSqueeze, 640.f) << "out of sight again";
        EXPECT_TRUE(MissingAssets::entries().empty()) << describe(MissingAssets::entries());
    }
}

TEST_F(PackPopups, TheMoreAppsPartsStayClearOfTheMainMenuButtonsAndOfEachOther) {
    Node* menu = SceneFiles::loadNode("main/MainScene.csb");
    keep(menu);
    walk(menu, "moreFun")->setPositionX(240);  // the game moves it there
    const std::vector<std::pair<const char*, Rect>> buttons = {
        {"play", worldBox(walk(menu, "playBtn"))},
        {"more games", worldBox(walk(menu, "moreFun"))},
        {"sound", Rect{494.47f - 42, 60 - 42, 84, 84}},
    };
    Timeline* t = nullptr;
    Node* root = place("mainAd.csb", t);
    for (const char* path : {"ad", "ad/cross", "newImg", "newImg/newAppImages", "privacyBtn", "modal", "modal/cross",
                             "modal/link", "modal/btnOk"})
        ASSERT_NE(walk(root, path), nullptr) << path;
    Node* ad = walk(root, "ad");
    Node* page = walk(root, "modal");
    Node* link = walk(page, "link");
    link->setPosition({13, 220});
    link->setAnchorPoint({0, 0});

    auto inView = [](const Rect& r) { return r.minX() >= 0 && r.maxX() <= 960 && r.minY() >= 0 && r.maxY() <= 640; };
    auto outOfView = [](const Rect& r) { return r.maxY() <= 0 || r.minY() >= 640; };
    auto clearOfMenu = [&](const Rect& r, const char* what) {
        for (const auto& [name, box] : buttons) EXPECT_FALSE(overlaps(r, box)) << what << " over the " << name << " button";
    };
    // Always on the screen.
    for (const char* path : {"newImg", "privacyBtn"}) {
        EXPECT_TRUE(inView(worldBox(walk(root, path)))) << path;
        clearOfMenu(worldBox(walk(root, path)), path);
    }
    EXPECT_LT(ad->getOpacity(), 251) << "the panel does not count as showing at rest";
    EXPECT_TRUE(outOfView(worldBox(ad)));
    EXPECT_TRUE(outOfView(worldBox(page)));

    playToEnd(t, "policyInComing");
    EXPECT_TRUE(inView(worldBox(page)));
    clearOfMenu(worldBox(page), "the privacy page");
    EXPECT_TRUE(outOfView(worldBox(ad))) << "the panel is kept away";
    Rect pageBox = worldBox(page);
    std::vector<std::pair<const char*, Rect>> pageParts = {
        {"cross", worldBox(walk(page, "cross"))}, {"link", worldBox(link)}, {"btnOk", worldBox(walk(page, "btnOk"))}};
    for (size_t i = 0; i < pageParts.size(); ++i) {
        EXPECT_TRUE(inView(pageParts[i].second)) << pageParts[i].first;
        EXPECT_GT(area(intersection(pageParts[i].second, pageBox)), 0.f) << pageParts[i].first << " on the page";
        for (size_t j = i + 1; j < pageParts.size(); ++j)
            EXPECT_FALSE(overlaps(pageParts[i].second, pageParts[j].second))
                << pageParts[i].first << " and " << pageParts[j].first;
    }
    playToEnd(t, "policyOutGoing");
    EXPECT_TRUE(outOfView(worldBox(page)));

    playToEnd(t, "adIncoming");
    EXPECT_GE(ad->getOpacity(), 251);
    EXPECT_TRUE(inView(worldBox(ad)));
    clearOfMenu(worldBox(ad), "the promotion panel");
    EXPECT_TRUE(outOfView(worldBox(page))) << "the page is kept away";
    Rect cross = worldBox(walk(ad, "cross"));
    EXPECT_TRUE(inView(cross));
    playToEnd(t, "adOutGoing");
    EXPECT_LT(ad->getOpacity(), 251);
    EXPECT_TRUE(outOfView(worldBox(ad)));
    EXPECT_TRUE(MissingAssets::entries().empty()) << describe(MissingAssets::entries());
}

}  // namespace

// Menus, image items and widget touch areas, driven through the event dispatcher.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/director/Director.h"
#include "engine/input/EventDispatcher.h"
#include "engine/ui/Menu.h"
#include "engine/scene/MenuItem.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Widget.h"

using namespace eng;

namespace {

// Each test gets a running scene with a listener lying beneath the menus and widgets it adds.
// Touches go in through the dispatcher, as real ones would; `presses` holds what the items
// reported and `belowBegan` counts the touches that nothing above claimed.
class MenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene = Scene::create();
        d.runWithScene(scene);
        // A listener under everything, to see which touches get through.
        below = Node::create();
        scene->addChild(below, -10);
        auto* l = EventListenerTouchOneByOne::create();
        // Returning false leaves the touch unclaimed, so this listener counts the beginnings and
        // takes no part in the later phases.
        l->onTouchBegan = [this](Touch*, Event*) { ++belowBegan; return false; };
        d.eventDispatcher().addEventListenerWithSceneGraphPriority(l, below);
    }
    void TearDown() override { Engine::reset(); }

    // A 100 x 50 item centred on `at`, whose presses are counted.
    MenuItemImage* item(Vec2 at) {
        auto* it = MenuItemImage::create("button.png", "buttonDown.png", [this](Ref* sender) {
            presses.push_back(sender);
        });
        // An item takes its size from its normal picture, so a plain node of known size fixes the
        // touch box at 100 x 50 whatever the image file holds.
        Node* picture = Node::create();
        picture->setContentSize({100, 50});
        it->setNormalImage(picture);
        it->setPosition(at);
        return it;
    }

    void down(Vec2 p) { send(TouchPhase::Began, p, true); }
    void move(Vec2 p) { send(TouchPhase::Moved, p, false); }
    void up(Vec2 p) { send(TouchPhase::Ended, p, false); }
    void cancel(Vec2 p) { send(TouchPhase::Cancelled, p, false); }
    // Points are given in the scene's coordinates and converted to UI ones for the touch. A fresh
    // send starts a new touch with id 0; the others move the existing one, so move, up and cancel
    // need a down before them.
    void send(TouchPhase phase, Vec2 p, bool fresh) {
        if (fresh) finger = Touch(0, d.convertToUI(p));
        else finger.moveTo(d.convertToUI(p));
        d.eventDispatcher().dispatchTouch(phase, {&finger});
    }

    // GoogleTest builds a new fixture object for each test, so this reference is fetched again
    // after the reset in the previous TearDown.
    Director& d = Director::get();
    Scene* scene = nullptr;
    Node* below = nullptr;
    int belowBegan = 0;
    std::vector<Ref*> presses;
    Touch finger;
};

// The item at (480, 320) covers 430 to 530 across and 295 to 345 up, so both the press at (450,
// 310) and the release at (455, 312) are inside it.
TEST_F(MenuTest, ReleaseOnTheItemPressesItAndTheSelectedPictureShowsWhileHeld) {
    MenuItemImage* play = item({480, 320});
    scene->addChild(Menu::create({play}));
    down({450, 310});
    EXPECT_EQ(belowBegan, 0);  // claimed and swallowed
    EXPECT_TRUE(play->isSelected());
    EXPECT_TRUE(play->getSelectedImage()->isVisible());
    EXPECT_FALSE(play->getNormalImage()->isVisible());
    EXPECT_TRUE(presses.empty());  // nothing happens on the way down
    up({455, 312});
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_EQ(presses[0], play);
    EXPECT_FALSE(play->isSelected());
    EXPECT_TRUE(play->getNormalImage()->isVisible());
    EXPECT_FALSE(play->getSelectedImage()->isVisible());
}

TEST_F(MenuTest, ReleasingOutsideOrCancellingPressesNothing) {
    MenuItemImage* play = item({480, 320});
    scene->addChild(Menu::create({play}));
    down({480, 320});
    // The right edge is at 530, so 700 is outside and the later 520 is inside again. Selection
    // follows the finger for as long as the touch lasts.
    move({700, 320});
    EXPECT_FALSE(play->isSelected());  // the finger left it
    move({520, 330});
    EXPECT_TRUE(play->isSelected());   // and came back
    // Only the place of the release decides: having begun on the item, and having come back to it
    // once, does not count.
    move({700, 320});
    up({700, 320});
    EXPECT_TRUE(presses.empty());

    // The cancel arrives on the item itself, which shows that the phase and not the position
    // prevents the press.
    down({480, 320});
    cancel({480, 320});
    EXPECT_TRUE(presses.empty());
    EXPECT_FALSE(play->isSelected());
}

TEST_F(MenuTest, AfterEveryListenerWasRemovedTheMenuListensOnlyWhenAskedAndOnlyOnTheStage) {
    MenuItemImage* play = item({480, 320});
    Menu* menu = Menu::create({play});
    scene->addChild(menu);
    // This takes away the menu's own listener as well as the one below. The menu does not put its
    // listener back by itself, so the next tap reaches nothing.
    d.eventDispatcher().removeAllEventListeners();
    down({480, 320});
    up({480, 320});
    EXPECT_TRUE(presses.empty());
    menu->resumeTouches();
    menu->resumeTouches();  // twice is once
    EXPECT_EQ(d.eventDispatcher().getListenerCountForTarget(menu), 1u);
    down({480, 320});
    up({480, 320});
    EXPECT_EQ(presses.size(), 1u);

    // Off the stage it stays quiet; it listens again when it enters.
    Menu* spare = Menu::create({item({100, 100})});
    // The menu has no running scene yet, so the call must not register a listener. Entering the
    // stage below registers exactly one.
    spare->resumeTouches();
    EXPECT_EQ(d.eventDispatcher().getListenerCountForTarget(spare), 0u);
    scene->addChild(spare);
    EXPECT_EQ(d.eventDispatcher().getListenerCountForTarget(spare), 1u);
}

TEST_F(MenuTest, TouchesBesideItemsOrOnDisabledHiddenItemsPassThrough) {
    MenuItemImage* a = item({100, 100});
    MenuItemImage* b = item({300, 100});
    MenuItemImage* c = item({500, 100});
    Menu* menu = Menu::create({a, b, c});
    scene->addChild(menu);
    b->setEnabled(false);
    c->setVisible(false);
    // The three points are empty space above the first item, the disabled item and the hidden
    // item. Each touch falls through to the listener below, giving a count of 3.
    for (Vec2 p : {Vec2{100, 300}, Vec2{300, 100}, Vec2{500, 100}}) {
        down(p);
        up(p);
    }
    EXPECT_EQ(belowBegan, 3);
    EXPECT_TRUE(presses.empty());

    // The point now tapped belongs to the first item, which is still enabled and visible, so the
    // fourth fall-through comes from the menu's own switch.
    menu->setEnabled(false);
    down({100, 100});
    up({100, 100});
    EXPECT_EQ(belowBegan, 4);
    EXPECT_TRUE(presses.empty());
}

TEST_F(MenuTest, MenuDisabledDuringThePressDoesNotActivate) {
    MenuItemImage* a = item({100, 100});
    Menu* menu = Menu::create({a});
    scene->addChild(menu);
    down({100, 100});
    // The touch is already claimed by now, so its release still reaches the menu, which must drop
    // the selection without calling the item.
    menu->setEnabled(false);
    up({100, 100});
    EXPECT_TRUE(presses.empty());
    EXPECT_FALSE(a->isSelected());
}

TEST_F(MenuTest, ItemsArePlacedInTheMenusSpace) {
    MenuItemImage* a = item({50, 50});
    Menu* menu = Menu::create({a});
    // The item's position is relative to the menu: 200 + 50 and 100 + 50 put its centre at (250,
    // 150). Its box starts at 200 across, so a tap at (50, 50) misses.
    menu->setPosition(200, 100);
    scene->addChild(menu);
    down({50, 50});
    up({50, 50});
    EXPECT_TRUE(presses.empty());
    down({250, 150});
    up({250, 150});
    EXPECT_EQ(presses.size(), 1u);
}

TEST_F(MenuTest, PressHandlerMayChangePicturesOrTearTheMenuDown) {
    MenuItemImage* sound = item({900, 60});
    Menu* menu = Menu::create({sound});
    scene->addChild(menu);
    // A weak reference does not keep the menu alive, so its expiry later proves that the last
    // owner has let go.
    WeakRef<Menu> weakMenu(menu);
    int calls = 0;
    // The handler runs in the middle of a dispatch, and removes the listeners and the menu that
    // are delivering the touch. Both must stay usable until the call has returned.
    sound->setCallback([&](Ref* sender) {
        ++calls;
        auto* it = static_cast<MenuItemImage*>(sender);
        Node* off = Node::create();
        off->setContentSize({80, 80});
        it->setNormalImage(off);
        it->setSelectedImage("soundOff.png");
        d.eventDispatcher().removeAllEventListeners();
        menu->removeFromParent();
    });
    // Draining drops the references held by the pool since create(), so from here the scene's hold
    // on the menu is the one that matters when the handler removes it.
    AutoreleasePool::instance().drain();
    down({900, 60});
    up({900, 60});
    EXPECT_EQ(calls, 1);
    AutoreleasePool::instance().drain();
    EXPECT_TRUE(weakMenu.expired());
    down({900, 60});
    up({900, 60});
    EXPECT_EQ(calls, 1);
}

TEST(MenuItemImageTest, TakesTheSizeOfItsNormalPictureAndShowsTheDisabledOne) {
    int presses = 0;
    auto* it = MenuItemImage::create("a.png", "b.png", "c.png", [&](Ref*) { ++presses; });
    Node* big = Node::create();
    big->setContentSize({120, 40});
    it->setNormalImage(big);
    EXPECT_EQ(it->getContentSize(), Size(120, 40));
    EXPECT_EQ(big->getParent(), it);
    EXPECT_EQ(it->getChildrenCount(), 3u);  // the replaced normal picture is gone
    it->setEnabled(false);
    EXPECT_TRUE(it->getDisabledImage()->isVisible());
    EXPECT_FALSE(big->isVisible());
    // Calling activate() directly goes round the touch handling, so the item itself has to refuse
    // while disabled.
    it->activate();
    EXPECT_EQ(presses, 0);
    it->setEnabled(true);
    EXPECT_TRUE(big->isVisible());
    it->activate();
    EXPECT_EQ(presses, 1);
    // This test has no fixture whose TearDown would reset the engine, so it does so itself.
    Engine::reset();
}

// --- widgets -------------------------------------------------------------------------------

class WidgetTest : public MenuTest {
protected:
    // Touch is enabled before the widget has a parent, so it has to start listening when it enters
    // a running scene. The box is 60 x 40 around `at`.
    Widget* area(Node* parent, Vec2 at) {
        Widget* w = Widget::create();
        w->setContentSize({60, 40});
        w->setPosition(at);
        w->setTouchEnabled(true);
        w->addTouchEventListener([this](Ref* sender, Widget::TouchEventType type) {
            events.emplace_back(sender, type);
        });
        parent->addChild(w);
        return w;
    }
    std::vector<std::pair<Ref*, Widget::TouchEventType>> events;
};

using T = Widget::TouchEventType;

// The box covers 170 to 230 across and 180 to 220 up. Once a touch began inside, moves are
// reported even at (400, 400), far outside it.
TEST_F(WidgetTest, ReportsEveryPhaseOfATouchThatWentDownInside) {
    Widget* w = area(scene, {200, 200});
    down({190, 195});
    move({400, 400});
    move({200, 200});
    up({210, 205});
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].first, w);
    EXPECT_EQ(events[0].second, T::BEGAN);
    EXPECT_EQ(events[1].second, T::MOVED);
    EXPECT_EQ(events[2].second, T::MOVED);
    EXPECT_EQ(events[3].second, T::ENDED);
    EXPECT_EQ(belowBegan, 0);
    EXPECT_EQ(w->getTouchBeganPosition(), Vec2(190, 195));

    events.clear();
    down({200, 200});
    // The release point chooses the last event: inside the box gives ENDED, outside gives
    // CANCELED.
    up({500, 500});  // released outside
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].second, T::CANCELED);

    events.clear();
    down({300, 300});  // outside: not claimed, nothing reported
    up({300, 300});
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(belowBegan, 1);
}

TEST_F(WidgetTest, HitTestUsesTheBoxInWorldSpace) {
    Node* holder = Node::create();
    holder->setPosition(100, 100);
    holder->setScale(2);
    scene->addChild(holder);
    // The holder maps 50 to 100 + 2 * 50 = 200, and the box covers 140 to 260 across and 160 to
    // 240 up. The point (145, 165) is inside only because the size is scaled too, and 135 is just
    // past the left edge.
    area(holder, {50, 50});  // world box: centre (200, 200), 120 x 80
    down({145, 165});
    up({145, 165});
    EXPECT_EQ(events.size(), 2u);
    events.clear();
    down({135, 200});
    up({135, 200});
    EXPECT_TRUE(events.empty());
}

TEST_F(WidgetTest, HiddenDisabledOrTouchDisabledWidgetsTakeNoTouches) {
    Node* holder = Node::create();
    scene->addChild(holder);
    Widget* w = area(holder, {200, 200});
    auto tapIt = [&] {
        down({200, 200});
        up({200, 200});
    };
    // Only the parent is hidden; the widget's own flag is untouched, so the hit test has to take
    // the ancestors into account.
    holder->setVisible(false);
    tapIt();
    holder->setVisible(true);
    w->setEnabled(false);
    tapIt();
    w->setEnabled(true);
    w->setTouchEnabled(false);
    tapIt();
    EXPECT_TRUE(events.empty());
    // Switching touch off removes the listener altogether, and switching it on again must register
    // a new one.
    EXPECT_EQ(d.eventDispatcher().getListenerCountForTarget(w), 0u);
    w->setTouchEnabled(true);
    tapIt();
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(WidgetTest, TouchEnabledBeforeEnteringTheStageWorksOnceItEnters) {
    Scene* later = Scene::create();
    Widget* w = area(later, {100, 100});
    // The replacement is only requested here; the main loop step below makes the new scene run.
    // The first touch is finished before that step, so it cannot carry over into the new scene.
    d.replaceScene(later);
    down({100, 100});
    EXPECT_TRUE(events.empty());  // not running yet
    up({100, 100});
    d.mainLoop(1.f / 30);
    down({100, 100});
    up({100, 100});
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].first, w);
}

}  // namespace

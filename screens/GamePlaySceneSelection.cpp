/*
 * Builds the town map from selectionScene.csb, sets its decorations moving and turns a touch on a
 * house into the start of a chapter. The order in init matters: the scene node is loaded first,
 * because the decorations, timelines, sparkle and touch areas are looked up in it or hung on it.
 * From there houseTouched leads to a chapter and eventHandler to the main menu, both by handing
 * leaveFor a function that builds the next screen. The chosen flag, cleared in init and set by the
 * first accepted touch, keeps a second house from being taken.
 */
#include "screens/GamePlaySceneSelection.h"

#include <string>
#include <vector>

#include "ads/exitMenu.h"
#include "app/Create.h"
#include "app/ScreenRegistry.h"
#include "app/StoryOrder.h"
#include "engine/action/Composite.h"
#include "engine/action/InstantActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/assets/TextureCache.h"
#include "engine/director/Director.h"
#include "engine/input/EventDispatcher.h"
#include "engine/ui/Menu.h"
#include "engine/scene/MenuItem.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Widget.h"
#include "engine/timeline/SceneFiles.h"
#include "engine/timeline/Timeline.h"

using namespace eng;

namespace {

// One row per animated node. Several rows may name the same file, since a timeline is loaded for
// each row; the four trees on tree1Anim start at 0, 0.5, 1.0 and 1.5 s, so they do not move in
// step.
struct Decoration {
    const char* path;      // under the scene node; "bg_1/..." for the map's own children
    const char* file;
    const char* animation;
    float after;           // < 0: played at once; otherwise a delay, then played
};

// Everything that lives on the map but the clouds, the arrow and the flying birds, which
// start together 1.33 s in.
const Decoration kDecorations[] = {
    {"bg_1/house1Anim", "selection/houses/h1/house1Anim.csb", "house1Animation", -1},
    {"bg_1/house3Anim", "selection/houses/house3Anim/house3Anim.csb", "house3Anim", -1},
    {"bg_1/house4Anim", "selection/houses/house4Anim/house4Anim.csb", "house4Anim", -1},
    {"bg_1/house5Anim", "selection/houses/house5Anim/house5Anim.csb", "house5Anim", -1},
    {"bg_1/house8Anim", "selection/newHouseAnim/newHouseAnim.csb", "newHouseAnim", -1},
    {"bg_1/house6/pigeon1", "pigeon.csb", "sitting", -1},
    {"bg_1/house6/pigeon2", "pigeon.csb", "sitting", 2.0f},
    {"bg_1/tree1", "selection/tree/tree1/tree1Anim.csb", "tree1Anim", -1},
    {"bg_1/tree1_2", "selection/tree/tree1/tree1Anim.csb", "tree1Anim", 0.5f},
    {"bg_1/tree4", "selection/tree/tree1/tree1Anim.csb", "tree1Anim", 1.0f},
    {"bg_1/tree5", "selection/tree/tree1/tree1Anim.csb", "tree1Anim", 1.5f},
    {"bg_1/tree2", "selection/tree/tree2/tree2Anim.csb", "tree2Anim", -1},
    {"bg_1/tree2_1", "selection/tree/tree2/tree2Anim.csb", "tree2Anim", 1.0f},
    {"bg_1/tree3", "selection/tree/tree3/tree3Anim.csb", "tree3Anim", -1},
    {"bg_1/tree3_1", "selection/tree/tree3/tree3Anim.csb", "tree3Anim", 1.5f},
};

// Loads a timeline for the node and runs it there; null when the node is missing.
Timeline* attachTimeline(Node* node, const char* file) {
    // Lookups are passed straight in, so a node absent from the scene file gives null here, and
    // callers with optional nodes test the result before playing it.
    if (!node) return nullptr;
    Timeline* t = SceneFiles::loadTimeline(file);
    node->runAction(t);
    return t;
}

}  // namespace

Scene* GamePlaySceneSelection::createScene() { return createScreenScene<GamePlaySceneSelection>(); }
GamePlaySceneSelection* GamePlaySceneSelection::create() { return createScreen<GamePlaySceneSelection>(); }

bool GamePlaySceneSelection::init() {
    if (!Layer::init()) return false;
    // Emptied before the first image of this screen is asked for, so nothing loaded below is
    // thrown out again.
    TextureCache::get().removeAllTextures();
    chosenHouse = 0;
    chosen = false;

    auto handler = [this](Ref* sender) { eventHandler(sender); };
    homeItem = MenuItemImage::create("home.png", "home.png", handler);
    homeItem->setPosition({80, 60});
    nextItem = MenuItemImage::create("next_btn.png", "next_btn.png", handler);
    nextItem->setPosition({880, 60});
    nextItem->setVisible(false);
    addSoundButton(900, 60, this);
    menu = Menu::create({homeItem, nextItem});
    menu->setPosition({0, 0});
    addChild(menu, 4);

    sceneNode = SceneFiles::loadNode("selectionScene.csb");
    addChild(sceneNode, 1);
    mapBackground = sceneNode->getChildByName("bg_1");
    setUpDecorations();
    mapTimelineOne = attachTimeline(sceneNode, "selectionScene.csb");
    // A second timeline of the same file on the same node, so the two can be driven apart: the
    // first plays the opening zoom once, this one waits and then loops frames 40 to 380.
    mapTimelineTwo = attachTimeline(sceneNode, "selectionScene.csb");
    mapTimelineOne->play("zoomOutAnim", false);

    Node* cloud1 = sceneNode->getChildByName("cloud1");
    Node* cloud2 = sceneNode->getChildByName("cloud2");
    Node* arrow = sceneNode->findPath("bg_1/arrow");
    Timeline* cloud1Timeline = attachTimeline(cloud1, "selection/cloudsAnim.csb");
    Timeline* cloud2Timeline = attachTimeline(cloud2, "selection/cloudsAnim.csb");
    Timeline* arrowTimeline = attachTimeline(arrow, "selection/tree/arrow.csb");
    std::vector<Timeline*> birds;
    for (int i = 1; i <= 4; ++i)
        if (Timeline* t = attachTimeline(sceneNode->getChildByName("flyingBird" + std::to_string(i)), "pigeon.csb"))
            birds.push_back(t);

    // Runs on sceneNode rather than on this layer, so the stopAllActions in eventHandler does not
    // cancel it. The lambda copies the local pointers, because init has long returned when it is
    // called.
    sceneNode->runAction(Sequence::create({
        DelayTime::create(1.33f),
        CallFunc::create([=, this] {
            if (cloud1Timeline) cloud1Timeline->play("cloudsAnim", true);
            if (arrowTimeline) arrowTimeline->play("arrrowAnim", true);
            for (Timeline* t : birds) t->play("fly", true);
            // The second cloud waits another 2 s, so it sets off 3.33 s into the sequence (1.33 +
            // 2.0), behind the first.
            if (cloud2 && cloud2Timeline)
                cloud2->runAction(Sequence::create({DelayTime::create(2.0f), CallFunc::create([cloud2Timeline] {
                                                        cloud2Timeline->play("cloudsAnim", true);
                                                    })}));
            mapTimelineTwo->gotoFrameAndPlay(40, 380, true);
        }),
    }));

    sparkle = ParticleSystem::create("particles/successSparkle_small.plist");
    sparkle->setGlobalZOrder(100);
    // Parked away from the houses until houseTouched moves it onto the chosen one and restarts it.
    sparkle->setPosition({-100, -100});
    if (mapBackground) mapBackground->addChild(sparkle, 1);

    // Areas count from zero and chapters from one: btn0 stands for chapter 1, btn4 for chapter 5.
    // A missing area, or one that is not a Widget, gets no listener, and the other houses still
    // work.
    for (int i = 0; i < kHouses; ++i) {
        Node* area = mapBackground ? mapBackground->findChild("btn" + std::to_string(i)) : nullptr;
        // The event type is ignored, so a house is chosen by the first event that passes the
        // checks, without waiting for the finger to lift; later events of the same touch stop at
        // the chosen flag.
        if (auto* widget = dynamic_cast<Widget*>(area))
            widget->addTouchEventListener([this, i, widget](Ref*, Widget::TouchEventType) { houseTouched(i, widget); });
    }

    addBlackBand();
    if ((exitPopup = exitMenu::createExitMenu(menu, this))) addChild(exitPopup, 100);
    return true;
}

// Needs sceneNode to be loaded, as the paths start from it. A row whose node is not found is
// skipped.
void GamePlaySceneSelection::setUpDecorations() {
    for (const auto& d : kDecorations) {
        Node* node = sceneNode->findPath(d.path);
        Timeline* t = attachTimeline(node, d.file);
        if (!t) continue;
        std::string animation = d.animation;
        if (d.after < 0) {
            t->play(animation, true);
        } else {
            // The lambda keeps its own copies of the timeline pointer and the name, since the loop
            // is over when the delay ends; pigeon2, for example, begins "sitting" after 2 s.
            node->runAction(Sequence::create({DelayTime::create(d.after),
                                              CallFunc::create([t, animation] { t->play(animation, true); })}));
        }
    }
}

void GamePlaySceneSelection::houseTouched(int index, Node* area) {
    if (chosen || !isSceneTouchEnable()) return;
    // A chapter this build does not have yet: the house stays quiet rather than taking
    // the map's listeners away and leading nowhere.
    if (!screens::hasScreen(story::chapterScene(index + 1))) return;
    chosen = true;
    chosenHouse = index;
    menu->setEnabled(false);
    playEffect("selection.mp3", false);
    sparkle->setPosition(area->getPosition());
    sparkle->resetSystem();
    // With the listeners gone, no touch or key can interfere during the 1.5 s of sparkle. The
    // change of screen still comes, because it hangs on an action and not on an event.
    Director::get().eventDispatcher().removeAllEventListeners();
    runAction(Sequence::create({DelayTime::create(1.5f), CallFunc::create([this] {
                                    sparkle->setVisible(false);
                                    // The index is copied into the builder, so making the
                                    // chapter's scene does not read this screen's fields.
                                    leaveFor([i = chosenHouse] { return screens::createScene(story::chapterScene(i + 1)); });
                                })}));
}

// Effects are stopped before the selection sound is played; the other way round, that sound would
// be cut off too.
void GamePlaySceneSelection::eventHandler(Ref* sender) {
    stopAllActions();
    stopAllEffect();
    if (sender != homeItem) return;
    // Keeps a second press from asking for the main menu again.
    homeItem->setEnabled(false);
    playEffect("sounds/selection.mp3", false);
    leaveFor([] { return screens::createScene("MainMenu"); });
}

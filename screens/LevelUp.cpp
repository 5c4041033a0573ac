/*
 * Shows a popup with a chapter's number and stars, and leads from its buttons to the map, the same
 * chapter or the following one. createLevelUp builds it deaf to touches; the caller puts it into
 * the scene and calls showLevel, whose action sequence plays the entrance, then sets touchEnabled
 * and starts the stars. From then on onTouchBegan tests the buttons itself, and both chapter
 * buttons go through leaveForChapter.
 */
#include "screens/LevelUp.h"

#include <new>
#include <string>

#include "app/ScreenRegistry.h"
#include "app/StoryOrder.h"
#include "engine/scene/Hit.h"
#include "engine/action/Composite.h"
#include "engine/action/InstantActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/core/Random.h"
#include "engine/director/Director.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "engine/input/Event.h"
#include "engine/ui/Menu.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Sprite.h"
#include "engine/timeline/SceneFiles.h"
#include "engine/timeline/Timeline.h"

using namespace eng;

// The popup comes back autoreleased and in no scene yet, so the caller must add or retain it to
// keep it. Null means that the allocation or the set-up failed; a half-built popup is released
// here, as nobody else holds it.
LevelUp* LevelUp::createLevelUp(Menu* menu, Node* /*sceneLayer*/, int chapter) {
    auto* popup = new (std::nothrow) LevelUp();
    if (!popup) return nullptr;
    if (!popup->initLevelUp(menu, chapter)) {
        popup->release();
        return nullptr;
    }
    popup->autorelease();
    return popup;
}

bool LevelUp::initLevelUp(Menu* menu, int chapter) {
    if (!Layer::init()) return false;
    chapterNumber = chapter;
    touchListener = EventListenerTouchOneByOne::create();
    touchListener->setSwallowTouches(true);
    touchListener->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
    Director::get().eventDispatcher().addEventListenerWithSceneGraphPriority(touchListener, this);
    touchEnabled = false;

    popupNode = SceneFiles::loadNode("levelUpMenu.csb");
    // The screen's own menu goes away as soon as the popup is built, not when showLevel runs. A
    // null menu is allowed.
    if (menu) {
        menu->setEnabled(false);
        menu->setVisible(false);
    }
    popupNode->setPosition({480, 320});
    popupNode->setAnchorPoint({0.5f, 0.5f});
    addChild(popupNode, 15);
    popupNode->setGlobalZOrder(10);
    popupTimeline = SceneFiles::loadTimeline("levelUpMenu.csb");
    popupNode->runAction(popupTimeline);

    bg = popupNode->getChildByName("bg");
    if (bg) {
        homeButton = bg->getChildByName("home");
        nextButton = bg->getChildByName("next");
        refreshButton = bg->getChildByName("refresh");
        // The digits are a picture per chapter: chapter 3 loads "levelupNumebrs/3.png".
        if (auto* number = dynamic_cast<Sprite*>(bg->getChildByName("levelNo")))
            number->setTexture("levelupNumebrs/" + std::to_string(chapter) + ".png");
        star1 = dynamic_cast<ParticleSystem*>(bg->getChildByName("particleStar1"));
        star2 = dynamic_cast<ParticleSystem*>(bg->getChildByName("particleStar2"));
        star3 = dynamic_cast<ParticleSystem*>(bg->getChildByName("particleStar3"));
        // The bursts stay quiet until showLevel restarts them.
        for (ParticleSystem* star : {star1, star2, star3})
            if (star) star->stopSystem();
    }
    return true;
}

void LevelUp::showLevel() {
    runAction(Sequence::create({
        CallFunc::create([this] {
            playEffect("congratulation.mp3", false);
            popupTimeline->play("enter", false);
        }),
        DelayTime::create(0.f),
        CallFunc::create([this] {
            // The delay before this step is zero, so the buttons go live right after "enter" is
            // started, not when it has finished.
            touchEnabled = true;
            // The remainder picks one of two shows: a draw of 6 gives n = 1 and restarts star1
            // alone, a draw of 7 gives n = 2 and restarts star2 as well.
            int n = 1 + Random::shared().nextInt() % 2;
            popupTimeline->play("star" + std::to_string(n), false);
            std::vector<FiniteTimeAction*> stars{DelayTime::create(0.f), CallFunc::create([this] {
                                                     if (star1) star1->resetSystem();
                                                 })};
            if (n == 2) {
                stars.push_back(DelayTime::create(0.f));
                stars.push_back(CallFunc::create([this] {
                    if (star2) star2->resetSystem();
                }));
            }
            runAction(Sequence::create(stars));
        }),
    }));
}

bool LevelUp::onTouchBegan(Touch* touch, Event*) {
    if (!touchEnabled || !bg) return false;
    // The buttons are children of bg, so the touch is brought into bg's space before it is
    // compared with them.
    Vec2 point = bg->convertToNodeSpace(touch->getLocation());
    playEffect("sounds/selection.mp3", false);
    if (hits(homeButton, point)) {
        leaveFor([] { return screens::createScene("GamePlaySceneSelection"); });
    } else if (hits(refreshButton, point)) {
        leaveForChapter(chapterNumber);
    } else if (hits(nextButton, point)) {
        leaveForChapter(chapterNumber + 1);
    }
    return false;
}

bool LevelUp::hasChapter(int chapter) {
    // chapterScene can give null for a number without a scene, so that is tested before the
    // registry is asked.
    const char* scene = story::chapterScene(chapter);
    return scene && screens::hasScreen(scene);
}

// Builds the scene here and runs it directly, while leaveForChapter hands leaveFor a function that
// builds it.
void LevelUp::runSceneNumber(int chapter) {
    if (!hasChapter(chapter)) return;
    runScene(screens::createScene(story::chapterScene(chapter)));
}

// For a popup of chapter 4, refresh passes 4 and next passes 5. The builder copies the number, so
// it does not need the popup.
void LevelUp::leaveForChapter(int chapter) {
    // A chapter this build does not have keeps the popup as it is, buttons working.
    if (!hasChapter(chapter)) return;
    leaveFor([chapter] { return screens::createScene(story::chapterScene(chapter)); });
}

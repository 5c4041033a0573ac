// LevelUp: the popup that closes a chapter, with the way on: the selection map, the same
// chapter again, or the next one. It also holds the chapter routing table. It stores
// nothing.
#pragma once

#include "toolkit/Animations.h"
#include "toolkit/Music.h"

namespace eng {
class Event;
class EventListenerTouchOneByOne;
class Menu;
class Node;
class ParticleSystem;
class Timeline;
class Touch;
}  // namespace eng

class LevelUp : public Animations, public Music {
public:
    // The popup for `chapter`, or null. A non-null menu is disabled and hidden.
    static LevelUp* createLevelUp(eng::Menu* menu, eng::Node* sceneLayer, int chapter);
    // Starts the entry animation, the sound and the stars; touches work from then on.
    void showLevel();
    // Starts the story scene of a chapter (1 to 10); any other number does nothing.
    static void runSceneNumber(int chapter);
    // Whether this build has the story scene of the chapter.
    static bool hasChapter(int chapter);

    bool initLevelUp(eng::Menu* menu, int chapter);
    bool isTouchEnabled() const { return touchEnabled; }

private:
    bool onTouchBegan(eng::Touch* touch, eng::Event* event);
    void leaveForChapter(int chapter);

    eng::EventListenerTouchOneByOne* touchListener = nullptr;
    eng::Node* refreshButton = nullptr;
    eng::Node* homeButton = nullptr;
    eng::Node* nextButton = nullptr;
    eng::Node* bg = nullptr;
    int chapterNumber = 0;
    eng::Node* popupNode = nullptr;
    eng::Timeline* popupTimeline = nullptr;
    eng::ParticleSystem* star1 = nullptr;
    eng::ParticleSystem* star2 = nullptr;
    eng::ParticleSystem* star3 = nullptr;
    bool touchEnabled = false;
};

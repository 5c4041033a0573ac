// Every value in which the eleven story scenes' frames differ, in one table.
#pragma once

#include <optional>

#include "engine/core/Math.h"

enum class StoryEnding {
    Card,      // the completion card plays, then the level-up popup
    Direct,    // the level-up popup at once
    Own,       // the scene ends in its own way (switches on, saves a photo, ...)
};

// What the next button does besides switching scenes.
enum NextExtra : unsigned {
    kNextStopsLayerActions = 1u << 0,
    kNextStopsEffects = 1u << 1,
    kNextPlaysSelection = 1u << 2,
};

struct StorySceneInfo {
    const char* className;
    int chapter;                      // handed to the level-up popup
    const char* nextClass;            // opened by the next button; null: no next button
    eng::Vec2 nextButton;
    eng::Vec2 homeButton;
    std::optional<eng::Vec2> cameraButton;
    eng::Vec2 soundButton;
    bool interstitial;                // loadInterAd at the end of LoadButton
    const char* entryVoice;           // null: none
    bool entryVoiceLast;              // played at the end of the entering step
    int eyeLenses;
    bool sparkleFollowsFinger;
    bool sparkleBeforeOwnTests;       // restarted before the scene's own tests, whatever they take
    unsigned nextExtras;
    StoryEnding ending;
    const char* cardFile;             // "book-3/..." (Card ending only)
    const char* cardAnimation;
    float cardDelay;
    bool cardSting;
};

// The row of a story scene class; null for a name that is not a story scene.
const StorySceneInfo* storyInfo(const char* className);
// All rows, in story order.
const StorySceneInfo* storyTable(int* count);

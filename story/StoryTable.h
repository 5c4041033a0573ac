// Every value in which the eleven story scenes' frames differ, in one table. A row names
// only what differs from the defaults below.
#pragma once

#include <array>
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

// The storybook card of the card ending: a scene file of the "book-3" folder.
struct StoryCard {
    const char* file = nullptr;
    const char* animation = nullptr;
    float delay = 4.3f;        // seconds the card animation plays before the card closes
    bool sting = true;         // a random "sounds/mu_N.mp3" with the card animation
};

struct StorySceneInfo {
    const char* className = nullptr;
    // Handed to the level-up popup; the next button opens the scene of the chapter after it.
    int chapter = 0;
    // The chapter's main scene file: without it there is nothing to play.
    const char* sceneFile = nullptr;
    eng::Vec2 nextButton{210, 580};
    eng::Vec2 homeButton{60, 580};
    std::optional<eng::Vec2> cameraButton;    // the two photo scenes only
    eng::Vec2 soundButton{900, 60};
    bool interstitial = true;                 // loadInterAd at the end of LoadButton
    const char* entryVoice = nullptr;         // null: none
    bool entryVoiceLast = false;              // played at the end of the entering step
    // Pelora's remarks while the child thinks: the first 10 s in, the second 10 s later, and again.
    std::array<const char*, 2> idleRemarks{};
    bool sparkleFollowsFinger = true;
    bool sparkleBeforeOwnTests = false;       // restarted before the scene's own tests, whatever they take
    unsigned nextExtras = kNextStopsEffects;
    StoryEnding ending = StoryEnding::Card;
    StoryCard card;                           // Card ending only

    // The scene class the next button opens; null where there is no next button.
    const char* nextClass() const;
};

// The row of a story scene class; null for a name that is not a story scene.
const StorySceneInfo* storyInfo(const char* className);

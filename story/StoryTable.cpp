#include "story/StoryTable.h"

#include <cstring>

#include "app/StoryOrder.h"

namespace {

const StorySceneInfo kTable[] = {
    {.className = "GamePlayScenceCookiesTaste",
     .chapter = 1,
     .entryVoice = "buisness-plan/speaking/start.mp3",
     .idleRemarks = {"expressions/girl-expression (3).mp3", "expressions/girl-expression (4).mp3"},
     .sparkleFollowsFinger = false,
     .nextExtras = kNextStopsLayerActions | kNextStopsEffects | kNextPlaysSelection,
     .card = {.file = "book-3/cookieTatse.csb", .animation = "cookietaste", .delay = 2.66f}},
    {.className = "GamePlayScenceCookiesMaking",
     .chapter = 2,
     .entryVoice = "cooking-cookies/speaking/start.mp3",
     .idleRemarks = {"expressions/girl-expression (5).mp3", "expressions/girl-expressions(1).mp3"},
     .sparkleBeforeOwnTests = true,
     .card = {.file = "book-3/scene2.csb", .animation = "scene2", .delay = 4.33f, .sting = false}},
    {.className = "GamePlayScenceConstruction",
     .chapter = 3,
     .soundButton = {900, 580},
     .entryVoice = "construction/speaking/start.mp3",
     .entryVoiceLast = true,
     .idleRemarks = {"expressions/girl-expression (5).mp3", "expressions/girl-expressions(2).mp3"},
     .ending = StoryEnding::Direct},
    {.className = "GamePlayScenceItemPurchasing",
     .chapter = 4,
     .entryVoice = "planting-scene/speaking/start.mp3",
     .idleRemarks = {"expressions/girl-expression (5).mp3", "expressions/girl-expressions(3).mp3"},
     .sparkleBeforeOwnTests = true,
     .ending = StoryEnding::Own},
    {.className = "GamePlayScenePlanting",
     .chapter = 4,
     .interstitial = false,
     .entryVoice = "planting-scene/speaking/start.mp3",
     .idleRemarks = {"expressions/girl-expression (5).mp3", "expressions/girl-expressions(4).mp3"},
     .card = {.file = "book-3/scene3.csb", .animation = "scene3"}},
    {.className = "GamePlayScenceFlowerTreatment",
     .chapter = 5,
     .idleRemarks = {"expressions/girl-expression (2).mp3", "expressions/girl-expression (1).mp3"},
     .card = {.file = "book-3/scene.csb", .animation = "plantingBook"}},
    {.className = "GamePlaySceneShopDecoration",
     .chapter = 6,
     .entryVoice = "shop-decoration-scene/speaking/start.mp3",
     .idleRemarks = {"expressions/girl-expression (5).mp3", "expressions/girl-expressions(1).mp3"},
     .card = {.file = "book-3/sceneShop.csb", .animation = "shopBook"}},
    {.className = "GamePlayScenceMotherDay",
     .chapter = 7,
     .cameraButton = eng::Vec2{850, 580},
     .ending = StoryEnding::Own},
    {.className = "GamePlayScenceCastleDecoration",
     .chapter = 8,
     .idleRemarks = {"expressions/girl-expression (5).mp3", "expressions/girl-expressions(2).mp3"},
     .nextExtras = 0,
     .card = {.file = "book-3/sceneMotherDay.csb", .animation = "castle"}},
    {.className = "GamePlayScenceCompetition",
     .chapter = 9,
     .nextButton = {550, 580},
     .homeButton = {450, 580},
     .entryVoice = "contest-scene/speaking/start.mp3",
     .idleRemarks = {"expressions/girl-expression (1).mp3", "expressions/girl-expression (3).mp3"},
     .nextExtras = 0,
     .ending = StoryEnding::Direct},
    {.className = "GamePlayScenceEating",
     .chapter = 10,
     .cameraButton = eng::Vec2{850, 580},
     .nextExtras = 0,
     .ending = StoryEnding::Own},
};

}  // namespace

const char* StorySceneInfo::nextClass() const { return story::chapterScene(chapter + 1); }

const StorySceneInfo* storyInfo(const char* className) {
    for (const auto& row : kTable)
        if (std::strcmp(row.className, className) == 0) return &row;
    return nullptr;
}

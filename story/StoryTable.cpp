/*
 * Holds the per-scene settings of the story as constant data and answers two questions about them:
 * which row belongs to a scene class, and which class follows it. A caller gets its row by class
 * name through storyInfo and reads the fields directly; nextClass then turns the row's chapter
 * number into a class name through the story order. The rows never change at run time, so lookups
 * share no mutable state and need no set-up call.
 */
#include "story/StoryTable.h"

#include <cstring>

#include "app/StoryOrder.h"

namespace {

// Fields must stay in the order StorySceneInfo declares them, as designated initializers require,
// and a field left out takes its default there. A given nextExtras replaces the default instead of
// adding to it: the first row repeats kNextStopsEffects to get 1 | 2 | 4 = 7, and 0 turns even
// that one off. Chapter numbers may repeat, as 4 does, so a chapter alone does not identify a row.
const StorySceneInfo kTable[] = {
    {.className = "GamePlayScenceCookiesTaste",
     .chapter = 1,
     .sceneFile = "cookieTaste/cookiesTasteScene.csb",
     .entryVoice = "buisness-plan/speaking/start.mp3",
     .idleRemarks = {"expressions/girl-expression (3).mp3", "expressions/girl-expression (4).mp3"},
     .sparkleFollowsFinger = false,
     .nextExtras = kNextStopsLayerActions | kNextStopsEffects | kNextPlaysSelection,
     .card = {.file = "book-3/cookieTatse.csb", .animation = "cookietaste", .delay = 2.66f}},
    {.className = "GamePlayScenceCookiesMaking",
     .chapter = 2,
     .sceneFile = "purchasingItems/itemPurchasing.csb",
     .entryVoice = "cooking-cookies/speaking/start.mp3",
     .idleRemarks = {"expressions/girl-expression (5).mp3", "expressions/girl-expressions(1).mp3"},
     .sparkleBeforeOwnTests = true,
     .card = {.file = "book-3/scene2.csb", .animation = "scene2", .delay = 4.33f, .sting = false}},
    {.className = "GamePlayScenceConstruction",
     .chapter = 3,
     .sceneFile = "construction/Construction.csb",
     .soundButton = {900, 580},
     .entryVoice = "construction/speaking/start.mp3",
     .entryVoiceLast = true,
     .idleRemarks = {"expressions/girl-expression (5).mp3", "expressions/girl-expressions(2).mp3"},
     .ending = StoryEnding::Direct},
    {.className = "GamePlayScenceItemPurchasing",
     .chapter = 4,
     .sceneFile = "seedsShop/seedShop.csb",
     .entryVoice = "planting-scene/speaking/start.mp3",
     .idleRemarks = {"expressions/girl-expression (5).mp3", "expressions/girl-expressions(3).mp3"},
     .sparkleBeforeOwnTests = true,
     .ending = StoryEnding::Own},
    {.className = "GamePlayScenePlanting",
     .chapter = 4,
     .sceneFile = "planting/planting.csb",
     .interstitial = false,
     .entryVoice = "planting-scene/speaking/start.mp3",
     .idleRemarks = {"expressions/girl-expression (5).mp3", "expressions/girl-expressions(4).mp3"},
     .card = {.file = "book-3/scene3.csb", .animation = "scene3"}},
    {.className = "GamePlayScenceFlowerTreatment",
     .chapter = 5,
     .sceneFile = "planting/planting_0.csb",
     .idleRemarks = {"expressions/girl-expression (2).mp3", "expressions/girl-expression (1).mp3"},
     .card = {.file = "book-3/scene.csb", .animation = "plantingBook"}},
    {.className = "GamePlaySceneShopDecoration",
     .chapter = 6,
     .sceneFile = "construction/Construction_0.csb",
     .entryVoice = "shop-decoration-scene/speaking/start.mp3",
     .idleRemarks = {"expressions/girl-expression (5).mp3", "expressions/girl-expressions(1).mp3"},
     .card = {.file = "book-3/sceneShop.csb", .animation = "shopBook"}},
    {.className = "GamePlayScenceMotherDay",
     .chapter = 7,
     .sceneFile = "construction/Construction_1.csb",
     .cameraButton = eng::Vec2{850, 580},
     .idleRemarks = {"expressions/girl-expression (5).mp3", "expressions/girl-expressions(2).mp3"},
     .ending = StoryEnding::Own},
    {.className = "GamePlayScenceCastleDecoration",
     .chapter = 8,
     .sceneFile = "castleDecoration/castleDecoration.csb",
     .idleRemarks = {"expressions/girl-expression (5).mp3", "expressions/girl-expressions(2).mp3"},
     .nextExtras = 0,
     .card = {.file = "book-3/sceneMotherDay.csb", .animation = "castle"}},
    {.className = "GamePlayScenceCompetition",
     .chapter = 9,
     .sceneFile = "judgeOpenion/competition.csb",
     .nextButton = {550, 580},
     .homeButton = {450, 580},
     .entryVoice = "contest-scene/speaking/start.mp3",
     .idleRemarks = {"expressions/girl-expression (1).mp3", "expressions/girl-expression (3).mp3"},
     .nextExtras = 0,
     .ending = StoryEnding::Direct},
    {.className = "GamePlayScenceEating",
     .chapter = 10,
     .sceneFile = "party/party.csb",
     .cameraButton = eng::Vec2{850, 580},
     .idleRemarks = {"expressions/girl-expression (4).mp3", "expressions/girl-expression (1).mp3"},
     .nextExtras = 0,
     .ending = StoryEnding::Own},
};

}  // namespace

// Goes by chapter number, not by the next row of the table: both rows of chapter 4 ask for chapter
// 5, so the planting scene does not follow the seed shop here.
const char* StorySceneInfo::nextClass() const { return story::chapterScene(chapter + 1); }

// The returned pointer refers to the static table, so it stays valid for the whole run and must
// not be freed.
const StorySceneInfo* storyInfo(const char* className) {
    // Compares the text exactly, case and odd spelling included. Neither side may be null, so
    // every row has to set className.
    for (const auto& row : kTable)
        if (std::strcmp(row.className, className) == 0) return &row;
    // An ordinary result for other screens, such as "GamePlaySceneSelection"; callers check it
    // before reading a field.
    return nullptr;
}

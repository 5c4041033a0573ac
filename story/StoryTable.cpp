#include "story/StoryTable.h"

#include <cstring>
#include <iterator>

namespace {

constexpr eng::Vec2 kNext{210, 580};
constexpr eng::Vec2 kHome{60, 580};
constexpr eng::Vec2 kCamera{850, 580};
constexpr eng::Vec2 kSoundLow{900, 60};
constexpr unsigned kFx = kNextStopsEffects;

const StorySceneInfo kTable[] = {
    {"GamePlayScenceCookiesTaste", 1, "GamePlayScenceCookiesMaking", kNext, kHome, std::nullopt, kSoundLow, true,
     "buisness-plan/speaking/start.mp3", false, 1, false, false,
     kNextStopsLayerActions | kNextStopsEffects | kNextPlaysSelection, StoryEnding::Card,
     "book-3/cookieTatse.csb", "cookietaste", 2.66f, true},
    {"GamePlayScenceCookiesMaking", 2, "GamePlayScenceConstruction", kNext, kHome, std::nullopt, kSoundLow, true,
     "cooking-cookies/speaking/start.mp3", false, 3, true, true, kFx, StoryEnding::Card, "book-3/scene2.csb", "scene2",
     4.33f, false},
    {"GamePlayScenceConstruction", 3, "GamePlayScenceItemPurchasing", kNext, kHome, std::nullopt, {900, 580}, true,
     "construction/speaking/start.mp3", true, 1, true, false, kFx, StoryEnding::Direct, nullptr, nullptr, 0.f, false},
    {"GamePlayScenceItemPurchasing", 4, "GamePlayScenceFlowerTreatment", kNext, kHome, std::nullopt, kSoundLow, true,
     "planting-scene/speaking/start.mp3", false, 1, true, true, kFx, StoryEnding::Own, nullptr, nullptr, 0.f, false},
    {"GamePlayScenePlanting", 4, "GamePlayScenceFlowerTreatment", kNext, kHome, std::nullopt, kSoundLow, false,
     "planting-scene/speaking/start.mp3", false, 1, true, false, kFx, StoryEnding::Card, "book-3/scene3.csb", "scene3",
     4.3f, true},
    {"GamePlayScenceFlowerTreatment", 5, "GamePlaySceneShopDecoration", kNext, kHome, std::nullopt, kSoundLow, true,
     nullptr, false, 1, true, false, kFx, StoryEnding::Card, "book-3/scene.csb", "plantingBook", 4.3f, true},
    {"GamePlaySceneShopDecoration", 6, "GamePlayScenceMotherDay", kNext, kHome, std::nullopt, kSoundLow, true,
     "shop-decoration-scene/speaking/start.mp3", false, 2, true, false, kFx, StoryEnding::Card, "book-3/sceneShop.csb",
     "shopBook", 4.3f, true},
    {"GamePlayScenceMotherDay", 7, "GamePlayScenceCastleDecoration", kNext, kHome, kCamera, kSoundLow, true, nullptr,
     false, 2, true, false, kFx, StoryEnding::Own, nullptr, nullptr, 0.f, false},
    {"GamePlayScenceCastleDecoration", 8, "GamePlayScenceCompetition", kNext, kHome, std::nullopt, kSoundLow, true,
     nullptr, false, 2, true, false, 0, StoryEnding::Card, "book-3/sceneMotherDay.csb", "castle", 4.3f, true},
    {"GamePlayScenceCompetition", 9, "GamePlayScenceEating", {550, 580}, {450, 580}, std::nullopt, kSoundLow, true,
     "contest-scene/speaking/start.mp3", false, 3, true, false, 0, StoryEnding::Direct, nullptr, nullptr, 0.f, false},
    {"GamePlayScenceEating", 10, nullptr, {}, kHome, kCamera, kSoundLow, true, nullptr, false, 0, true, false, 0,
     StoryEnding::Own, nullptr, nullptr, 0.f, false},
};

}  // namespace

const StorySceneInfo* storyInfo(const char* className) {
    for (const auto& row : kTable)
        if (std::strcmp(row.className, className) == 0) return &row;
    return nullptr;
}

const StorySceneInfo* storyTable(int* count) {
    if (count) *count = static_cast<int>(std::size(kTable));
    return kTable;
}

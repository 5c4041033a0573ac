// The story's order, written once: chapter n is played in the scene class named at
// n - 1. The map's houses, the level-up popup's routing and the story scenes' next
// buttons all read this list.
#pragma once

#include <array>

namespace story {

inline constexpr int kChapters = 10;

inline constexpr std::array<const char*, kChapters> kChapterScenes = {
    "GamePlayScenceCookiesTaste",     "GamePlayScenceCookiesMaking",   "GamePlayScenceConstruction",
    "GamePlayScenceItemPurchasing",   "GamePlayScenceFlowerTreatment", "GamePlaySceneShopDecoration",
    "GamePlayScenceMotherDay",        "GamePlayScenceCastleDecoration", "GamePlayScenceCompetition",
    "GamePlayScenceEating",
};

// The scene class that starts chapter `chapter` (1 to 10), or null for any other number.
constexpr const char* chapterScene(int chapter) {
    return chapter >= 1 && chapter <= kChapters ? kChapterScenes[chapter - 1] : nullptr;
}

}  // namespace story

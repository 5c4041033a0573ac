// Every screen of the game, by the class name the routing tables use.
#include "app/ScreenRegistry.h"
#include "screens/GamePlaySceneSelection.h"
#include "screens/GamePlaySceneSnapShot.h"
#include "screens/MainMenu.h"
#include "story/GamePlayScenceCastleDecoration.h"
#include "story/GamePlayScenceCompetition.h"
#include "story/GamePlayScenceConstruction.h"
#include "story/GamePlayScenceCookiesMaking.h"
#include "story/GamePlayScenceCookiesTaste.h"
#include "story/GamePlayScenceEating.h"
#include "story/GamePlayScenceFlowerTreatment.h"
#include "story/GamePlayScenceItemPurchasing.h"
#include "story/GamePlayScenceMotherDay.h"
#include "story/GamePlayScenePlanting.h"
#include "story/GamePlaySceneShopDecoration.h"

namespace screens {

// Each entry stores a lambda, so registering builds no scene; every later createScene call with
// that name runs it afresh. The key must match the routing tables letter for letter, including the
// two spellings Scence and Scene, because a mismatch makes the lookup answer null. Calling this
// twice leaves the same set of names.
void registerGameScreens() {
    registerScreen("MainMenu", [] { return MainMenu::createScene(); });
    registerScreen("GamePlaySceneSelection", [] { return GamePlaySceneSelection::createScene(); });
    // The order of these calls carries no meaning, as the table is looked up by name. Chapter
    // numbers come from kChapterScenes: chapterScene(5) reads index 4 and gives
    // GamePlayScenceFlowerTreatment, although another screen is registered just before it here.
    registerScreen("GamePlayScenceCookiesTaste", [] { return GamePlayScenceCookiesTaste::createScene(); });
    registerScreen("GamePlayScenceCookiesMaking", [] { return GamePlayScenceCookiesMaking::createScene(); });
    registerScreen("GamePlayScenceConstruction", [] { return GamePlayScenceConstruction::createScene(); });
    registerScreen("GamePlayScenceItemPurchasing", [] { return GamePlayScenceItemPurchasing::createScene(); });
    // Not in kChapterScenes, so chapterScene never answers this name; a caller has to give it
    // directly.
    registerScreen("GamePlayScenePlanting", [] { return GamePlayScenePlanting::createScene(); });
    registerScreen("GamePlayScenceFlowerTreatment", [] { return GamePlayScenceFlowerTreatment::createScene(); });
    registerScreen("GamePlaySceneShopDecoration", [] { return GamePlaySceneShopDecoration::createScene(); });
    registerScreen("GamePlayScenceMotherDay", [] { return GamePlayScenceMotherDay::createScene(); });
    registerScreen("GamePlayScenceCastleDecoration", [] { return GamePlayScenceCastleDecoration::createScene(); });
    registerScreen("GamePlayScenceCompetition", [] { return GamePlayScenceCompetition::createScene(); });
    registerScreen("GamePlayScenceEating", [] { return GamePlayScenceEating::createScene(); });
    registerScreen("GamePlaySceneSnapShot", [] { return GamePlaySceneSnapShot::createScene(); });
}

}  // namespace screens

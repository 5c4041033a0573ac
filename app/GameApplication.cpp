/*
 * Launch fills the screen table, configures the director and its search paths, and only then runs
 * the first scene, so that scene starts with everything in place. Going to the background stops
 * the director's animation and returning restarts it.
 */
#include "app/GameApplication.h"

#include "app/Policy.h"
#include "app/ScreenRegistry.h"
#include "engine/assets/FileUtils.h"
#include "engine/director/Director.h"

using namespace eng;

bool GameApplication::onLaunched() {
    screens::registerGameScreens();
    Director& director = Director::get();
    if (!director.hasView()) director.setHasView(true);  // the view named "thisGame"
    director.setDisplayStats(false);
    // One frame every 1/30 s, about 33 ms.
    director.setAnimationInterval(1.0 / 30.0);
    director.setDesignResolution({960.f, 640.f});
    for (const char* path : {"Armatures", "misc", "scenes", "sounds", "starsPop"})
        FileUtils::get().addSearchPath(path);
    director.runWithScene(Policy::createScene());
    return true;
}

void GameApplication::onEnterBackground() { Director::get().stopAnimation(); }

void GameApplication::onEnterForeground() { Director::get().startAnimation(); }

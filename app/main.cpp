// The game program, `pelora`. It hands the game's application object to the runner
// (engine/backend/headless), which parses the options, runs the game and prints the
// event log; `pelora --help` lists the options. The desktop stand-in plays the phone's
// platform side for the bridge. `pelora --play` (make play) goes to the desktop
// front-end instead: a window when there is a display, else a storyboard.
// `pelora --monkey` (make monkey) plays the game with random input, looking for crashes
// and dead ends (engine/backend/headless/Monkey.h).
#include "app/GameApplication.h"
#include "engine/backend/headless/HeadlessRunner.h"
#include "engine/backend/headless/Monkey.h"
#include "engine/core/AppIdentity.h"
#include "engine/render/Shots.h"
#include "platform/desktop/DesktopPlatform.h"
#ifdef PELORA_HAVE_SDL
#include "engine/backend/sdl/PlayProgram.h"
#endif

int main(int argc, char** argv) {
    eng::AppIdentity::setName("pelora");
    eng::AppIdentity::setTitle("Pelora");
    // The storyboard of `make play` plays the scripts of the playthrough tests.
    eng::AppIdentity::setPlayScriptsDir(PELORA_SOURCE_DIR "/tests/playthrough/scripts");
    platform::DesktopPlatform platformSide;
    platformSide.install();
    GameApplication app;
    eng::installShotHooks(eng::RunnerHooks::shared());
    if (eng::isMonkeyRun(argc, argv)) return eng::runMonkey(argc, argv, app);
#ifdef PELORA_HAVE_SDL
    if (eng::isPlayRun(argc, argv)) return eng::runPlay(argc, argv, app);
#endif
    return eng::runProgram(argc, argv, app);
}

// The game program, `pelora`. It hands the game's application object to the runner
// (engine/backend/headless), which parses the options, runs the game and prints the
// event log; `pelora --help` lists the options. The desktop stand-in plays the phone's
// platform side for the bridge.
#include "app/GameApplication.h"
#include "engine/backend/headless/HeadlessRunner.h"
#include "platform/desktop/DesktopPlatform.h"

int main(int argc, char** argv) {
    platform::DesktopPlatform platformSide;
    platformSide.install();
    GameApplication app;
    return eng::runProgram(argc, argv, app);
}

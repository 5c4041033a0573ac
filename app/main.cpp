// The game program, `pelora`. It hands the game's application object to the runner
// (engine/backend/headless), which parses the options, runs the game and prints the
// event log; `pelora --help` lists the options. The desktop stand-in plays the phone's
// platform side for the bridge. `pelora --play` (make play) goes to the desktop
// front-end instead: a window when there is a display, else a storyboard.
#include "app/GameApplication.h"
#include "engine/backend/headless/HeadlessRunner.h"
#include "engine/core/AppIdentity.h"
#include "engine/render/Shots.h"
#include "platform/desktop/DesktopPlatform.h"
#ifdef PELORA_HAVE_SDL
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#endif

namespace {

#ifdef PELORA_HAVE_SDL
// `--play` runs in the front-end module beside the program (see app/PlayModule.cpp).
bool isPlayRun(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--play") == 0) return true;
    return false;
}

int runPlayModule(int argc, char** argv, eng::Application& app) {
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
    std::string path = (dir / "pelora_play.so").string();
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    using Run = int (*)(int, char**, eng::Application&);
    Run run = module ? reinterpret_cast<Run>(dlsym(module, "pelora_run_play")) : nullptr;
    if (!run) {
        std::fprintf(stderr, "pelora: cannot open the desktop front-end %s: %s\n", path.c_str(), dlerror());
        return 1;
    }
    return run(argc, argv, app);
}
#endif

}  // namespace

int main(int argc, char** argv) {
    eng::AppIdentity::setName("pelora");
    eng::AppIdentity::setTitle("Pelora");
    // The storyboard of `make play` plays the scripts of the playthrough tests.
    eng::AppIdentity::setPlayScriptsDir(PELORA_SOURCE_DIR "/tests/playthrough/scripts");
    platform::DesktopPlatform platformSide;
    platformSide.install();
    GameApplication app;
    eng::installShotHooks(eng::RunnerHooks::shared());
#ifdef PELORA_HAVE_SDL
    if (isPlayRun(argc, argv)) return runPlayModule(argc, argv, app);
#endif
    return eng::runProgram(argc, argv, app);
}

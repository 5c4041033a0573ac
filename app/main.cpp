// The game program, `pelora`. Without options (or with --play) it is the interactive run
// of the desktop front-end: the game in a window when there is a display, else the story
// played by itself into a storyboard. With --headless it hands the game's application
// object to the runner (engine/backend/headless), which runs it in virtual time and
// prints the event log. `pelora --help` lists the options. The desktop stand-in plays
// the phone's platform side for the bridge in both. `pelora --monkey` (make monkey) plays
// the game with random input, looking for crashes and dead ends
// (engine/backend/headless/Monkey.h).
#include <filesystem>

#include "app/GameApplication.h"
#include "engine/core/Allocator.h"
#include "engine/backend/headless/HeadlessRunner.h"
#include "engine/backend/headless/Monkey.h"
#include "engine/core/AppIdentity.h"
#include "engine/backend/headless/Shots.h"
#include "platform/desktop/DesktopPlatform.h"
#ifdef PELORA_HAVE_SDL
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#endif

namespace {

// The storyboard plays the scripts of the playthrough tests: installed beside the pack,
// else those of the source tree the program was built from, else the configured
// installation's.
std::string playScriptsDir() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        std::filesystem::path installed = exe.parent_path().parent_path() / "share" / "pelora" / "scripts";
        if (std::filesystem::is_directory(installed, ec)) return installed.string();
    }
    if (std::filesystem::is_directory(PELORA_SOURCE_DIR "/tests/playthrough/scripts", ec))
        return PELORA_SOURCE_DIR "/tests/playthrough/scripts";
    return PELORA_INSTALL_DATA_DIR "/scripts";
}

#ifdef PELORA_HAVE_SDL
// The interactive run (no options, or --play; not --headless) is the front-end module's,
// beside the program (see app/PlayModule.cpp). The same rule as eng::isPlayRun, which
// lives in that module.
bool isPlayRun(int argc, char** argv) {
    bool play = false, headless = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--play") == 0) play = true;
        if (std::strcmp(argv[i], "--headless") == 0) headless = true;
    }
    return play || !headless;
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
    eng::keepFreedBlocksForReuse();
    eng::AppIdentity::setName("pelora");
    eng::AppIdentity::setTitle("Pelora");
    eng::AppIdentity::setVersion(PELORA_VERSION);
    eng::AppIdentity::setInstalledDataDir(PELORA_INSTALL_DATA_DIR);
    // The splash's scene is the first file the game reads: without it there is no pack.
    eng::AppIdentity::setPackProbe("scenes/splashLandWick.csb.json");
    eng::AppIdentity::setPlayScriptsDir(playScriptsDir());
    platform::DesktopPlatform platformSide;
    platformSide.install();
    eng::RunnerHooks::shared().beforeLaunch.push_back(
        [&platformSide](const eng::RunnerOptions& o) {
            platformSide.setDemoAds(o.demoAds);
            platformSide.setPicturesFolder(o.picturesDir);
        });
    GameApplication app;
    eng::installShotHooks(eng::RunnerHooks::shared());
    if (eng::isMonkeyRun(argc, argv)) return eng::runMonkey(argc, argv, app);
#ifdef PELORA_HAVE_SDL
    if (isPlayRun(argc, argv)) return runPlayModule(argc, argv, app);
#endif
    return eng::runProgram(argc, argv, app);
}

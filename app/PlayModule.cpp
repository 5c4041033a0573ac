// The desktop front-end as a module of its own (pelora_play.so), which the game program
// opens only for `--play`: a headless run then never loads SDL, SDL_mixer and the dozens of
// libraries they bring (about 15 ms of every process's start). The engine itself stays in
// the program, which exports it to the module.
#include "engine/backend/sdl/PlayProgram.h"

extern "C" __attribute__((visibility("default"))) int pelora_run_play(int argc, char** argv,
                                                                      eng::Application& app) {
    return eng::runPlay(argc, argv, app);
}

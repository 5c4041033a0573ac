// The engine's parts come up and go down here: the one file that sees them all (the
// header, engine/core/Engine.h, names them only, so every folder may include it).
#include "engine/core/Engine.h"

#include <utility>

#include "engine/action/ActionManager.h"
#include "engine/assets/FileUtils.h"
#include "engine/assets/TextureCache.h"
#include "engine/audio/AudioEngine.h"
#include "engine/core/EventLog.h"
#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/core/Random.h"
#include "engine/core/Ref.h"
#include "engine/core/View.h"
#include "engine/director/Director.h"
#include "engine/director/Scheduler.h"
#include "engine/input/EventDispatcher.h"
#include "engine/net/HttpClient.h"
#include "engine/store/SettingsStore.h"
#include "engine/timeline/SceneFiles.h"

namespace eng {
namespace {
Engine* g_engine = nullptr;  // made once, never deleted: nodes may go at any time, even at exit
}  // namespace

Engine& Engine::get() {
    if (!g_engine) {
        // Published first: a part being made may already ask for the engine (it finds the
        // parts made before it; services come before the run, which uses them).
        g_engine = new Engine();
        g_engine->mainThread_ = new MainThreadQueue();
        g_engine->pool_ = new AutoreleasePool();
        g_engine->bringUpServices();
        g_engine->bringUpRun();
    }
    return *g_engine;
}

void Engine::reset() {
    Engine& e = get();
    // Answers still in flight belong to the old run; they must not reach the new one.
    HttpClient::destroyInstance();
    e.tearDownRun();
    e.tearDownServices();
    e.bringUpServices();
    e.bringUpRun();
}

void Engine::resetRun() {
    Engine& e = get();
    e.tearDownRun();
    e.bringUpRun();
}

void Engine::bringUpServices() {
    files_ = new FileUtils();
    eventLog_ = new EventLog();
    random_ = new Random(1);
    textures_ = new TextureCache();
    store_ = new SettingsStore();
    audio_ = new AudioEngine();
}

void Engine::bringUpRun() {
    view_ = new View();
    clock_ = RunClock{};
    scheduler_ = new Scheduler();
    actions_ = &scheduler_->actionManager();
    events_ = new EventDispatcher();
    director_ = new Director();
    nodeActions_ = actions_;
    nodeTimers_ = scheduler_;
    nodeListeners_ = events_;
    stage_ = director_;
}

void Engine::tearDownRun() {
    // The game goes while everything it may touch on its way out is still there: the
    // scenes leave the stage and are released (nodes unregister as they go), then what
    // still holds callbacks (listeners, timers, actions, queued tasks) lets go of them,
    // since a callback may hold the last reference of a node.
    director_->clearStage();
    events_->removeAllEventListeners();
    scheduler_->clear();
    actions_->removeAllActions();
    mainThread_->clear();
    pool_->drain();
    // From here a node that goes has nothing left to unregister from.
    nodeActions_ = nullptr;
    nodeTimers_ = nullptr;
    nodeListeners_ = nullptr;
    stage_ = nullptr;
    delete std::exchange(director_, nullptr);
    delete std::exchange(events_, nullptr);
    actions_ = nullptr;
    delete std::exchange(scheduler_, nullptr);
    delete std::exchange(view_, nullptr);
    pool_->drain();
}

void Engine::tearDownServices() {
    // Sound first (a backend may still play a file), then what the pictures and scene
    // files hold, then the files and the store beneath them, then the logs.
    delete std::exchange(audio_, nullptr);
    SceneFiles::purgeCache();
    delete std::exchange(textures_, nullptr);
    delete std::exchange(store_, nullptr);  // closes the file; every write is durable already
    delete std::exchange(files_, nullptr);
    delete std::exchange(random_, nullptr);
    delete std::exchange(eventLog_, nullptr);
    Log::setSink(nullptr);
    Log::clear();
    MissingAssets::clear();
}

}  // namespace eng

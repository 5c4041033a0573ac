// Engine: the one context every engine part finds its services through.
//
// It owns
//   - the runtime: the scheduler (with the action manager), the event dispatcher, the
//     main-thread task queue and the auto-release pool;
//   - the view (design and frame size) and the frame clock;
//   - the director (the running scene and the scene switch);
//   - the services: files, texture cache, audio, settings store, event log, random source
//     (and, through reset, the engine log and the missing-asset records).
//
// Game code keeps its facades (`Director::get()`, `FileUtils::get()`, ...), which forward
// here. Engine parts below the director reach what they need through this header alone:
// it names every part by a forward declaration, so including it includes nothing above.
// The scene graph, which sits below the action manager, the dispatcher and the director,
// talks to them through the narrow interfaces of engine/scene/NodeRuntime.h and
// engine/scene/Stage.h.
//
// The parts are built and torn down in engine/director/Engine.cpp, the one file that sees
// them all. The engine itself is made on first use and lives for the whole process, so a
// node destroyed at any time (also while a reset runs, or after it) finds it; it never
// brings a part back to life behind a reset. Main thread only, except mainThread().
#pragma once

#include <cstdint>

namespace eng {

class ActionManager;
class AudioEngine;
class AutoreleasePool;
class Director;
class EventDispatcher;
class EventLog;
class FileUtils;
class MainThreadQueue;
class NodeActions;
class NodeListeners;
class NodeTimers;
class Random;
class Scheduler;
class SettingsStore;
class Stage;
class TextureCache;
class View;

// The clock of a run, which the director advances frame by frame.
struct RunClock {
    double totalTime = 0.0;  // virtual seconds of the frames run (paused frames do not count)
    uint64_t frames = 0;     // frames run, paused ones left out
    uint64_t loops = 0;      // main-loop calls, paused ones too
};

class Engine {
public:
    static Engine& get();

    // Everything back to a fresh start, as a new process would see it: the game is torn
    // down first (network answers stopped, the running and the pending scene left and
    // released, listeners, timers, actions and queued tasks dropped, the pool drained)
    // while every service is still there, then the services go (audio, textures, scene
    // file cache, files, settings store, event log, log sink and lines, missing-asset
    // records) and a fresh set comes up. Tests start with it. What the platform side
    // sets for the process stays: the network settings (NetConfig) and the gate in front
    // of opened addresses.
    static void reset();
    // The game alone: what reset does first, then a fresh runtime, view and director; the
    // services (files, audio backend, store, event log, log sink) stay as a front-end set
    // them. The headless runner and the window tear a run down with it (Director::reset).
    static void resetRun();

    // --- runtime ------------------------------------------------------------------------
    Scheduler& scheduler() { return *scheduler_; }
    ActionManager& actions() { return *actions_; }
    EventDispatcher& events() { return *events_; }
    MainThreadQueue& mainThread() { return *mainThread_; }
    AutoreleasePool& releasePool() { return *pool_; }

    // What a node reaches while it lives; null while a reset swaps the runtime, so a node
    // that goes then has nothing left to unregister from.
    NodeActions* nodeActions() { return nodeActions_; }
    NodeTimers* nodeTimers() { return nodeTimers_; }
    NodeListeners* nodeListeners() { return nodeListeners_; }
    // The running scene, as the dispatcher and a renderer see it; null while swapped.
    Stage* stage() { return stage_; }

    // --- view and clock -------------------------------------------------------------------
    View& view() { return *view_; }
    RunClock& clock() { return clock_; }

    Director& director() { return *director_; }

    // --- services -----------------------------------------------------------------------
    FileUtils& files() { return *files_; }
    TextureCache& textures() { return *textures_; }
    AudioEngine& audio() { return *audio_; }
    SettingsStore& store() { return *store_; }
    EventLog& eventLog() { return *eventLog_; }
    Random& random() { return *random_; }

private:
    Engine() = default;
    void bringUpRun();
    void tearDownRun();
    void bringUpServices();
    void tearDownServices();

    // Owned; made and deleted in engine/director/Engine.cpp. The queue and the pool are
    // made once and only emptied by a reset (tasks may be queued and objects pooled at
    // any moment, also while one runs).
    MainThreadQueue* mainThread_ = nullptr;
    AutoreleasePool* pool_ = nullptr;
    Scheduler* scheduler_ = nullptr;
    ActionManager* actions_ = nullptr;  // the scheduler's
    EventDispatcher* events_ = nullptr;
    View* view_ = nullptr;
    RunClock clock_;
    Director* director_ = nullptr;
    FileUtils* files_ = nullptr;
    TextureCache* textures_ = nullptr;
    AudioEngine* audio_ = nullptr;
    SettingsStore* store_ = nullptr;
    EventLog* eventLog_ = nullptr;
    Random* random_ = nullptr;

    NodeActions* nodeActions_ = nullptr;
    NodeTimers* nodeTimers_ = nullptr;
    NodeListeners* nodeListeners_ = nullptr;
    Stage* stage_ = nullptr;
};

}  // namespace eng

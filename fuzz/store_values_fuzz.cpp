// libFuzzer target: settings values the game reads back, as anyone may have left them in
// the store file (the platform side shares it, the feeds write the interstitial timing,
// an older or newer version of the game wrote its own shapes).
//
// The input is a list of rows written straight into a store file with SQLite, bypassing
// the store: each row is [key][type][storage][length][payload...], where key picks one
// of the keys the game reads (or, for high values, a key named by the payload), type is
// the store's type column (any byte), and storage says how the value is kept (integer,
// real, text, blob or NULL). The store then opens the file and the game's own code reads
// the values: a screen built on the game's bases (banner step, interstitial loading
// screen with its timings, sound switches, touch gate) is created, runs its loading
// screen with the values it read, and plays a few long frames.
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ads/loadAd.h"
#include "app/Create.h"
#include "bridge/NDKHelper.h"
#include "engine/audio/AudioEngine.h"
#include "engine/core/Engine.h"
#include "engine/core/EventLog.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/director/Director.h"
#include "engine/scene/Scene.h"
#include "engine/store/SettingsStore.h"

namespace {

const char* const kKeys[] = {"useCase",  "load",       "show",         "adData",     "scaleY",
                             "bannerAllowed", "soundState", "effectState", "touchState", "isOnLoading"};
constexpr size_t kKeyCount = sizeof kKeys / sizeof kKeys[0];

// A screen on the game's base chain that runs the interstitial flow on itself.
class ProbeScreen : public loadAd {
public:
    static ProbeScreen* create() { return createScreen<ProbeScreen>(); }
    bool init() override {
        if (!eng::Layer::init()) return false;
        setSceneScale(this);
        loadInterAd(this, nullptr);
        return isSceneTouchEnable() || isMusicOn() || isEffectsOn() || true;
    }
};

std::string g_path;
sqlite3* g_db = nullptr;
sqlite3_stmt* g_insert = nullptr;

void setUpOnce() {
    if (g_db) return;
    // tmpfs when there is one: the store syncs every write.
    std::string dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    g_path = dir + "/pelora-store-values-fuzz-" + std::to_string(getpid()) + ".sqlite";
    std::remove(g_path.c_str());
    if (sqlite3_open(g_path.c_str(), &g_db) != SQLITE_OK) std::abort();
    sqlite3_exec(g_db,
                 "PRAGMA journal_mode=WAL; CREATE TABLE settings("
                 "key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)",
                 nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(g_db, "INSERT OR REPLACE INTO settings(key, type, value) VALUES(?1, ?2, ?3)", -1,
                       &g_insert, nullptr);
    eng::SettingsStore::shared();  // made first, so it is destroyed after the clean-up below
    std::atexit([] {
        eng::SettingsStore::shared().close();
        sqlite3_finalize(g_insert);
        sqlite3_close(g_db);
        for (const char* suffix : {"", "-wal", "-shm"}) std::remove((g_path + suffix).c_str());
    });
}

void writeRows(const uint8_t* data, size_t size) {
    sqlite3_exec(g_db, "BEGIN; DELETE FROM settings", nullptr, nullptr, nullptr);
    size_t i = 0;
    while (i + 4 <= size) {
        uint8_t keyByte = data[i], type = data[i + 1], storage = data[i + 2], len = data[i + 3];
        i += 4;
        size_t n = std::min<size_t>(len, size - i);
        const char* payload = reinterpret_cast<const char*>(data + i);
        i += n;
        std::string key = keyByte < 240 ? kKeys[keyByte % kKeyCount] : std::string(payload, std::min<size_t>(n, 8));
        sqlite3_reset(g_insert);
        sqlite3_bind_text(g_insert, 1, key.data(), int(key.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(g_insert, 2, int(int8_t(type)));
        int64_t number = 0;
        std::memcpy(&number, payload, std::min<size_t>(n, sizeof number));
        switch (storage % 5) {
            case 0: sqlite3_bind_int64(g_insert, 3, n == 1 ? int8_t(payload[0]) : number); break;
            case 1: {
                double real = 0;
                std::memcpy(&real, payload, std::min<size_t>(n, sizeof real));
                sqlite3_bind_double(g_insert, 3, real);
                break;
            }
            case 2: sqlite3_bind_text(g_insert, 3, payload, int(n), SQLITE_TRANSIENT); break;
            case 3: sqlite3_bind_blob(g_insert, 3, payload, int(n), SQLITE_TRANSIENT); break;
            default: sqlite3_bind_null(g_insert, 3); break;
        }
        sqlite3_step(g_insert);
        sqlite3_clear_bindings(g_insert);
    }
    sqlite3_exec(g_db, "COMMIT", nullptr, nullptr, nullptr);
}

void playOnce(const uint8_t* data, size_t size);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool warm = false;
    if (!warm) {
        // The first runs fill the engine's caches (pictures looked up, file records);
        // after them a run frees what it allocates, so libFuzzer's per-input leak check
        // (which runs whenever the counts differ) stays quiet unless something leaks.
        warm = true;
        setUpOnce();
        playOnce(nullptr, 0);
        playOnce(nullptr, 0);
    }
    playOnce(data, size);
    return 0;
}

namespace {

void playOnce(const uint8_t* data, size_t size) {
    writeRows(data, size);
    auto& store = eng::SettingsStore::shared();
    store.open(g_path);

    eng::Director& d = eng::Director::get();
    d.setFrameSize({960.f, 640.f});
    d.setDesignResolution({960.f, 640.f});
    eng::Scene* scene = eng::Scene::create();
    if (ProbeScreen* probe = ProbeScreen::create()) scene->addChild(probe);
    d.runWithScene(scene);
    // Frames long enough for the loading screen's delays and progress bar to run out
    // whatever their lengths (the frame cap on repeats keeps huge ones finite), with the
    // platform's answers arriving in between.
    auto past = [&store](const char* key) {
        return float(std::clamp(double(store.getInteger(key, 0)) + 2.0, 0.5, 4.0e9));
    };
    for (float dt : {1.f / 30.f, past("show"), past("load"), 0.5f}) {
        d.mainLoop(dt);
        NDKHelper::ReceiveMessage(R"({"calling_method_name":"onCloseReturn"})");
    }
    eng::Engine::reset();
    NDKHelper::ClearSelectors();
}

}  // namespace

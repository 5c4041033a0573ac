#include "engine/backend/web/browser/WebFrontend.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/FileUtils.h"
#include "engine/audio/AudioEngine.h"
#include "engine/backend/headless/EventLog.h"
#include "engine/backend/headless/HeadlessRunner.h"
#include "engine/backend/headless/Script.h"
#include "engine/backend/sdl/DesktopOpener.h"
#include "engine/backend/web/PageInput.h"
#include "engine/backend/web/browser/WebAudioBackend.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Ref.h"
#include "engine/director/Application.h"
#include "engine/director/Director.h"
#include "engine/input/EventDispatcher.h"
#include "engine/net/HttpClient.h"
#include "engine/net/NetConfig.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/store/SettingsStore.h"

// --- the page side (page.js) -----------------------------------------------------------------

EM_JS(void, js_present, (const uint8_t* pixels, int w, int h, const int* boxes, int count),
      { Module.page.present(pixels, w, h, boxes, count); });
EM_JS(void, js_event_line, (const char* line), { Module.page.eventLine(UTF8ToString(line)); });
EM_JS(void, js_note, (const char* text), { Module.page.note(UTF8ToString(text)); });
EM_JS(void, js_open_gated, (const char* url, const char* address),
      { Module.page.gate.ask(UTF8ToString(url), UTF8ToString(address)); });
EM_JS(int, js_test_mode, (), { return Module.page.testMode ? 1 : 0; });
EM_JS(double, js_seed, (), { return Module.page.seed(); });
EM_JS(char*, js_feed_server, (), {
    const s = Module.page.feedServer();
    const n = lengthBytesUTF8(s) + 1;
    const p = _malloc(n);
    stringToUTF8(s, p, n);
    return p;
});
// `scene` is null when it is the one last published: no new string in the page each frame.
EM_JS(void, js_state, (int frames, double time, const char* scene, int touching, double lx, double ly, double inputs),
      { Module.page.setState(frames, time, scene ? UTF8ToString(scene) : null, touching, lx, ly, inputs); });
EM_JS(void, js_started, (int ok), { Module.page.started(!!ok); });
EM_JS(void, js_ended, (int status), { Module.page.ended(status); });
EM_JS(void, js_download, (const char* path, const char* type), { Module.page.download(UTF8ToString(path), UTF8ToString(type)); });

namespace eng {
namespace {

constexpr int kWidth = 960, kHeight = 640;

// Frame times, kept as a histogram of 10 us bins up to 100 ms (the last one takes the
// rest): a median frame takes well under a millisecond. The browser's clock ticks in
// 5 us steps on a cross-origin isolated page, 100 us otherwise.
struct FrameStats {
    static constexpr double kBinsPerMs = 100.0;
    std::array<uint32_t, 10000> bins{};
    uint64_t count = 0;
    double sum = 0, max = 0;
    void add(double ms) {
        ++count;
        sum += ms;
        max = std::max(max, ms);
        bins[std::min<size_t>(bins.size() - 1, size_t(std::max(0.0, ms) * kBinsPerMs))]++;
    }
    double percentile(double p) const {
        if (!count) return 0;
        uint64_t want = std::max<uint64_t>(1, uint64_t(std::ceil(p * double(count)))), seen = 0;
        for (size_t i = 0; i < bins.size(); ++i)
            if ((seen += bins[i]) >= want) return std::min(max, (double(i) + 0.5) / kBinsPerMs);
        return max;
    }
};

struct Page {
    Application* app = nullptr;
    std::unique_ptr<Renderer> renderer;
    PageInput input;
    FrameClock clock;
    bool test = false;
    bool hidden = false;
    double time = 0;  // virtual seconds, background frames included (the runner's clock)
    uint64_t frames = 0;
    double lastNow = -1;
    WeakRef<Scene> lastScene;
    bool sawScene = false;
    bool newScene = false;  // the last step brought a new scene onto the stage
    bool ended = false;     // the game quit (and said so)
    FrameStats draw, render, step;  // the renderer alone; with the canvas; the engine's step
};

Page& page() {
    static Page p;
    return p;
}

void publishState() {
    Page& p = page();
    std::string scene = HeadlessRunner::sceneName(Director::get().getActiveScene());
    Vec2 l = p.input.lastLocation();
    static std::string published;
    bool same = !published.empty() && scene == published;
    if (!same) published = scene;
    js_state(int(p.frames), p.time, same ? nullptr : scene.c_str(), p.input.isTouching() ? 1 : 0, l.x, l.y,
             double(p.input.delivered()));
}

// The game quit (its own quit button, the back key's dialog): logged as the headless
// runner logs it, once, and the page says so (a page cannot close itself).
void noteEnd() {
    Page& p = page();
    if (p.ended || !Director::get().isEnding()) return;
    p.ended = true;
    EventLog::shared().write("quit", std::to_string(Director::get().getExitStatus()));
    js_ended(Director::get().getExitStatus());
}

// One engine frame; true when it ended with a new scene on the stage (as the storyboard
// marks them: not during a transition).
bool stepOnce() {
    Page& p = page();
    Director& d = Director::get();
    double dt = d.getAnimationInterval();
    double t0 = emscripten_get_now();
    ++p.frames;
    p.time += dt;
    d.mainLoop(float(dt));
    p.step.add(emscripten_get_now() - t0);
    noteEnd();
    if (d.isInTransition()) return false;
    Scene* running = d.getRunningScene();
    if (!running || (p.sawScene && p.lastScene.get() == running)) return false;
    p.lastScene = WeakRef<Scene>(running);
    p.sawScene = true;
    return true;
}

// Draws the stage and shows it; `timed`: counted in the frame figures.
void present(bool timed = true) {
    Page& p = page();
    double t0 = emscripten_get_now();
    p.renderer->renderRunningScene();
    double t1 = emscripten_get_now();
    // Only the boxes the renderer repainted go to the canvas (none when nothing changed).
    const std::vector<PixelBox>& boxes = p.renderer->changedBoxes();
    static_assert(sizeof(PixelBox) == 4 * sizeof(int), "the page reads boxes as four ints: x0, y0, x1, y1");
    js_present(p.renderer->pixels(), p.renderer->width(), p.renderer->height(),
               boxes.empty() ? nullptr : &boxes.front().x0, int(boxes.size()));
    double t2 = emscripten_get_now();
    if (!timed) return;
    p.draw.add(t1 - t0);
    p.render.add(t2 - t0);
}

// The browser's animation frame in a normal run.
void animationFrame() {
    Page& p = page();
    double now = emscripten_get_now();
    double dt = p.lastNow < 0 ? 0 : (now - p.lastNow) / 1000.0;
    p.lastNow = now;
    if (Director::get().isEnding()) {
        noteEnd();
        emscripten_cancel_main_loop();
        return;
    }
    p.clock.setInterval(Director::get().getAnimationInterval());
    int steps = p.hidden ? 0 : p.clock.advance(dt);
    for (int i = 0; i < steps; ++i) stepOnce();
    if (steps > 0) {
        present();
        publishState();
    }
}

std::string statsJson(const char* name, const FrameStats& s) {
    char buf[256];
    std::snprintf(buf, sizeof buf, "\"%s\":{\"frames\":%llu,\"meanMs\":%.3f,\"medianMs\":%.3f,\"p95Ms\":%.3f,\"maxMs\":%.3f}",
                  name, (unsigned long long)s.count, s.count ? s.sum / double(s.count) : 0.0, s.percentile(0.5),
                  s.percentile(0.95), s.max);
    return buf;
}

// Text handed back to the page; the page reads it before the next call.
const char* answer(std::string text) {
    static std::string last;
    last = std::move(text);
    return last.c_str();
}

std::string jsonString(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') out += '\\', out += char(c);
        else if (c < 0x20) {
            char b[8];
            std::snprintf(b, sizeof b, "\\u%04x", c);
            out += b;
        } else out += char(c);
    }
    return out + "\"";
}

}  // namespace

int runWebPage(Application& app) {
    Page& p = page();
    p.app = &app;
    p.test = js_test_mode() != 0;

    FileUtils& files = FileUtils::get();
    files.setResourceRoot("/pack");     // the preloaded pack
    files.setWritablePath("/save");     // on IndexedDB, loaded before main ran
    SettingsStore::shared().close();    // opened there on first use

    Director& d = Director::get();
    d.setFrameSize(Size(float(kWidth), float(kHeight)));
    d.setHasView(true);
    p.renderer = std::make_unique<Renderer>(kWidth, kHeight);
    p.input.setFrameSize(Size(float(kWidth), float(kHeight)));

    // A test run draws like the headless runner (its default seed); a child's run differs
    // from launch to launch.
    uint64_t seed = p.test ? 1 : uint64_t(js_seed());
    Random::shared().seed(seed);

    EventLog& log = EventLog::shared();
    log.clear();
    log.setClock([] { return page().time; });
    log.setOutput([](const std::string& line) { js_event_line(line.c_str()); });
    Log::setSink([](const std::string& line) { EventLog::shared().write("log", line); });
    d.setSceneObserver([](Scene* s) { EventLog::shared().write("scene", HeadlessRunner::sceneName(s)); });
    d.setOpenURLHandler([](const std::string& url) {
        std::string address = DesktopOpener::desktopAddress(url);
        if (address.empty()) {
            js_note(("web: refused to open " + url).c_str());
            return;
        }
        js_open_gated(url.c_str(), address.c_str());
    });

    AudioEngine& audio = AudioEngine::shared();
    audio.setBackend(std::make_unique<WebAudioBackend>(audio.getBackgroundMusicVolume()));

    char* server = js_feed_server();
    NetConfig::setServer(server ? server : "");
    std::free(server);

    bool ok = app.onLaunched();
    AutoreleasePool::instance().drain();
    if (!ok) {
        js_note("web: the game did not launch");
        js_started(0);
        return 1;
    }
    publishState();
    js_started(1);
    if (!p.test) emscripten_set_main_loop(animationFrame, 0, 0);
    return 0;
}

void offerDownload(const std::string& path, const std::string& type) { js_download(path.c_str(), type.c_str()); }

}  // namespace eng

// --- called by the page (page.js) ------------------------------------------------------------

using namespace eng;

extern "C" {

// kind: 0 down, 1 move, 2 up, 3 cancel. x, y in CSS pixels from the canvas's corner;
// w, h the canvas's CSS size. Returns 1 when a touch phase reached the game.
EMSCRIPTEN_KEEPALIVE int web_pointer(int kind, int id, double x, double y, double w, double h) {
    Page& p = page();
    Vec2 at{float(x), float(y)};
    Size box{float(w), float(h)};
    bool sent = false;
    switch (kind) {
        case 0: sent = p.input.pointerDown(id, at, box); break;
        case 1: sent = p.input.pointerMove(id, at, box); break;
        case 2: sent = p.input.pointerUp(id, at, box); break;
        default: sent = p.input.pointerCancel(id); break;
    }
    noteEnd();
    if (sent) publishState();
    return sent ? 1 : 0;
}

// Returns 1 when the game knows the key (the page then keeps it from the browser).
EMSCRIPTEN_KEEPALIVE int web_key(const char* key, int pressed) {
    bool known = page().input.key(key ? key : "", pressed != 0);
    noteEnd();
    if (known) publishState();
    return known ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void web_visibility(int hidden) {
    Page& p = page();
    if (bool(hidden) == p.hidden || !p.app) return;
    p.hidden = hidden != 0;
    if (p.hidden) {
        p.input.cancelAll();
        p.app->onEnterBackground();
    } else {
        p.app->onEnterForeground();
        p.lastNow = -1;  // the time away is not caught up
    }
    AutoreleasePool::instance().drain();
    noteEnd();
}

// The grown-up gate let the game's address `url` through (1) or not (0).
EMSCRIPTEN_KEEPALIVE void web_gate_result(const char* url, int opened) {
    if (opened) EventLog::shared().write("open", url ? url : "");
}

// --- the driver of a `?test` page ---

// Runs up to n frames, each drawn and shown, and stops early after a frame that put a
// new scene on the stage. Returns the frames run, with 1 << 20 added when it stopped on
// a new scene.
EMSCRIPTEN_KEEPALIVE int web_step(int n) {
    int done = 0;
    bool fresh = false;
    while (done < n && !Director::get().isEnding()) {
        ++done;
        fresh = stepOnce();
        present();
        if (fresh) break;
    }
    publishState();
    return done + (fresh ? (1 << 20) : 0);
}

// Draws the stage as it stands now, between frames (input may have moved things since
// the last one): what the runner's `shot` takes.
EMSCRIPTEN_KEEPALIVE void web_draw() { present(false); }

// A script in the headless runner's format, as JSON: {"commands":[...]} or {"error":"..."}.
EMSCRIPTEN_KEEPALIVE const char* web_parse_script(const char* text, const char* name) {
    std::vector<ScriptCommand> commands;
    std::string error;
    if (!parseScript(text ? text : "", name ? name : "script", commands, error))
        return answer("{\"error\":" + jsonString(error) + "}");
    static const char* kinds[] = {"wait", "tap", "down", "move", "up", "cancel", "drag", "key", "background", "foreground", "shot"};
    auto point = [](const ScriptPoint& pt) {
        if (!pt.path.empty()) return "{\"path\":" + jsonString(pt.path) + "}";
        char b[96];
        std::snprintf(b, sizeof b, "{\"x\":%.9g,\"y\":%.9g}", pt.xy.x, pt.xy.y);
        return std::string(b);
    };
    std::string out = "{\"commands\":[";
    for (size_t i = 0; i < commands.size(); ++i) {
        const ScriptCommand& c = commands[i];
        char b[96];
        std::snprintf(b, sizeof b, "{\"kind\":\"%s\",\"line\":%d,\"seconds\":%.9g,\"key\":%d", kinds[int(c.kind)], c.line,
                      c.seconds, int(c.key));
        out += (i ? "," : "") + std::string(b) + ",\"from\":" + point(c.from) + ",\"to\":" + point(c.to) +
               ",\"name\":" + jsonString(c.name) + "}";
    }
    return answer(out + "]}");
}

// The centre of the node at a script path, in design points: "[x,y]", or "null".
EMSCRIPTEN_KEEPALIVE const char* web_find(const char* path) {
    HeadlessRunner finder;  // never started: only its lookup is used
    Node* n = finder.find(path ? path : "");
    if (!n) return answer("null");
    Vec2 c = HeadlessRunner::centreOf(n);
    char b[96];
    std::snprintf(b, sizeof b, "[%.9g,%.9g]", c.x, c.y);
    return answer(b);
}

// A key as the runner's `key` command sends it (codes as in engine/input/Event.h).
EMSCRIPTEN_KEEPALIVE void web_key_code(int code) {
    for (bool pressed : {true, false}) {
        if (Director::get().isEnding()) break;  // a press that quit has no release
        InputEvent e;
        e.kind = InputEvent::Kind::Key;
        e.key = KeyCode(code);
        e.pressed = pressed;
        Director::get().input().push(e);
        Director::get().drainInput();
        AutoreleasePool::instance().drain();
    }
    noteEnd();
}

// Frame and step times so far, as JSON.
EMSCRIPTEN_KEEPALIVE const char* web_stats() {
    Page& p = page();
    return answer("{" + statsJson("draw", p.draw) + "," + statsJson("render", p.render) + "," + statsJson("step", p.step) + "}");
}

// A GET through the game's HTTP client; the answer becomes a page note at the frame it
// is delivered: "web: http TAG STATUS BYTES ERROR".
EMSCRIPTEN_KEEPALIVE void web_http_get(const char* url, const char* tag) {
    HttpRequest r;
    r.url = url ? url : "";
    r.tag = tag ? tag : "";
    r.callback = [](const HttpResponse& a) {
        std::string note = "web: http " + a.tag + " " + std::to_string(a.responseCode) + " " +
                           std::to_string(a.data.size()) + " " + (a.succeeded ? "ok" : a.error);
        js_note(note.c_str());
    };
    HttpClient::getInstance().send(std::move(r));
}

// A value of the settings store, as its string form ("" when absent).
EMSCRIPTEN_KEEPALIVE const char* web_store_get(const char* key) {
    SettingsStore& s = SettingsStore::shared();
    std::string k = key ? key : "";
    return answer(s.contains(k) ? s.getString(k) : "");
}

}  // extern "C"

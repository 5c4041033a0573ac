// The game in a browser page (`make web` builds it into build-web/): chapter 1 played in
// Debian's headless Chromium gives the headless runner's event log and storyboard, and
// the page keeps its settings, asks a grown-up before a link out, unlocks its sound with
// the first touch, maps pointers through its letterbox and fetches feeds.
//
// tests/web/drive.js does the browsing; this test runs it and the native runner on the
// same script and compares. Without a built page it is skipped, unless
// PELORA_WEB_REQUIRED is set (CI sets it, so a page that failed to build fails here).
#include <gtest/gtest.h>
#include <jansson.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/assets/ImageCodec.h"

namespace fs = std::filesystem;
extern char** environ;

namespace {

std::string env(const char* name, const std::string& fallback = "") {
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}

// Runs a program (no shell) with extra environment entries; its output goes to `log`.
int run(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv, const fs::path& log) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> envStore(extraEnv);
    for (char** e = environ; *e; ++e) envStore.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    int status = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
        int st = 0;
        waitpid(pid, &st, 0);
        status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return status;
}

std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

struct Json {
    json_t* j = nullptr;
    ~Json() { json_decref(j); }
};
const char* str(json_t* o, const char* key) {
    const char* s = json_string_value(json_object_get(o, key));
    return s ? s : "";
}
std::vector<std::string> strings(json_t* array) {
    std::vector<std::string> out;
    size_t i;
    json_t* v;
    json_array_foreach(array, i, v) if (json_is_string(v)) out.push_back(json_string_value(v));
    return out;
}

// Two event-log lines say the same. Engine log lines may print positions that went
// through sin and cos, whose last bit differs between the browser's maths library and
// the desktop's: their numbers may differ by a thousandth; every other line (scenes,
// sounds, music, bridge messages, opens) must be identical.
bool sameLine(const std::string& a, const std::string& b) {
    if (a == b) return true;
    auto kind = [](const std::string& l) {
        size_t s = l.find(' ');
        return s == std::string::npos ? std::string() : l.substr(s + 1, l.find(' ', s + 1) - s - 1);
    };
    if (kind(a) != "log" || kind(b) != "log") return false;
    size_t i = 0, j = 0;
    auto isNum = [](char c) { return (c >= '0' && c <= '9') || c == '.' || c == '-'; };
    while (i < a.size() && j < b.size()) {
        if (isNum(a[i]) && isNum(b[j])) {
            size_t ei = i, ej = j;
            while (ei < a.size() && isNum(a[ei])) ++ei;
            while (ej < b.size() && isNum(b[ej])) ++ej;
            double x = std::strtod(a.substr(i, ei - i).c_str(), nullptr), y = std::strtod(b.substr(j, ej - j).c_str(), nullptr);
            if (std::abs(x - y) > 1e-3) return false;
            i = ei;
            j = ej;
        } else if (a[i++] != b[j++]) {
            return false;
        }
    }
    return i == a.size() && j == b.size();
}

bool loadPng(const fs::path& p, eng::Image& img) {
    std::string bytes = readText(p);
    return eng::ImageCodec::decodePng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), img);
}

// Pixels further than `tolerance` from the other picture in some channel (-1: sizes differ).
long differingPixels(const eng::Image& a, const eng::Image& b, int tolerance) {
    if (a.width != b.width || a.height != b.height) return -1;
    long wrong = 0;
    for (size_t i = 0; i + 3 < a.rgba.size(); i += 4)
        for (int c = 0; c < 3; ++c)
            if (std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c])) > tolerance) {
                ++wrong;
                break;
            }
    return wrong;
}

class WebPage : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        site_ = env("PELORA_WEB_SITE", std::string(PELORA_SOURCE_DIR) + "/build-web");
        if (!fs::exists(fs::path(site_) / "pelora.wasm")) return;
        work_ = fs::temp_directory_path() / ("pelora-web-test-" + std::to_string(getpid()));
        fs::remove_all(work_);
        fs::create_directories(work_);
        script_ = std::string(PELORA_SOURCE_DIR) + "/tests/playthrough/scripts/chapter1.txt";
        // Where `make web` put playwright-core (its WEB_CACHE).
        std::string cache = env("PELORA_WEB_CACHE", env("XDG_CACHE_HOME", env("HOME") + "/.cache") + "/pelora/web");
        std::string nodePath = env("PELORA_WEB_NODE_PATH", cache + "/node/node_modules");
        driveStatus_ = run({"node", std::string(PELORA_SOURCE_DIR) + "/tests/web/drive.js", "--site", site_, "--script",
                            script_, "--out", (work_ / "web").string()},
                           {"NODE_PATH=" + nodePath}, work_ / "drive.log");
        result_.j = json_load_file((work_ / "web" / "result.json").c_str(), 0, nullptr);
        // The same script, headless, to the same virtual time (the page adds the
        // storyboard's 2 s after the last line).
        double end = json_real_value(json_object_get(result_.j, "scriptEndTime"));
        char seconds[64];
        std::snprintf(seconds, sizeof seconds, "%.17g", end);
        fs::create_directories(work_ / "native-data");
        nativeStatus_ = run({std::string(PELORA_BINARY_DIR) + "/pelora", "--headless", "--strict-assets", "--seconds", seconds,
                             "--script", script_, "--data-dir", (work_ / "native-data").string(), "--shots",
                             (work_ / "native-shots").string()},
                            {}, work_ / "native.log");
    }
    static void TearDownTestSuite() {
        if (!work_.empty() && !::testing::Test::HasFailure()) fs::remove_all(work_);
    }

    void SetUp() override {
        if (!fs::exists(fs::path(site_) / "pelora.wasm")) {
            if (!env("PELORA_WEB_REQUIRED").empty()) FAIL() << "no page in " << site_ << " (make web)";
            GTEST_SKIP() << "no page in " << site_ << " (make web builds it)";
        }
        ASSERT_EQ(driveStatus_, 0) << readText(work_ / "drive.log");
        ASSERT_TRUE(result_.j) << "no result.json; " << readText(work_ / "drive.log");
    }
    json_t* get(const char* key) { return json_object_get(result_.j, key); }
    json_t* reload(const char* key) { return json_object_get(get("reload"), key); }

    static std::string site_, script_;
    static fs::path work_;
    static int driveStatus_, nativeStatus_;
    static Json result_;
};
std::string WebPage::site_, WebPage::script_;
fs::path WebPage::work_;
int WebPage::driveStatus_ = -1, WebPage::nativeStatus_ = -1;
Json WebPage::result_;

TEST_F(WebPage, ChapterOneLogsTheSameScenesAndSoundsAsTheHeadlessRunner) {
    ASSERT_EQ(nativeStatus_, 0);
    std::vector<std::string> native, page = strings(get("events"));
    // The runner also journals the input it sent (`input` lines); the page's input is the
    // real pointer's, journaled by nobody, so the two logs are compared on what the game did.
    for (const auto& l : lines(readText(work_ / "native.log")))
        if (l.rfind("t=", 0) == 0 && l.find(" input ") == std::string::npos) native.push_back(l);
    ASSERT_GT(native.size(), 100u);
    // Every other line, not just scenes and sounds: bridge messages and engine log lines too.
    size_t n = std::min(native.size(), page.size());
    for (size_t i = 0; i < n; ++i)
        ASSERT_TRUE(sameLine(page[i], native[i])) << "line " << i + 1 << " of the page's log differs:\n  page:   "
                                                  << page[i] << "\n  native: " << native[i];
    EXPECT_EQ(page.size(), native.size());
    std::set<std::string> kinds;
    for (const auto& l : page) kinds.insert(l.substr(l.find(' ') + 1, l.find(' ', l.find(' ') + 1) - l.find(' ') - 1));
    for (const char* k : {"scene", "sound", "music", "bridge"}) EXPECT_TRUE(kinds.count(k)) << k;
    EXPECT_NE(std::find(page.begin(), page.end(), "t=12.933 scene GamePlayScenceCookiesTaste"), page.end());
    EXPECT_TRUE(strings(get("errors")).empty()) << strings(get("errors")).front();
    EXPECT_TRUE(strings(get("blocked")).empty()) << "the page reached out: " << strings(get("blocked")).front();
}

TEST_F(WebPage, FramesMatchTheNativeStoryboardAtTheSameTimes) {
    std::vector<std::string> shots = strings(get("shots")), native;
    for (const auto& e : fs::directory_iterator(work_ / "native-shots")) native.push_back(e.path().filename().string());
    std::sort(native.begin(), native.end());
    ASSERT_EQ(shots, native);
    for (const auto& name : shots) {
        SCOPED_TRACE(name);
        eng::Image a, b;
        ASSERT_TRUE(loadPng(work_ / "web" / "shots" / name, a));
        ASSERT_TRUE(loadPng(work_ / "native-shots" / name, b));
        EXPECT_EQ(differingPixels(a, b, 2), 0);  // the render tests' tolerance
    }
}

TEST_F(WebPage, TheMainMenuIsOnScreen) {
    eng::Image img;
    ASSERT_TRUE(loadPng(work_ / "web" / "shots" / "0004-main-menu.png", img));
    ASSERT_EQ(img.width, 960);
    ASSERT_EQ(img.height, 640);
    std::set<uint32_t> colours;
    for (size_t i = 0; i + 3 < img.rgba.size(); i += 4 * 97)
        colours.insert(uint32_t(img.rgba[i]) << 16 | uint32_t(img.rgba[i + 1]) << 8 | img.rgba[i + 2]);
    EXPECT_GT(colours.size(), 50u) << "a blank or flat screen";
    // The menu's play button (orange) where the menu puts it; the sky above the title.
    auto at = [&](int x, int y) { return &img.rgba[(size_t(y) * 960 + x) * 4]; };
    const uint8_t* play = at(670, 185);
    EXPECT_GT(play[0], 200);
    EXPECT_LT(play[2], 120);
    const uint8_t* sky = at(40, 40);
    EXPECT_GT(sky[2], 180);
}

TEST_F(WebPage, SoundWaitsForTheFirstTouch) {
    EXPECT_STREQ(str(result_.j, "audioBeforeTouch"), "suspended");
    EXPECT_STREQ(str(result_.j, "audioAfterTouch"), "running");
    EXPECT_STREQ(str(result_.j, "audioAtEnd"), "running");
    EXPECT_GT(json_integer_value(get("soundsStarted")), 5);
}

TEST_F(WebPage, PointersGoThroughTheLetterbox) {
    json_t* lb = get("letterbox");
    json_t* at = json_object_get(lb, "touchAt");
    EXPECT_NEAR(json_number_value(json_array_get(at, 0)), 480.0, 0.01);
    EXPECT_NEAR(json_number_value(json_array_get(at, 1)), 320.0, 0.01);
    EXPECT_TRUE(json_is_true(json_object_get(lb, "touching")));
    EXPECT_TRUE(json_is_true(json_object_get(lb, "cancelledOnBar")));
    EXPECT_TRUE(json_is_true(json_object_get(lb, "barPressIgnored")));
}

TEST_F(WebPage, SettingsOutliveAReload) {
    EXPECT_GT(json_integer_value(get("savesBeforeReload")), 0);
    // Written false when the play button left the menu; no launch writes it.
    EXPECT_STREQ(str(get("reload"), "isOnMain"), "false");
    std::vector<std::string> events = strings(reload("events"));
    EXPECT_NE(std::find(events.begin(), events.end(), "t=0.000 scene Policy"), events.end()) << "launched again";
}

TEST_F(WebPage, LinksOutPassTheGrownUpGateThenOpenANewTab) {
    json_t* gate = reload("gate");
    EXPECT_STREQ(str(gate, "afterWrong"), "refused");
    EXPECT_EQ(json_integer_value(json_object_get(gate, "popupsAfterWrong")), 0);
    EXPECT_EQ(strings(json_object_get(gate, "popups")),
              std::vector<std::string>{"https://play.google.com/store/search?q=pub:TambleWick&c=apps"});
    int opens = 0;
    for (const auto& l : strings(reload("events")))
        if (l.find(" open ") != std::string::npos) {
            ++opens;
            EXPECT_EQ(l.substr(l.find(" open ") + 6), "market://search?q=pub:TambleWick");
        }
    EXPECT_EQ(opens, 1) << "one open for two asks: the wrong answer opened nothing";
    // The new tab was the only thing that left the page's origin (and it got a stub).
    EXPECT_EQ(strings(reload("blocked")),
              std::vector<std::string>{"https://play.google.com/store/search?q=pub:TambleWick&c=apps"});
}

TEST_F(WebPage, FeedsComeThroughFetch) {
    std::vector<std::string> http = strings(reload("http"));
    std::sort(http.begin(), http.end());
    EXPECT_EQ(http, (std::vector<std::string>{"web: http hello 200 26 ok", "web: http missing 404 0 HTTP status 404"}));
    EXPECT_TRUE(strings(reload("errors")).empty()) << strings(reload("errors")).front();
}

TEST_F(WebPage, ANormalPageReachesTheMainMenu) {
    json_t* live = get("live");
    ASSERT_TRUE(json_is_object(live));
    double menu = json_number_value(json_object_get(live, "mainMenuMs"));
    EXPECT_GT(menu, 6800.0);  // the splash's own time
    EXPECT_TRUE(strings(json_object_get(live, "errors")).empty());
    json_t* render = json_object_get(json_object_get(live, "stats"), "render");
    EXPECT_GT(json_integer_value(json_object_get(render, "frames")), 200);
    // The figures, for whoever reads the test's output.
    std::cout << "web page: " << json_integer_value(json_object_get(live, "bytes")) << " bytes loaded, first frame at "
              << json_number_value(json_object_get(live, "firstFrameMs")) << " ms, main menu at " << menu
              << " ms; frames with the canvas " << json_dumps(render, JSON_COMPACT) << "; chapter 1 frames ("
              << (json_is_true(get("isolated")) ? "5 us" : "100 us") << " clock) drawn "
              << json_dumps(json_object_get(get("scriptStats"), "draw"), JSON_COMPACT) << ", with the canvas "
              << json_dumps(json_object_get(get("scriptStats"), "render"), JSON_COMPACT) << "\n";
}

}  // namespace

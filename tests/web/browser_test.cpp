// The game in a browser page (`make web` builds it into build-web/): every chapter's
// storyboard script (and the back-key walk) played in Debian's headless Chromium with the
// mouse gives the headless runner's event log, storyboard frames and saved photos; and
// the page keeps its settings, asks a grown-up before a link out, unlocks its sound with
// the first touch, maps pointers through its letterbox and fetches feeds.
//
// tests/web/drive.js does the browsing, all scripts in one browser run (three pages at a
// time: a page mostly waits for the browser's next frame to deliver a mouse move); this
// test runs it once and the native runner once per script, and compares. Without a built page it
// is skipped, unless PELORA_WEB_REQUIRED is set (CI sets it, so a page that failed to
// build fails here).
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
#include <map>
#include <memory>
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

using Json = std::shared_ptr<json_t>;
Json loadJson(const fs::path& p) { return Json(json_load_file(p.c_str(), 0, nullptr), json_decref); }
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

// The page's pictures `names` (in pageDir) are the native run's, all of them (in nativeDir),
// by name and within the render tests' tolerance.
void expectSamePictures(const std::vector<std::string>& names, const fs::path& pageDir, const fs::path& nativeDir) {
    std::vector<std::string> native;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(nativeDir, ec)) native.push_back(e.path().filename().string());
    std::sort(native.begin(), native.end());
    ASSERT_EQ(names, native);
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        eng::Image a, b;
        ASSERT_TRUE(loadPng(pageDir / name, a));
        ASSERT_TRUE(loadPng(nativeDir / name, b));
        EXPECT_EQ(differingPixels(a, b, 2), 0);
    }
}

// The page keeps a saved photo in this folder of its memory and hands it over as a
// download; the native runner writes it to its --pictures-dir.
constexpr const char* kPageDownloads = "/downloads";

// The scripts the page plays, each with two lines (time left out) its log must have: the
// chapter's own screen, and how it ends.
struct Story {
    const char* name;
    const char* screen;
    const char* ending;
};
void PrintTo(const Story& s, std::ostream* os) { *os << s.name; }
constexpr const char* kLevelUp = "sound play congratulation.mp3 loop=0";
const Story kStories[] = {
    {"chapter1", "scene GamePlayScenceCookiesTaste", kLevelUp},
    {"chapter2", "scene GamePlayScenceCookiesMaking", kLevelUp},
    {"chapter3", "scene GamePlayScenceConstruction", kLevelUp},
    {"chapter4", "scene GamePlayScenePlanting", kLevelUp},
    {"chapter5", "scene GamePlayScenceFlowerTreatment", kLevelUp},
    {"chapter6", "scene GamePlaySceneShopDecoration", kLevelUp},
    {"chapter7", "scene GamePlayScenceMotherDay", "bridge gallery saved /downloads/pelora-photo-001.png"},
    {"chapter8", "scene GamePlayScenceCastleDecoration", kLevelUp},
    {"chapter9", "scene GamePlayScenceCompetition", kLevelUp},
    {"chapter10", "scene GamePlaySceneSnapShot", "bridge gallery saved /downloads/pelora-photo-001.png"},
    {"back-key", "scene GamePlayScenceCookiesTaste", "quit 0"},
};

fs::path scriptOf(const std::string& name) {
    return fs::path(PELORA_SOURCE_DIR) / "tests/playthrough/scripts" / (name + ".txt");
}

// One browser run for every script (chapter 1 first, with the page's own checks), then
// the native runner on each script to the virtual time the page reached. Made on first
// use; every test below reads it.
struct StoryRun {
    std::string site;
    bool havePage = false;
    fs::path work;
    int driveStatus = -1;
    Json result;
    struct Played {
        Json j;
        int nativeStatus = -1;
        fs::path page, native;  // the page's DIR/NAME and the native run's folder
    };
    std::map<std::string, Played> played;

    static StoryRun& get() {
        static StoryRun r;
        made() = true;
        return r;
    }
    static bool& made() {
        static bool m = false;
        return m;
    }
    fs::path driveLog() const { return work / "drive.log"; }
    json_t* get(const char* key) const { return json_object_get(result.get(), key); }

private:
    StoryRun() {
        site = env("PELORA_WEB_SITE", std::string(PELORA_SOURCE_DIR) + "/build-web");
        havePage = fs::exists(fs::path(site) / "pelora.wasm");
        if (!havePage) return;
        work = fs::temp_directory_path() / ("pelora-web-test-" + std::to_string(getpid()));
        fs::remove_all(work);
        fs::create_directories(work);
        // Where `make web` put playwright-core (its WEB_CACHE).
        std::string cache = env("PELORA_WEB_CACHE", env("XDG_CACHE_HOME", env("HOME") + "/.cache") + "/pelora/web");
        std::string nodePath = env("PELORA_WEB_NODE_PATH", cache + "/node/node_modules");
        std::vector<std::string> args{"node", std::string(PELORA_SOURCE_DIR) + "/tests/web/drive.js", "--site", site,
                                      "--out", (work / "web").string(), "--checks", "--jobs", "3"};
        for (const Story& s : kStories) args.insert(args.end(), {"--script", scriptOf(s.name).string()});
        driveStatus = run(args, {"NODE_PATH=" + nodePath}, driveLog());
        result = loadJson(work / "web" / "result.json");
        for (const Story& s : kStories) {
            Played& p = played[s.name];
            p.page = work / "web" / s.name;
            p.native = work / "native" / s.name;
            p.j = loadJson(p.page / "played.json");
            if (!p.j) continue;
            // The same script, headless, to the same virtual time (the page adds the
            // storyboard's 2 s after the last line); a game that quit ends both runs.
            fs::create_directories(p.native / "data");
            std::vector<std::string> native{std::string(PELORA_BINARY_DIR) + "/pelora", "--headless", "--strict-assets",
                                            "--script", scriptOf(s.name).string(), "--data-dir", (p.native / "data").string(),
                                            "--pictures-dir", (p.native / "pictures").string(), "--shots",
                                            (p.native / "shots").string()};
            if (!json_is_true(json_object_get(p.j.get(), "ended"))) {
                char seconds[64];
                std::snprintf(seconds, sizeof seconds, "%.17g", json_real_value(json_object_get(p.j.get(), "scriptEndTime")));
                native.insert(native.end(), {"--seconds", seconds});
            }
            p.nativeStatus = run(native, {}, p.native / "log.txt");
        }
    }
};

// The work folder goes when every test passed; else it stays for a look.
class KeepWorkOnFailure : public ::testing::Environment {
public:
    void TearDown() override {
        if (!StoryRun::made()) return;  // no test asked for the run
        StoryRun& r = StoryRun::get();
        if (!r.work.empty() && !::testing::UnitTest::GetInstance()->Failed()) fs::remove_all(r.work);
        else if (!r.work.empty()) std::cout << "the runs are kept in " << r.work << "\n";
    }
};
::testing::Environment* const kCleanUp = ::testing::AddGlobalTestEnvironment(new KeepWorkOnFailure);

// Skips without a page (fails in CI), and fails when the browser could not be driven.
#define REQUIRE_THE_RUN()                                                                                         \
    do {                                                                                                          \
        if (!StoryRun::get().havePage) {                                                                          \
            if (!env("PELORA_WEB_REQUIRED").empty()) FAIL() << "no page in " << StoryRun::get().site << " (make web)"; \
            GTEST_SKIP() << "no page in " << StoryRun::get().site << " (make web builds it)";                     \
        }                                                                                                         \
        ASSERT_EQ(StoryRun::get().driveStatus, 0) << readText(StoryRun::get().driveLog());                        \
        ASSERT_TRUE(StoryRun::get().result) << "no result.json; " << readText(StoryRun::get().driveLog());        \
    } while (0)

// --- every script: the page plays it as the headless runner does -------------------------------------

class WebStory : public ::testing::TestWithParam<Story> {
protected:
    void SetUp() override {
        REQUIRE_THE_RUN();
        p_ = &StoryRun::get().played[GetParam().name];
        ASSERT_TRUE(p_->j) << "no played.json for " << GetParam().name << "; " << readText(StoryRun::get().driveLog());
        const char* failure = str(p_->j.get(), "failure");
        ASSERT_STREQ(failure, "") << "the page could not play " << GetParam().name;
    }
    json_t* get(const char* key) { return json_object_get(p_->j.get(), key); }
    StoryRun::Played* p_ = nullptr;
};

TEST_P(WebStory, LogsWhatTheHeadlessRunnerLogs) {
    ASSERT_EQ(p_->nativeStatus, 0) << readText(p_->native / "log.txt");
    std::vector<std::string> native, page = strings(get("events"));
    // The runner also journals the input it sent (`input` lines); the page's input is the
    // real pointer's, journaled by nobody, so the two logs are compared on what the game
    // did. A photo's folder is the runner's --pictures-dir there, the page's own here.
    const std::string pictures = (p_->native / "pictures").string();
    for (std::string l : lines(readText(p_->native / "log.txt"))) {
        if (l.rfind("t=", 0) != 0 || l.find(" input ") != std::string::npos) continue;
        if (size_t at = l.find(" gallery saved " + pictures + "/"); at != std::string::npos)
            l.replace(at + 15, pictures.size(), kPageDownloads);
        native.push_back(l);
    }
    // Every line, not just scenes and sounds: bridge messages and engine log lines too.
    size_t n = std::min(native.size(), page.size());
    for (size_t i = 0; i < n; ++i)
        ASSERT_TRUE(sameLine(page[i], native[i])) << "line " << i + 1 << " of the page's log differs:\n  page:   "
                                                  << page[i] << "\n  native: " << native[i];
    EXPECT_EQ(page.size(), native.size());
    auto has = [&](const std::string& what) {
        return std::any_of(page.begin(), page.end(), [&](const std::string& l) {
            return l.size() > what.size() && l.compare(l.size() - what.size(), what.size(), what) == 0 &&
                   l[l.size() - what.size() - 1] == ' ';
        });
    };
    EXPECT_TRUE(has(GetParam().screen)) << GetParam().screen;
    EXPECT_TRUE(has(GetParam().ending)) << GetParam().ending;
    std::set<std::string> kinds;
    for (const auto& l : page) kinds.insert(l.substr(l.find(' ') + 1, l.find(' ', l.find(' ') + 1) - l.find(' ') - 1));
    for (const char* k : {"scene", "sound", "music", "bridge"}) EXPECT_TRUE(kinds.count(k)) << k;
}

TEST_P(WebStory, RunsWithoutAnErrorAndReachesNothingOutside) {
    EXPECT_TRUE(strings(get("errors")).empty()) << strings(get("errors")).front();
    EXPECT_TRUE(strings(get("blocked")).empty()) << "the page reached out: " << strings(get("blocked")).front();
}

TEST_P(WebStory, FramesMatchTheNativeStoryboardAtTheSameTimes) {
    expectSamePictures(strings(get("shots")), p_->page / "shots", p_->native / "shots");
}

// A photo the runner saves into its pictures folder reaches the page's person as a
// download of the same picture, under the same name.
TEST_P(WebStory, SavedPhotosAreOfferedAsDownloads) {
    expectSamePictures(strings(get("downloads")), p_->page / "downloads", p_->native / "pictures");
}

INSTANTIATE_TEST_SUITE_P(Story, WebStory, ::testing::ValuesIn(kStories), [](const auto& info) {
    std::string n = info.param.name;
    std::replace(n.begin(), n.end(), '-', '_');
    return n;
});

// --- the page's own checks, on and after chapter 1 ---------------------------------------------------

class WebPage : public ::testing::Test {
protected:
    void SetUp() override { REQUIRE_THE_RUN(); }
    json_t* get(const char* key) { return StoryRun::get().get(key); }
    json_t* reload(const char* key) { return json_object_get(get("reload"), key); }
    json_t* chapter1(const char* key) { return json_object_get(StoryRun::get().played["chapter1"].j.get(), key); }
};

TEST_F(WebPage, TheMainMenuIsOnScreen) {
    eng::Image img;
    ASSERT_TRUE(loadPng(StoryRun::get().played["chapter1"].page / "shots" / "0004-main-menu.png", img));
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
    EXPECT_STREQ(str(StoryRun::get().result.get(), "audioBeforeTouch"), "suspended");
    EXPECT_STREQ(str(StoryRun::get().result.get(), "audioAfterTouch"), "running");
    EXPECT_STREQ(str(StoryRun::get().played["chapter1"].j.get(), "audioAtEnd"), "running");
    EXPECT_GT(json_integer_value(chapter1("soundsStarted")), 5);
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
              << (json_is_true(chapter1("isolated")) ? "5 us" : "100 us") << " clock) drawn "
              << json_dumps(json_object_get(chapter1("scriptStats"), "draw"), JSON_COMPACT) << ", with the canvas "
              << json_dumps(json_object_get(chapter1("scriptStats"), "render"), JSON_COMPACT) << "\n";
}

}  // namespace

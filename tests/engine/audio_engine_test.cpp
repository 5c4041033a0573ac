/*
 * Sends requests through the shared AudioEngine and checks what arrives at the backend and in the
 * logs. A name goes through a resolver to a path, parameters are brought into range, and the
 * backend then gets the request and writes a text line for it. A name that resolves to nothing is
 * recorded as missing but still reaches the backend with an empty path. The engine is shared by
 * the whole process, so each test resets it before setting its backend or resolver. The last two
 * tests leave out the custom resolver or the custom backend to check the defaults.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/assets/FileUtils.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/RecordingBackend.h"
#include "engine/core/Engine.h"
#include "engine/core/EventLog.h"
#include "engine/core/Log.h"

using namespace eng;

namespace {

// Passes every request on to a recording backend and keeps what reached the backend.
class SpyBackend : public RecordingBackend {
public:
    using RecordingBackend::RecordingBackend;
    // Stores the request as the engine passed it on, after resolving and clamping, then lets the
    // base class write its line.
    void playEffect(const EffectRequest& r) override {
        requests.push_back(r);
        RecordingBackend::playEffect(r);
    }
    void playMusic(const std::string& name, const std::string& path, bool loop) override {
        musicPaths.push_back(path);
        RecordingBackend::playMusic(name, path, loop);
    }
    // Holds what the text lines don't show, such as the resolved path, pitch, pan and gain.
    std::vector<EffectRequest> requests;
    std::vector<std::string> musicPaths;
};

class AudioEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::reset();
        // The sink captures this fixture, so the backend must not be called after the fixture is
        // gone.
        auto backend = std::make_unique<SpyBackend>(
            [this](const std::string& kind, const std::string& text) { sunk.emplace_back(kind, text); });
        // The raw pointer has to be taken before the move, which leaves the unique_ptr empty.
        spy = backend.get();
        audio().setBackend(std::move(backend));
        // Stands in for a pack of four files. An empty string is how a resolver says that there is
        // no such file.
        audio().setResolver([](const std::string& name) -> std::string {
            static const std::set<std::string> pack = {"sounds/selection.mp3", "sounds/startSP.mp3",
                                                       "sounds/tap.mp3", "music/theme.mp3"};
            return pack.count(name) ? "/pack/" + name : "";
        });
    }
    void TearDown() override {
        Engine::reset();
    }

    AudioEngine& audio() { return AudioEngine::shared(); }
    const std::vector<std::string>& lines() { return spy->lines(); }

    // Not owned: the engine holds the backend, so this is valid only until the engine drops or
    // replaces it.
    SpyBackend* spy = nullptr;
    std::vector<std::pair<std::string, std::string>> sunk;
};

TEST_F(AudioEngineTest, RecordingBackendWritesOneEventLinePerRequest) {
    audio().playEffect("sounds/selection.mp3");
    audio().playEffect("sounds/tap.mp3", true);
    audio().playBackgroundMusic("music/theme.mp3");
    // 1.0 is already the starting volume, and the request is logged all the same.
    audio().setBackgroundMusicVolume(1.f);
    audio().setBackgroundMusicVolume(0.f);
    audio().setBackgroundMusicVolume(0.5f);
    audio().setBackgroundMusicVolume(3.f);    // clamped
    audio().setBackgroundMusicVolume(-1.f);   // clamped
    audio().stopAllEffects();
    // Nine calls give nine lines in call order. Volumes show the value after clamping, so 3 reads
    // as 1.0 and -1 as 0.0.
    const std::vector<std::string> expected = {
        "sound play sounds/selection.mp3 loop=0",
        "sound play sounds/tap.mp3 loop=1",
        "music play music/theme.mp3",
        "music volume 1.0",
        "music volume 0.0",
        "music volume 0.5",
        "music volume 1.0",
        "music volume 0.0",
        "sound stop-all",
    };
    EXPECT_EQ(lines(), expected);
    // The sink sees the same events split into kind and text (the runner prefixes time).
    ASSERT_EQ(sunk.size(), expected.size());
    // The kind is the first word of the line and the text is the rest, so joining them with a
    // space must give the line back. The size check above keeps expected[i] in range.
    for (size_t i = 0; i < sunk.size(); ++i) EXPECT_EQ(sunk[i].first + " " + sunk[i].second, expected[i]);
    EXPECT_TRUE(MissingAssets::entries().empty());
    EXPECT_EQ(spy->requests[0].path, "/pack/sounds/selection.mp3");
}

TEST_F(AudioEngineTest, MissingFileIsRecordedAndStillLoggedByName) {
    int id = audio().playEffect("sounds/nothere.mp3", true);
    audio().playBackgroundMusic("music/gone.mp3");
    // Even an effect without a file gets a usable id, so callers need no special case when they
    // stop it later.
    EXPECT_GT(id, 0);
    // Missing music is recorded under the kind "sound" as well, and the entries keep the order of
    // the requests.
    const std::vector<MissingAssets::Entry> missing = {{"sound", "sounds/nothere.mp3"},
                                                       {"sound", "music/gone.mp3"}};
    EXPECT_EQ(MissingAssets::entries(), missing);
    ASSERT_EQ(spy->requests.size(), 1u);
    EXPECT_EQ(spy->requests[0].path, "") << "the backend is told there is no file";
    EXPECT_EQ(spy->musicPaths, std::vector<std::string>{""});
    EXPECT_EQ(lines(), (std::vector<std::string>{"sound play sounds/nothere.mp3 loop=1",
                                                 "music play music/gone.mp3"}));
    audio().stopEffect(id);  // stopping it is as harmless as playing it
    EXPECT_TRUE(audio().playingEffects().empty());
}

TEST_F(AudioEngineTest, StopAllEndsEveryLoopAndStopOneEndsOnlyThatOne) {
    // After the loop flag come pitch, pan and gain. These values are all within range, so they
    // must come back unchanged below.
    int a = audio().playEffect("sounds/tap.mp3", true, 1.5f, -0.25f, 0.8f);
    audio().playEffect("sounds/selection.mp3", false);  // a one-shot has no length here
    int b = audio().playEffect("sounds/startSP.mp3", true);
    int c = audio().playEffect("sounds/tap.mp3", true);
    // a and c play the same file, so ids belong to each start and not to the file name.
    EXPECT_TRUE(a != b && b != c && a != c);

    auto playing = audio().playingEffects();
    // Four effects were started, but the one-shot isn't listed; the loops appear in the order they
    // began.
    ASSERT_EQ(playing.size(), 3u);
    EXPECT_EQ(playing[0].id, a);
    EXPECT_EQ(playing[0].file, "sounds/tap.mp3");
    EXPECT_FLOAT_EQ(playing[0].pitch, 1.5f);
    EXPECT_FLOAT_EQ(playing[0].pan, -0.25f);
    EXPECT_FLOAT_EQ(playing[0].gain, 0.8f);

    audio().stopEffect(b);
    audio().stopEffect(b);       // twice: no second line
    audio().stopEffect(12345);   // never existed
    // The list is a copy taken at the time of the call, so it must be fetched again after the
    // stops.
    playing = audio().playingEffects();
    ASSERT_EQ(playing.size(), 2u);
    EXPECT_EQ(playing[0].id, a);
    EXPECT_EQ(playing[1].id, c);

    audio().stopAllEffects();
    EXPECT_TRUE(audio().playingEffects().empty());
    // Counts whole matching lines: of the three stop calls above, only the first for b may write
    // one.
    EXPECT_EQ(std::count(lines().begin(), lines().end(), "sound stop sounds/startSP.mp3"), 1);
    // One line covers all the loops, with no separate stop line after it for a or c.
    EXPECT_EQ(lines().back(), "sound stop-all");
    // Stop-all with nothing playing is still a request the log shows.
    audio().stopAllEffects();
    EXPECT_EQ(lines().back(), "sound stop-all");
}

TEST_F(AudioEngineTest, EffectParametersAreClampedToTheirRanges) {
    // Pan -4 and gain 7 are cut to the nearest limit, -1 and 1. Pitch 0 has no sensible nearest
    // value and is replaced by 1.
    audio().playEffect("sounds/tap.mp3", false, 0.f, -4.f, 7.f);
    audio().playEffect("sounds/tap.mp3", false, 2.f, 4.f, -1.f);
    ASSERT_EQ(spy->requests.size(), 2u);
    EXPECT_FLOAT_EQ(spy->requests[0].pitch, 1.f) << "a non-positive pitch plays at normal rate";
    EXPECT_FLOAT_EQ(spy->requests[0].pan, -1.f);
    EXPECT_FLOAT_EQ(spy->requests[0].gain, 1.f);
    EXPECT_FLOAT_EQ(spy->requests[1].pitch, 2.f);
    EXPECT_FLOAT_EQ(spy->requests[1].pan, 1.f);
    EXPECT_FLOAT_EQ(spy->requests[1].gain, 0.f);
}

// Muting is by volume: the volume holds when a new track starts, and the track stays
// the current one while silent.
TEST_F(AudioEngineTest, MusicVolumeHoldsAcrossTracks) {
    EXPECT_FLOAT_EQ(audio().getBackgroundMusicVolume(), 1.f);
    // Set before any track plays, so the checks below show that starting one doesn't bring the
    // volume back to 1.
    audio().setBackgroundMusicVolume(0.f);
    audio().playBackgroundMusic("music/theme.mp3", true);
    EXPECT_FLOAT_EQ(audio().getBackgroundMusicVolume(), 0.f);
    // Playing means that there is a current track, whatever the volume; only the stop below ends
    // it.
    EXPECT_TRUE(audio().isBackgroundMusicPlaying());
    EXPECT_EQ(audio().backgroundMusic(), "music/theme.mp3");
    audio().stopBackgroundMusic();
    EXPECT_FALSE(audio().isBackgroundMusicPlaying());
    EXPECT_EQ(lines().back(), "music stop");
}

// Without a resolver of its own the facade looks names up through FileUtils.
TEST(AudioEngineDefaults, ResolvesThroughTheSearchPaths) {
    Engine::reset();
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/audio-pack-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::filesystem::create_directories(std::string(tmpl) + "/sounds");
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // lookup. One byte is enough, because the recording backend plays nothing.
    std::ofstream(std::string(tmpl) + "/sounds/tap.mp3") << "x";
    FileUtils::get().setResourceRoot(tmpl);
    FileUtils::get().addSearchPath("sounds");
    auto backend = std::make_unique<SpyBackend>();
    SpyBackend* spy = backend.get();
    AudioEngine::shared().setBackend(std::move(backend));

    // The bare name is found only through the search path "sounds" added above.
    AudioEngine::shared().playEffect("tap.mp3");
    AudioEngine::shared().playEffect("missing.mp3");
    ASSERT_EQ(spy->requests.size(), 2u);
    EXPECT_EQ(spy->requests[0].path, std::string(tmpl) + "/sounds/tap.mp3");
    EXPECT_EQ(spy->requests[1].path, "");
    EXPECT_EQ(MissingAssets::entries(), (std::vector<MissingAssets::Entry>{{"sound", "missing.mp3"}}));

    // Resets first, so the engine no longer points at the folder when it is deleted.
    Engine::reset();
    std::filesystem::remove_all(tmpl);
}

// The backend a run starts with writes the sound lines of the event log.
TEST(AudioEngineDefaults, WritesTheEventLog) {
    Engine::reset();
    EventLog& log = EventLog::shared();
    log.clear();
    // A fixed clock gives every line the same known time.
    log.setClock([] { return 2.5; });
    // Accepts every name, so no file has to exist. No backend is set, which leaves the default one
    // to be tested.
    AudioEngine::shared().setResolver([](const std::string& n) { return "/pack/" + n; });
    AudioEngine::shared().playEffect("sounds/selection.mp3", true);
    AudioEngine::shared().setBackgroundMusicVolume(0.f);
    AudioEngine::shared().stopAllEffects();
    // Uses the log's own formatter, so the test doesn't depend on how a time is written.
    const std::string t = EventLog::stamp(2.5);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{t + " sound play sounds/selection.mp3 loop=1",
                                                     t + " music volume 0.0", t + " sound stop-all"}));
    // The log is shared as well, so its clock and lines are put back for whatever runs next.
    log.setClock(nullptr);
    log.clear();
    AudioEngine::reset();
}

}  // namespace

// The SDL_mixer backend on the dummy audio driver: every sound of the asset pack
// decodes and plays, the channels and the cache behave, and bad input fails softly.
// On SDL's disk driver, what the mixer wrote: the game's music under a voice line and an
// effect stays below full scale at the mix levels.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/assets/FileUtils.h"
#include "engine/audio/AudioEngine.h"
#include "engine/backend/sdl/MixerBackend.h"
#include "engine/core/Engine.h"

namespace fs = std::filesystem;
using eng::EffectRequest;
using eng::MixerBackend;

namespace {

// A short mono 16-bit sine, long enough to still sound while a test looks at it.
void writeWav(const fs::path& path, double seconds = 2.0, double hz = 440) {
    const uint32_t rate = 22050;
    const uint32_t samples = uint32_t(seconds * rate);
    std::ofstream f(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    f.write("RIFF", 4);
    u32(36 + samples * 2);
    f.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    f.write("data", 4);
    u32(samples * 2);
    for (uint32_t i = 0; i < samples; ++i) u16(uint16_t(int16_t(8000 * std::sin(2 * M_PI * hz * i / rate))));
}

class MixerBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        char tmpl[] = "/tmp/pelora-mixer-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        // Unity levels: the channel volumes below are the gains themselves.
        mixer_ = MixerBackend::open({1.f, 1.f, 1.f});
        ASSERT_NE(mixer_, nullptr);
        ASSERT_EQ(mixer_->driverName(), "dummy");
    }
    void TearDown() override {
        mixer_.reset();
        eng::Engine::reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    std::string wav(const std::string& name, double seconds = 2.0) {
        fs::path p = dir_ / name;
        writeWav(p, seconds);
        return p.string();
    }

    EffectRequest effect(int id, const std::string& path, bool loop = false, float pan = 0, float gain = 1) {
        EffectRequest r;
        r.id = id;
        r.name = fs::path(path).filename().string();
        r.path = path;
        r.loop = loop;
        r.pan = pan;
        r.gain = gain;
        return r;
    }

    // Channels sounding right now, whoever started them.
    static int playingChannelCount() { return Mix_Playing(-1); }

    fs::path dir_;
    std::unique_ptr<MixerBackend> mixer_;
};

std::vector<std::string> packSounds() {
    std::vector<std::string> out;
    fs::path pack = fs::path(PELORA_BINARY_DIR) / "pack";
    std::error_code ec;
    for (fs::recursive_directory_iterator it(pack, ec), end; !ec && it != end; it.increment(ec)) {
        std::string ext = it->path().extension().string();
        if (it->is_regular_file() && (ext == ".mp3" || ext == ".wav")) out.push_back(it->path().string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(MixerBackendTest, EverySoundOfThePackDecodesAndPlays) {
    std::vector<std::string> sounds = packSounds();
    ASSERT_FALSE(sounds.empty()) << "no .mp3 or .wav under " << PELORA_BINARY_DIR << "/pack";
    int id = 1;
    for (const std::string& path : sounds) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(mixer_->preload(path));
        mixer_->playEffect(effect(id, path, /*loop=*/true));
        EXPECT_TRUE(mixer_->isEffectPlaying(id));
        mixer_->stopEffect(id);
        EXPECT_FALSE(mixer_->isEffectPlaying(id));
        ++id;
        mixer_->playMusic(fs::path(path).filename().string(), path, /*loop=*/true);
        EXPECT_TRUE(mixer_->isMusicPlaying());
    }
    mixer_->stopMusic();
    EXPECT_FALSE(mixer_->isMusicPlaying());
    EXPECT_TRUE(mixer_->failures().empty()) << mixer_->failures().front();
}

TEST_F(MixerBackendTest, EffectsStopOneByOneOrAllAtOnce) {
    std::string a = wav("a.wav"), b = wav("b.wav");
    mixer_->playEffect(effect(1, a, true));
    mixer_->playEffect(effect(2, b, true));
    mixer_->playEffect(effect(3, a, false));
    EXPECT_TRUE(mixer_->isEffectPlaying(1));
    EXPECT_TRUE(mixer_->isEffectPlaying(2));
    EXPECT_TRUE(mixer_->isEffectPlaying(3));  // two seconds long: still sounding
    mixer_->stopEffect(2);
    EXPECT_TRUE(mixer_->isEffectPlaying(1));
    EXPECT_FALSE(mixer_->isEffectPlaying(2));
    mixer_->stopEffect(2);   // again: nothing
    mixer_->stopEffect(99);  // never existed: nothing
    EXPECT_FALSE(mixer_->isEffectPlaying(99));
    EXPECT_EQ(playingChannelCount(), 2);
    mixer_->stopAllEffects();
    EXPECT_FALSE(mixer_->isEffectPlaying(1));
    EXPECT_FALSE(mixer_->isEffectPlaying(3));
    EXPECT_EQ(playingChannelCount(), 0);
}

// More looping effects than the pool starts with: the pool grows, none is dropped and
// none steals another's channel.
TEST_F(MixerBackendTest, ManyEffectsAtOnceEachKeepTheirChannel) {
    std::string a = wav("a.wav");
    const int n = MixerBackend::kInitialChannels * 3;
    for (int id = 1; id <= n; ++id) mixer_->playEffect(effect(id, a, true));
    for (int id = 1; id <= n; ++id) EXPECT_TRUE(mixer_->isEffectPlaying(id)) << id;
    EXPECT_EQ(playingChannelCount(), n);
    mixer_->stopEffect(7);
    EXPECT_FALSE(mixer_->isEffectPlaying(7));
    EXPECT_TRUE(mixer_->isEffectPlaying(8));
    EXPECT_TRUE(mixer_->failures().empty());
}

TEST_F(MixerBackendTest, EachEffectStartsAtItsOwnGain) {
    std::string a = wav("a.wav");
    mixer_->playEffect(effect(1, a, true, /*pan=*/-1.f, /*gain=*/0.25f));
    int ch = -1;
    for (int c = 0; c < Mix_AllocateChannels(-1); ++c)
        if (Mix_Playing(c)) ch = c;
    ASSERT_GE(ch, 0);
    EXPECT_EQ(Mix_Volume(ch, -1), 32);
    mixer_->stopAllEffects();
    // The next effect on that channel starts at its own gain, not the old one.
    mixer_->playEffect(effect(2, a, true, 0.f, 1.f));
    for (int c = 0; c < Mix_AllocateChannels(-1); ++c)
        if (Mix_Playing(c)) EXPECT_EQ(Mix_Volume(c, -1), MIX_MAX_VOLUME);
}

TEST_F(MixerBackendTest, MusicLoopsHoldsItsVolumeAndStops) {
    std::string a = wav("tune.wav"), b = wav("other.wav");
    mixer_->setMusicVolume(0.5f);
    mixer_->playMusic("tune.wav", a, true);
    EXPECT_TRUE(mixer_->isMusicPlaying());
    EXPECT_EQ(Mix_VolumeMusic(-1), 64);
    mixer_->playMusic("other.wav", b, false);  // replaces the first, same volume
    EXPECT_TRUE(mixer_->isMusicPlaying());
    EXPECT_EQ(Mix_VolumeMusic(-1), 64);
    mixer_->setMusicVolume(7.f);
    EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME);
    mixer_->setMusicVolume(NAN);
    EXPECT_EQ(Mix_VolumeMusic(-1), 0);
    mixer_->stopMusic();
    EXPECT_FALSE(mixer_->isMusicPlaying());
}

TEST_F(MixerBackendTest, MissingAndDamagedFilesPlayNothingAndBreakNothing) {
    mixer_->playEffect(effect(1, ""));  // the facade found no file
    EXPECT_FALSE(mixer_->isEffectPlaying(1));
    mixer_->playMusic("gone.mp3", "", true);
    EXPECT_FALSE(mixer_->isMusicPlaying());
    EXPECT_TRUE(mixer_->failures().empty());  // missing is not a decode failure

    fs::path bad = dir_ / "bad.wav";
    std::ofstream(bad, std::ios::binary) << "RIFF\x10\0\0\0WAVEfmt garbage that is not audio";
    fs::path noise = dir_ / "noise.mp3";
    {
        std::ofstream f(noise, std::ios::binary);
        for (int i = 0; i < 4096; ++i) f.put(char((i * 7919) & 0xff));
    }
    EXPECT_FALSE(mixer_->preload(bad.string()));
    mixer_->playEffect(effect(2, bad.string(), true));
    EXPECT_FALSE(mixer_->isEffectPlaying(2));
    mixer_->playEffect(effect(3, (dir_ / "nothere.wav").string()));
    EXPECT_FALSE(mixer_->isEffectPlaying(3));
    EXPECT_GE(mixer_->failures().size(), 2u);

    // Whatever the mixer makes of noise, it does not crash and good sounds still play.
    mixer_->playMusic("noise.mp3", noise.string(), true);
    mixer_->playEffect(effect(4, noise.string(), true));
    mixer_->playEffect(effect(5, wav("ok.wav"), true));
    EXPECT_TRUE(mixer_->isEffectPlaying(5));
}

// The cache keeps a bounded number of decoded sounds and never frees one that sounds.
TEST_F(MixerBackendTest, CacheIsBoundedAndKeepsWhatIsPlaying) {
    std::string first = wav("first.wav", 5.0);
    mixer_->playEffect(effect(1, first, true));
    for (size_t i = 0; i < MixerBackend::kCacheLimit + 20; ++i)
        ASSERT_TRUE(mixer_->preload(wav("s" + std::to_string(i) + ".wav", 0.05)));
    EXPECT_LE(mixer_->cachedEffects(), MixerBackend::kCacheLimit);
    EXPECT_TRUE(mixer_->isEffectPlaying(1));
    // Played again from the cache (it was never evicted while sounding).
    mixer_->playEffect(effect(2, first, true));
    EXPECT_TRUE(mixer_->isEffectPlaying(2));
}

TEST_F(MixerBackendTest, OnlyOneMixerAtATime) { EXPECT_EQ(MixerBackend::open(), nullptr); }

// The levels scale what the game asks for: music under the effects, both under the master.
TEST_F(MixerBackendTest, MixLevelsScaleTheMusicAndEveryEffect) {
    mixer_.reset();
    mixer_ = MixerBackend::open({0.5f, 0.5f, 1.f});
    ASSERT_NE(mixer_, nullptr);
    mixer_->setMusicVolume(1.f);
    mixer_->playMusic("tune.wav", wav("tune.wav"), true);
    EXPECT_EQ(Mix_VolumeMusic(-1), 32);
    mixer_->playEffect(effect(1, wav("a.wav"), true, 0.f, 1.f));
    mixer_->playEffect(effect(2, wav("b.wav"), true, 0.f, 0.5f));
    std::vector<int> volumes;
    for (int c = 0; c < Mix_AllocateChannels(-1); ++c)
        if (Mix_Playing(c)) volumes.push_back(Mix_Volume(c, -1));
    std::sort(volumes.begin(), volumes.end());
    EXPECT_EQ(volumes, (std::vector<int>{32, 64}));
}

// The background: every channel and the music hold and go on; an effect started
// meanwhile waits with them.
TEST_F(MixerBackendTest, PauseHoldsTheMusicAndEveryEffectAndResumeLetsThemGo) {
    mixer_->playMusic("tune.wav", wav("tune.wav"), true);
    mixer_->playEffect(effect(1, wav("a.wav"), true));
    mixer_->pauseAll();
    EXPECT_TRUE(mixer_->isPaused());
    EXPECT_EQ(Mix_PausedMusic(), 1);
    mixer_->playEffect(effect(2, wav("b.wav"), true));
    EXPECT_EQ(Mix_Paused(-1), 2);
    mixer_->resumeAll();
    EXPECT_EQ(Mix_PausedMusic(), 0);
    EXPECT_EQ(Mix_Paused(-1), 0);
    EXPECT_TRUE(mixer_->isEffectPlaying(1));
    EXPECT_TRUE(mixer_->isEffectPlaying(2));
}

// The facade over the mixer: names resolve through the pack, ids are the facade's.
TEST_F(MixerBackendTest, FacadePlaysPackSoundsThroughTheMixer) {
    auto& audio = eng::AudioEngine::shared();
    eng::FileUtils::get().setResourceRoot((fs::path(PELORA_BINARY_DIR) / "pack").string());
    std::vector<std::string> sounds = packSounds();
    ASSERT_FALSE(sounds.empty());
    std::string name = fs::relative(sounds.front(), fs::path(PELORA_BINARY_DIR) / "pack").string();
    MixerBackend* raw = mixer_.get();
    audio.setBackend(std::move(mixer_));
    int id = audio.playEffect(name, true);
    EXPECT_TRUE(raw->isEffectPlaying(id));
    ASSERT_EQ(audio.playingEffects().size(), 1u);
    EXPECT_EQ(audio.playingEffects()[0].file, name);
    audio.stopAllEffects();
    EXPECT_FALSE(raw->isEffectPlaying(id));
    audio.playBackgroundMusic(name, true);
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    EXPECT_TRUE(raw->failures().empty());
    eng::Engine::reset();
}


// --- what the mixer writes ------------------------------------------------------------------

// SDL's disk audio driver writes the device's stream (44.1 kHz, 16-bit, stereo) to a file,
// as fast as it can be mixed.
class MixerOutput : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/pelora-mixout-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIODELAY", "0", 1);
        eng::FileUtils::get().setResourceRoot((fs::path(PELORA_BINARY_DIR) / "pack").string());
    }
    void TearDown() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unsetenv("SDL_DISKAUDIOFILE");
        unsetenv("SDL_DISKAUDIODELAY");
        eng::Engine::reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    static std::string packFile(const std::string& name) {
        return (fs::path(PELORA_BINARY_DIR) / "pack" / name).string();
    }

    // The highest absolute sample of the game's menu music under its welcome line and the
    // selection sound, all three started together, over `seconds` of output.
    int peakOfTheMenuMix(MixerBackend::Levels levels, double seconds = 4.0) {
        fs::path out = dir_ / "out.raw";
        setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
        {
            auto mixer = MixerBackend::open(levels);
            if (!mixer) return -1;
            if (mixer->driverName() != "disk") return -2;
            mixer->setMusicVolume(1.f);  // the sound button's "on"
            mixer->playMusic("bg.mp3", packFile("sounds/bg.mp3"), true);
            EffectRequest voice{1, "main-page/welcome.mp3", packFile("sounds/main-page/welcome.mp3"), false, 1.f, 0.f, 1.f};
            EffectRequest tap{2, "sounds/selection.mp3", packFile("sounds/selection.mp3"), false, 1.f, 0.f, 1.f};
            mixer->playEffect(voice);
            mixer->playEffect(tap);
            if (!mixer->failures().empty()) return -3;
            const auto bytes = std::uintmax_t(seconds * 44100 * 4);
            for (int i = 0; i < 2000; ++i) {
                std::error_code ec;
                if (fs::file_size(out, ec) >= bytes && !ec) break;
                SDL_Delay(5);
            }
        }
        std::vector<uint8_t> raw;
        if (!eng::FileUtils::readFile(out.string(), raw, size_t(64) << 20)) return -4;
        int peak = 0;
        for (size_t i = 0; i + 1 < raw.size(); i += 2) {
            int v = int16_t(uint16_t(raw[i] | (raw[i + 1] << 8)));
            peak = std::max(peak, std::abs(v));
        }
        return peak;
    }

    fs::path dir_;
};

TEST_F(MixerOutput, MusicUnderAVoiceAndAnEffectStaysBelowFullScale) {
    for (const char* f : {"sounds/bg.mp3", "sounds/main-page/welcome.mp3", "sounds/selection.mp3"})
        ASSERT_TRUE(fs::exists(packFile(f))) << f;
    int mixed = peakOfTheMenuMix({});
    ASSERT_GT(mixed, 0) << "the mixer wrote nothing (" << mixed << ")";
    EXPECT_LT(mixed, 32767) << "clipped";
    EXPECT_GT(mixed, 32768 / 8) << "the game is all but silent";
    // At full levels the same start is at least twice as loud, or clips: the levels are
    // what keeps it clean.
    int full = peakOfTheMenuMix({1.f, 1.f, 1.f});
    EXPECT_TRUE(full >= 32767 || full >= 2 * mixed - 2) << full << " vs " << mixed;
}

}  // namespace

// The desktop's sound: an AudioBackend that plays through SDL_mixer.
//
// One music channel (a streamed Mix_Music) and a pool of effect channels fed from a
// cache of decoded Mix_Chunks. Effect gain becomes the channel volume and pan a
// left/right balance; pitch is ignored, the mixer has no rate control.
// With SDL_AUDIODRIVER=dummy everything works and nothing is heard.
//
// Mix levels. Every sound of the pack is normalised to a peak of -1 dBFS, and the mixer
// adds the channels up and clips the sum, so music and a voice line at full volume clip
// wherever their peaks meet (a session of the menu and chapter 1 measured 710 samples at
// full scale). So the music plays at half the level of voices and effects, and all of
// it under a master of one half: a voice over the music peaks at about -3.5 dBFS, and
// only a voice, an effect and the music peaking on the same sample would reach full
// scale.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioBackend.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace eng {

struct MixLevels {
    float master = 0.5f;   // headroom for everything
    float music = 0.5f;    // times the game's music volume: the music under the voices
    float effects = 1.f;   // times each effect's gain (voice lines are effects)
};

class MixerBackend : public AudioBackend {
public:
    using Levels = MixLevels;

    // Opens the audio device (44.1 kHz stereo). Null, with a log line, when no device
    // can be opened; the caller keeps a silent backend then.
    static std::unique_ptr<MixerBackend> open(Levels levels = {});
    ~MixerBackend() override;
    MixerBackend(const MixerBackend&) = delete;
    MixerBackend& operator=(const MixerBackend&) = delete;

    void playMusic(const std::string& name, const std::string& path, bool loop) override;
    void stopMusic() override;
    void setMusicVolume(float volume) override;
    bool isMusicPlaying() override;

    void playEffect(const EffectRequest& request) override;
    void stopEffect(int id) override;
    void stopAllEffects() override;
    bool isEffectPlaying(int id) override;

    // Decodes `path` into the effect cache (what playEffect does first). False, with a
    // log line, when the file cannot be decoded.
    bool preload(const std::string& path);
    // Holds every channel and the music where they are (the app in the background) and
    // lets them go on; effects started while paused start paused.
    void pauseAll();
    void resumeAll();
    bool isPaused() const { return paused_; }
    const Levels& levels() const { return levels_; }

    // Files that failed to decode or to start since the backend opened (music or effect).
    const std::vector<std::string>& failures() const { return failures_; }
    // Name of the SDL audio driver in use ("dummy", "pulseaudio", ...).
    std::string driverName() const;
    size_t cachedEffects() const { return cache_.size(); }

    // Most decoded effects kept at once; the least recently used idle ones go first.
    static constexpr size_t kCacheLimit = 96;
    // Effect channels at start; the pool doubles up to kMaxChannels when all are busy.
    static constexpr int kInitialChannels = 16;
    static constexpr int kMaxChannels = 256;

private:
    MixerBackend() = default;
    struct Cached {
        Mix_Chunk* chunk = nullptr;
        unsigned long long lastUse = 0;
    };
    Mix_Chunk* chunkFor(const std::string& path);
    void evictIdle();
    bool chunkInUse(Mix_Chunk* chunk) const;
    void fail(const std::string& what, const std::string& path);

    Levels levels_;
    bool paused_ = false;
    Mix_Music* music_ = nullptr;
    float musicVolume_ = 1.f;
    std::map<std::string, Cached> cache_;
    std::vector<int> channelOwner_;  // effect id per channel, 0 when free
    unsigned long long useClock_ = 0;
    std::vector<std::string> failures_;
};

}  // namespace eng

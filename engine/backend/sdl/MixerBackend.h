// The desktop's sound: an AudioBackend that plays through SDL_mixer.
//
// One music channel (a streamed Mix_Music) and a pool of effect channels fed from a
// cache of decoded Mix_Chunks. Effect gain becomes the channel volume and pan a
// left/right balance; pitch is ignored, the mixer has no rate control.
// With SDL_AUDIODRIVER=dummy everything works and nothing is heard.
//
// The backend owns SDL's audio subsystem while it lives: `open` starts it, the
// destructor halts every channel and shuts it down.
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

class MixerBackend : public AudioBackend {
public:
    // Opens the audio device (44.1 kHz stereo). Null, with a log line, when no device
    // can be opened; the caller keeps a silent backend then.
    static std::unique_ptr<MixerBackend> open();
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

    Mix_Music* music_ = nullptr;
    float musicVolume_ = 1.f;
    std::map<std::string, Cached> cache_;
    std::vector<int> channelOwner_;  // effect id per channel, 0 when free
    unsigned long long useClock_ = 0;
    std::vector<std::string> failures_;
};

}  // namespace eng

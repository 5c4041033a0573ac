// The audio engine's output. The facade (AudioEngine) keeps the bookkeeping and hands
// every request to one backend: the recording backend in tests and headless runs, a
// mixer backend on the desktop. All calls come from the main thread.
#pragma once

#include <string>

namespace eng {

struct EffectRequest {
    int id = 0;           // facade-assigned, > 0, never reused in a process
    std::string name;     // the file name the game asked for (what logs show)
    std::string path;     // the resolved file; "" when it could not be found
    bool loop = false;
    float pitch = 1.f;    // playback-rate factor
    float pan = 0.f;      // -1 left .. 0 centre .. 1 right
    float gain = 1.f;     // 0 .. 1
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;

    // Starts `name` on the music channel, replacing what played there. `path` is ""
    // when the file is missing (the facade has recorded that); a backend that plays
    // real sound then plays nothing.
    virtual void playMusic(const std::string& name, const std::string& path, bool loop) = 0;
    virtual void stopMusic() = 0;
    // Volume of the music channel, 0 .. 1; it holds across tracks.
    virtual void setMusicVolume(float volume) = 0;
    // Whether the music channel is sounding (a track that does not loop ends by itself).
    virtual bool isMusicPlaying() = 0;

    virtual void playEffect(const EffectRequest& request) = 0;
    // Stopping an id that has ended or never existed does nothing.
    virtual void stopEffect(int id) = 0;
    virtual void stopAllEffects() = 0;
    // Whether effect `id` is still sounding.
    virtual bool isEffectPlaying(int id) = 0;
};

}  // namespace eng

// The engine's audio facade: one background-music channel and any number of effects.
// An engine service (Engine::audio); used from the main thread only.
//
// File names are resolved through a resolver (by default FileUtils' search paths). A name that does not resolve is recorded as a missing asset of kind
// "sound" and still reaches the backend with an empty path, so the request shows in the
// event log and nothing fails.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioBackend.h"

namespace eng {

class AudioEngine {
public:
    // Name -> full path of an existing file, or "" when there is none.
    using Resolver = std::function<std::string(const std::string& name)>;

    struct PlayingEffect {
        int id;
        std::string file;
        bool loop;
        float pitch, pan, gain;
    };

    static AudioEngine& shared();
    // Back to the state it starts in: the default backend (the old one is dropped), no
    // music, no effects, full volume. Engine::reset does this and more.
    static void reset();

    // Replaces the backend (stops nothing on the old one: it is simply dropped). The
    // backend to begin with, and after setBackend(nullptr), is a RecordingBackend that
    // writes its lines to the event log (EventLog::shared()).
    void setBackend(std::unique_ptr<AudioBackend> backend);
    AudioBackend& backend() { return *backend_; }
    void setResolver(Resolver resolver);

    // --- music channel ----------------------------------------------------------------
    void playBackgroundMusic(const std::string& file, bool loop = true);
    void stopBackgroundMusic();
    // The track last started ("" after stop); whether it is still sounding.
    const std::string& backgroundMusic() const { return music_; }
    bool isBackgroundMusicPlaying();
    // Clamped to 0 .. 1; it holds across tracks. Starts at 1.0.
    void setBackgroundMusicVolume(float volume);
    float getBackgroundMusicVolume() const { return musicVolume_; }

    // --- effects ----------------------------------------------------------------------
    // Plays `file` once or looping. pitch is a rate factor (> 0), pan -1 .. 1, gain 0 .. 1
    // (out-of-range values are clamped). Returns the effect's id (> 0).
    int playEffect(const std::string& file, bool loop = false, float pitch = 1.f, float pan = 0.f,
                   float gain = 1.f);
    void stopEffect(int id);
    void stopAllEffects();
    // Effects still sounding, oldest first.
    std::vector<PlayingEffect> playingEffects();

    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

private:
    friend class Engine;
    AudioEngine();
    std::string resolve(const std::string& file);
    void prune();

    std::unique_ptr<AudioBackend> backend_;
    Resolver resolver_;
    std::string music_;
    float musicVolume_ = 1.f;
    int nextId_ = 1;
    std::map<int, PlayingEffect> effects_;  // started and not known to have ended
};

}  // namespace eng

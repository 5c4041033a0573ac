// A backend that makes no sound and writes down what it was asked to play: the one used
// by tests and the headless runner. Each request becomes one event-log line:
//
//   sound play FILE loop=0|1     an effect started
//   sound stop FILE              one effect stopped
//   sound stop-all               every effect stopped
//   music play FILE              a track started on the music channel
//   music stop                   the music channel stopped
//   music volume V               the music volume set, V printed with one decimal
//                                ("%.1f": 1.0, 0.0, 0.5)
//
// FILE is the name the game asked for, missing or not, so a log does not depend on
// where the asset pack sits on disk.
//
// Sounds here have no length: an effect or track that does not loop counts as finished
// as soon as it has started; looping ones play until stopped.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/core/RecentLines.h"

namespace eng {

class RecordingBackend : public AudioBackend {
public:
    // Receives each event as its kind ("sound" or "music") and the rest of the line.
    using Sink = std::function<void(const std::string& kind, const std::string& text)>;

    explicit RecordingBackend(Sink sink = {}) : sink_(std::move(sink)) {}
    void setSink(Sink sink) { sink_ = std::move(sink); }

    // The last lines, "KIND TEXT", oldest first (a bounded tail, like the event log's).
    const std::vector<std::string>& lines() const { return lines_.lines(); }
    void clearLines() { lines_.clear(); }

    void playMusic(const std::string& name, const std::string& path, bool loop) override;
    void stopMusic() override;
    void setMusicVolume(float volume) override;
    bool isMusicPlaying() override { return musicLooping_; }
    void playEffect(const EffectRequest& request) override;
    void stopEffect(int id) override;
    void stopAllEffects() override;
    bool isEffectPlaying(int id) override { return looping_.count(id) != 0; }

private:
    void emit(const std::string& kind, const std::string& text);

    Sink sink_;
    RecentLines lines_{10000};
    bool musicLooping_ = false;
    std::map<int, std::string> looping_;  // looping effects still playing: id -> name
};

}  // namespace eng

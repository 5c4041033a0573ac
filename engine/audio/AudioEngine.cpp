/*
 * Turns the game's sound requests into backend calls, resolving file names and bringing numbers
 * into range on the way. music_ and effects_ remember what was asked for, but only the backend
 * knows when a sound ends by itself, so prune compares effects_ with it before an effect is added
 * or the list is handed out.
 */
#include "engine/audio/AudioEngine.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/FileUtils.h"
#include "engine/audio/RecordingBackend.h"
#include "engine/core/Engine.h"
#include "engine/core/EventLog.h"
#include "engine/core/Log.h"

namespace eng {
namespace {

// The pack's search paths; a miss is recorded by the caller as a missing sound.
std::string existingFile(const std::string& name) { return FileUtils::get().findFile(name); }

// The backend when none is chosen: sounds become lines of the run's event log.
std::unique_ptr<AudioBackend> defaultBackend() {
    return std::make_unique<RecordingBackend>(
        [](const std::string& kind, const std::string& text) { EventLog::shared().write(kind, text); });
}

// NaN becomes the lower bound: a NaN gain is silent and a NaN pan goes fully left, while a gain of
// 1.7 becomes 1.
float clampf(float v, float lo, float hi) {
    if (std::isnan(v)) return lo;
    return std::min(hi, std::max(lo, v));
}

}  // namespace

AudioEngine& AudioEngine::shared() { return Engine::get().audio(); }

void AudioEngine::reset() {
    // In place: whoever holds the facade keeps a valid one.
    AudioEngine& a = shared();
    a.backend_ = defaultBackend();  // the old backend (a device, a recording) goes here
    a.resolver_ = existingFile;
    a.music_.clear();
    a.musicVolume_ = 1.f;
    a.nextId_ = 1;
    a.effects_.clear();
}

AudioEngine::AudioEngine() : backend_(defaultBackend()), resolver_(existingFile) {}

void AudioEngine::setBackend(std::unique_ptr<AudioBackend> backend) {
    if (!backend) backend = defaultBackend();
    backend_ = std::move(backend);
    // The new backend started none of these sounds, so their records go with the old one.
    effects_.clear();
    music_.clear();
}

void AudioEngine::setResolver(Resolver resolver) {
    resolver_ = resolver ? std::move(resolver) : Resolver(existingFile);
}

// A missing sound is recorded, yet its empty path is still returned: the play calls pass it to the
// backend, and playEffect hands out an id as usual.
std::string AudioEngine::resolve(const std::string& file) {
    std::string path = resolver_(file);
    if (path.empty()) MissingAssets::record("sound", file);
    return path;
}

void AudioEngine::playBackgroundMusic(const std::string& file, bool loop) {
    std::string path = resolve(file);
    music_ = file;
    backend_->playMusic(file, path, loop);
}

void AudioEngine::stopBackgroundMusic() {
    music_.clear();
    backend_->stopMusic();
}

// A track that ends by itself leaves music_ set, so the name alone proves nothing and the backend
// has the last word.
bool AudioEngine::isBackgroundMusicPlaying() { return !music_.empty() && backend_->isMusicPlaying(); }

void AudioEngine::setBackgroundMusicVolume(float volume) {
    musicVolume_ = clampf(volume, 0.f, 1.f);
    backend_->setMusicVolume(musicVolume_);
}

int AudioEngine::playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) {
    prune();
    EffectRequest r;
    r.id = nextId_++;
    r.name = file;
    r.path = resolve(file);
    r.loop = loop;
    // Zero, negative, infinite and NaN pitches all fall back to normal speed.
    r.pitch = pitch > 0.f && std::isfinite(pitch) ? pitch : 1.f;
    r.pan = clampf(pan, -1.f, 1.f);
    r.gain = clampf(gain, 0.f, 1.f);
    effects_[r.id] = PlayingEffect{r.id, file, loop, r.pitch, r.pan, r.gain};
    backend_->playEffect(r);
    return r.id;
}

void AudioEngine::stopEffect(int id) {
    // An id that was pruned, already stopped or never given out erases nothing, and the backend is
    // not called.
    if (effects_.erase(id)) backend_->stopEffect(id);
}

void AudioEngine::stopAllEffects() {
    effects_.clear();
    backend_->stopAllEffects();
}

void AudioEngine::prune() {
    for (auto it = effects_.begin(); it != effects_.end();) {
        if (backend_->isEffectPlaying(it->first)) {
            ++it;
        } else {
            it = effects_.erase(it);
        }
    }
}

std::vector<AudioEngine::PlayingEffect> AudioEngine::playingEffects() {
    prune();
    std::vector<PlayingEffect> out;
    out.reserve(effects_.size());
    for (auto& [id, e] : effects_) out.push_back(e);
    return out;
}

}  // namespace eng

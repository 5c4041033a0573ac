/*
 * Turns audio requests into short text lines, which emit keeps in a bounded tail and passes to the
 * sink if one is set. Only looping playback leaves state behind, and the stop calls clear it.
 */
#include "engine/audio/RecordingBackend.h"

#include <cstdio>

namespace eng {

void RecordingBackend::emit(const std::string& kind, const std::string& text) {
    lines_.add(kind + " " + text);
    if (sink_) sink_(kind, text);
}

void RecordingBackend::playMusic(const std::string& name, const std::string& path, bool loop) {
    musicLooping_ = loop;
    emit("music", "play " + name);
}

void RecordingBackend::stopMusic() {
    musicLooping_ = false;
    emit("music", "stop");
}

void RecordingBackend::setMusicVolume(float volume) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "volume %.1f", static_cast<double>(volume));
    emit("music", buf);
}

void RecordingBackend::playEffect(const EffectRequest& r) {
    // One-shot effects are not stored, so stopEffect on their id writes nothing.
    if (r.loop) looping_[r.id] = r.name;
    emit("sound", "play " + r.name + (r.loop ? " loop=1" : " loop=0"));
}

void RecordingBackend::stopEffect(int id) {
    auto it = looping_.find(id);
    if (it == looping_.end()) return;
    // Copied first, because erase destroys the string.
    std::string name = it->second;
    looping_.erase(it);
    emit("sound", "stop " + name);
}

void RecordingBackend::stopAllEffects() {
    looping_.clear();
    emit("sound", "stop-all");
}

}  // namespace eng

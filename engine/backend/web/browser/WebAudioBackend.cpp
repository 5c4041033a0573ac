/*
 * Passes each sound request first to a recording backend, whose lines go to the shared event log,
 * and then to the page's JavaScript audio object. The page holds the playing state, so the two
 * queries ask it directly and log nothing. The constructor and destructor call the page as well,
 * so Module.page.audio must exist for the backend's whole life.
 */
#include "engine/backend/web/browser/WebAudioBackend.h"

#include <emscripten.h>

#include "engine/backend/headless/EventLog.h"

// UTF8ToString copies the text during the call, so the C++ string need not outlive it.
EM_JS(void, js_audio_music, (const char* path, int loop), { Module.page.audio.playMusic(UTF8ToString(path), !!loop); });
EM_JS(void, js_audio_stop_music, (), { Module.page.audio.stopMusic(); });
EM_JS(void, js_audio_music_volume, (double v), { Module.page.audio.setMusicVolume(v); });
EM_JS(int, js_audio_music_playing, (), { return Module.page.audio.isMusicPlaying() ? 1 : 0; });
EM_JS(void, js_audio_effect, (int id, const char* path, int loop, double rate, double pan, double gain),
      { Module.page.audio.playEffect(id, UTF8ToString(path), !!loop, rate, pan, gain); });
EM_JS(void, js_audio_stop, (int id), { Module.page.audio.stopEffect(id); });
EM_JS(void, js_audio_stop_all, (), { Module.page.audio.stopAllEffects(); });
EM_JS(int, js_audio_playing, (int id), { return Module.page.audio.isEffectPlaying(id) ? 1 : 0; });

namespace eng {

WebAudioBackend::WebAudioBackend(float musicVolume)
    : log_([](const std::string& kind, const std::string& text) { EventLog::shared().write(kind, text); }) {
    // Bypasses log_, unlike setMusicVolume(), so construction records no volume request.
    js_audio_music_volume(musicVolume);
}

WebAudioBackend::~WebAudioBackend() {
    js_audio_stop_all();
    js_audio_stop_music();
}

void WebAudioBackend::playMusic(const std::string& name, const std::string& path, bool loop) {
    log_.playMusic(name, path, loop);
    if (path.empty()) js_audio_stop_music();  // missing: silence, as a real channel would
    else js_audio_music(path.c_str(), loop ? 1 : 0);
}

void WebAudioBackend::stopMusic() {
    log_.stopMusic();
    js_audio_stop_music();
}

void WebAudioBackend::setMusicVolume(float volume) {
    log_.setMusicVolume(volume);
    js_audio_music_volume(volume);
}

bool WebAudioBackend::isMusicPlaying() { return js_audio_music_playing() != 0; }

void WebAudioBackend::playEffect(const EffectRequest& r) {
    log_.playEffect(r);
    // An effect without a path is still logged, but nothing starts on the page under its id.
    if (!r.path.empty()) js_audio_effect(r.id, r.path.c_str(), r.loop ? 1 : 0, r.pitch, r.pan, r.gain);
}

void WebAudioBackend::stopEffect(int id) {
    log_.stopEffect(id);
    js_audio_stop(id);
}

void WebAudioBackend::stopAllEffects() {
    log_.stopAllEffects();
    js_audio_stop_all();
}

bool WebAudioBackend::isEffectPlaying(int id) { return js_audio_playing(id) != 0; }

}  // namespace eng

// Sound in a browser page: an AudioBackend on WebAudio.
//
// The browser decodes the pack's files itself (MP3 included), on first use, and keeps
// the decoded sounds (least recently used go first past 64 MB). One gain node carries
// the music channel and its volume; each effect is a buffer source with its own rate,
// pan and gain.
//
// Browsers start a page's audio context suspended until the person touches the page;
// the page resumes it on the first touch or key (page.js). Until then a one-shot effect
// is skipped (playing it later would be out of place), while music and looping effects
// start as soon as sound is allowed. Sound pauses while the page is hidden.
//
// Every request also becomes the event-log line the recording backend writes (same
// words, same order), so a page's log reads like the headless runner's.
#pragma once

#include "engine/audio/AudioBackend.h"
#include "engine/audio/RecordingBackend.h"

namespace eng {

class WebAudioBackend : public AudioBackend {
public:
    // `musicVolume`: the facade's volume, which the new channel takes over unannounced.
    explicit WebAudioBackend(float musicVolume = 1.f);
    ~WebAudioBackend() override;

    void playMusic(const std::string& name, const std::string& path, bool loop) override;
    void stopMusic() override;
    void setMusicVolume(float volume) override;
    bool isMusicPlaying() override;

    void playEffect(const EffectRequest& request) override;
    void stopEffect(int id) override;
    void stopAllEffects() override;
    bool isEffectPlaying(int id) override;

private:
    RecordingBackend log_;
};

}  // namespace eng

/*
 * Plays one music track and overlapping effects through SDL_mixer's single global device, which
 * open claims and the destructor gives back. An effect request becomes a cached chunk and then a
 * channel, and channelOwner_ records the id last started on each channel, so that stopping and
 * querying by id can find it. Volumes combine the caller's value with the mix levels given to
 * open. The paused flag is applied again to sounds started while it is set.
 */
#include "engine/backend/sdl/MixerBackend.h"

#include <SDL.h>
#include <dlfcn.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"

namespace eng {
namespace {

// SDL_mixer has one global device; two backends at once would close it under each other.
bool g_open = false;

// ALSA's library prints its own errors on the terminal (eight lines where there is no
// sound card) before SDL tries the next driver; the outcome is logged below instead.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

// Has to run before SDL initialises audio, so that the handler is in place when the drivers are
// tried. The handle is never closed, which keeps the library and its handler loaded.
void silenceAlsa() {
    static bool done = false;
    if (done) return;
    done = true;
    void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);  // SDL opens the same one
    if (!lib) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    if (auto set = reinterpret_cast<int (*)(Handler)>(dlsym(lib, "snd_lib_error_set_handler"))) set(quietAlsa);
}

// Maps 0..1 to SDL_mixer's 0..128, so the default music levels 0.5 * 0.5 = 0.25 give 32. NaN and
// infinity become silence; clamp would let a NaN through to lround.
int toMixVolume(float v) {
    if (!std::isfinite(v)) return 0;
    return int(std::lround(std::clamp(v, 0.f, 1.f) * MIX_MAX_VOLUME));
}

}  // namespace

std::unique_ptr<MixerBackend> MixerBackend::open(Levels levels) {
    if (g_open) {
        Log::line("audio: the mixer is already open");
        return nullptr;
    }
    silenceAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::write("audio: no audio subsystem (%s)", SDL_GetError());
        return nullptr;
    }
    // Formats come as plugins; a missing one shows as a decode failure later.
    Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        // g_open is still false here, so undoing the steps above lets the caller try again later.
        Log::write("audio: cannot open the audio device (%s)", Mix_GetError());
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    g_open = true;
    std::unique_ptr<MixerBackend> b(new MixerBackend());
    auto level = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.f, 1.f) : 1.f; };
    b->levels_ = {level(levels.master), level(levels.music), level(levels.effects)};
    b->channelOwner_.assign(size_t(Mix_AllocateChannels(kInitialChannels)), 0);
    Mix_VolumeMusic(toMixVolume(b->levels_.master * b->levels_.music));
    Log::write("audio: mixer open on driver %s", b->driverName().c_str());
    return b;
}

// Sounds are halted before their data is freed, and the data goes before the device closes. g_open
// is cleared last, so a new backend can open only once this one has let go.
MixerBackend::~MixerBackend() {
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    if (music_) Mix_FreeMusic(music_);
    for (auto& [path, c] : cache_) Mix_FreeChunk(c.chunk);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    g_open = false;
}

std::string MixerBackend::driverName() const {
    const char* d = SDL_GetCurrentAudioDriver();
    return d ? d : "";
}

void MixerBackend::fail(const std::string& what, const std::string& path) {
    Log::write("audio: cannot %s %s (%s)", what.c_str(), path.c_str(), Mix_GetError());
    failures_.push_back(path);
}

// --- music ---------------------------------------------------------------------------------

void MixerBackend::playMusic(const std::string& name, const std::string& path, bool loop) {
    stopMusic();
    if (path.empty()) return;  // missing: the facade has recorded it
    music_ = Mix_LoadMUS(path.c_str());
    if (!music_) {
        fail("decode music", path);
        return;
    }
    Mix_VolumeMusic(toMixVolume(musicVolume_ * levels_.music * levels_.master));
    // Mix_PlayMusic counts plays, so 1 means once; Mix_PlayChannel in playEffect counts repeats
    // and takes 0 for the same.
    if (Mix_PlayMusic(music_, loop ? -1 : 1) != 0) fail("play music", path);
    else if (paused_) Mix_PauseMusic();
}

void MixerBackend::stopMusic() {
    if (!music_) return;
    Mix_HaltMusic();
    Mix_FreeMusic(music_);
    music_ = nullptr;
}

void MixerBackend::setMusicVolume(float volume) {
    musicVolume_ = std::isfinite(volume) ? std::clamp(volume, 0.f, 1.f) : 0.f;
    Mix_VolumeMusic(toMixVolume(musicVolume_ * levels_.music * levels_.master));
}

void MixerBackend::pauseAll() {
    if (paused_) return;
    paused_ = true;
    Mix_Pause(-1);
    Mix_PauseMusic();
}

void MixerBackend::resumeAll() {
    if (!paused_) return;
    paused_ = false;
    Mix_Resume(-1);
    Mix_ResumeMusic();
}

bool MixerBackend::isMusicPlaying() { return music_ && Mix_PlayingMusic(); }

// --- effects -------------------------------------------------------------------------------

bool MixerBackend::chunkInUse(Mix_Chunk* chunk) const {
    // A paused channel still counts as playing, so chunks held by pauseAll are not evicted. The
    // Mix_Playing test is needed because a finished channel can still name its last chunk.
    for (size_t ch = 0; ch < channelOwner_.size(); ++ch)
        if (Mix_Playing(int(ch)) && Mix_GetChunk(int(ch)) == chunk) return true;
    return false;
}

// Makes room for one more entry: at 96 cached chunks the idle one with the smallest lastUse goes,
// leaving 95.
void MixerBackend::evictIdle() {
    while (cache_.size() >= kCacheLimit) {
        auto victim = cache_.end();
        for (auto it = cache_.begin(); it != cache_.end(); ++it) {
            if (chunkInUse(it->second.chunk)) continue;
            if (victim == cache_.end() || it->second.lastUse < victim->second.lastUse) victim = it;
        }
        if (victim == cache_.end()) return;  // everything is sounding; grow past the limit
        Mix_FreeChunk(victim->second.chunk);
        cache_.erase(victim);
    }
}

Mix_Chunk* MixerBackend::chunkFor(const std::string& path) {
    auto it = cache_.find(path);
    if (it != cache_.end()) {
        it->second.lastUse = ++useClock_;
        return it->second.chunk;
    }
    Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());  // any format the mixer decodes
    if (!chunk) {
        fail("decode", path);
        return nullptr;
    }
    // Runs after the decode, so a broken file evicts nothing, and before the insert, so the new
    // chunk, not yet on a channel, cannot be picked as the victim.
    evictIdle();
    cache_[path] = Cached{chunk, ++useClock_};
    return chunk;
}

bool MixerBackend::preload(const std::string& path) { return !path.empty() && chunkFor(path); }

void MixerBackend::playEffect(const EffectRequest& r) {
    if (r.path.empty()) return;
    Mix_Chunk* chunk = chunkFor(r.path);
    if (!chunk) return;
    int ch = Mix_PlayChannel(-1, chunk, r.loop ? -1 : 0);
    if (ch < 0 && int(channelOwner_.size()) < kMaxChannels) {
        // With no channel free the pool doubles, 16 to 32 and so on up to 256, and the start is
        // tried once more.
        int n = std::min(kMaxChannels, std::max(1, int(channelOwner_.size()) * 2));
        channelOwner_.resize(size_t(Mix_AllocateChannels(n)), 0);
        ch = Mix_PlayChannel(-1, chunk, r.loop ? -1 : 0);
    }
    if (ch < 0) {
        fail("play", r.path);
        return;
    }
    if (size_t(ch) >= channelOwner_.size()) channelOwner_.resize(size_t(ch) + 1, 0);
    channelOwner_[size_t(ch)] = r.id;
    Mix_Volume(ch, toMixVolume((std::isfinite(r.gain) ? std::clamp(r.gain, 0.f, 1.f) : 0.f) * levels_.effects * levels_.master));
    if (paused_) Mix_Pause(ch);
    // Panning persists on a channel, so each start sets it; 255/255 removes the effect.
    float pan = std::isfinite(r.pan) ? std::clamp(r.pan, -1.f, 1.f) : 0.f;
    if (pan == 0.f) {
        Mix_SetPanning(ch, 255, 255);
    } else {
        // Pan 0.5 gives left 254 * 0.5 = 127 and right 254. The top is 254 so that a balance never
        // becomes the 255/255 pair that removes the effect.
        auto left = Uint8(std::lround(254.f * std::min(1.f, 1.f - pan)));
        auto right = Uint8(std::lround(254.f * std::min(1.f, 1.f + pan)));
        Mix_SetPanning(ch, left, right);
    }
}

// Ids of 0 or less are turned away because 0 marks a channel without an owner and would match
// those.
void MixerBackend::stopEffect(int id) {
    if (id <= 0) return;
    for (size_t ch = 0; ch < channelOwner_.size(); ++ch) {
        if (channelOwner_[ch] != id) continue;
        Mix_HaltChannel(int(ch));
        channelOwner_[ch] = 0;
    }
}

void MixerBackend::stopAllEffects() {
    Mix_HaltChannel(-1);
    std::fill(channelOwner_.begin(), channelOwner_.end(), 0);
}

bool MixerBackend::isEffectPlaying(int id) {
    if (id <= 0) return false;
    // A finished effect leaves its id in channelOwner_, so the mixer is asked whether the channel
    // still sounds.
    for (size_t ch = 0; ch < channelOwner_.size(); ++ch)
        if (channelOwner_[ch] == id) return Mix_Playing(int(ch)) != 0;
    return false;
}

}  // namespace eng

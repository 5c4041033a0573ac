#include "engine/backend/sdl/SdlFrontend.h"

#include <SDL.h>
#include <SDL_syswm.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/audio/AudioEngine.h"
#include "engine/backend/sdl/MixerBackend.h"
#include "engine/core/AppIdentity.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/director/Application.h"
#include "engine/director/Director.h"
#include "engine/input/EventDispatcher.h"
#include "engine/render/DrawList.h"

namespace eng {
namespace {

constexpr double kDefaultInterval = 1.0 / 30.0;

// The frame interval the game asked for, within sane bounds.
double frameInterval() {
    double i = Director::get().getAnimationInterval();
    return i > 0.001 && i <= 1.0 ? i : kDefaultInterval;
}

constexpr double kDefaultRate = 60.0;  // display frames a second when the display does not say

// The OpenGL renderer string behind a GL render driver ("" for other drivers): SDL's GL
// renderers leave their context current on this thread.
std::string glRendererString(const SDL_RendererInfo& info) {
    std::string name = info.name ? info.name : "";
    if (name.rfind("opengl", 0) != 0 || !SDL_GL_GetCurrentContext()) return "";
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* s = getString ? getString(0x1F01 /* GL_RENDERER */) : nullptr;
    return s ? reinterpret_cast<const char*>(s) : "";
}

// Mesa's CPU rasterisers (and the generic names other stacks give theirs): OpenGL there
// costs a dozen threads and several ms a frame to scale one texture.
bool isSoftwareRasteriser(std::string glRenderer) {
    for (char& c : glRenderer) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const char* word : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "software renderer"})
        if (glRenderer.find(word) != std::string::npos) return true;
    return false;
}

// The first word of a renderer string: "llvmpipe (LLVM 15.0.6, 256 bits)" -> "llvmpipe".
std::string shortName(const std::string& glRenderer) {
    size_t end = glRenderer.find_first_of(" (");
    return glRenderer.substr(0, end);
}

}  // namespace

SdlFrontend::SdlFrontend() : SdlFrontend(Options{}) {}
SdlFrontend::SdlFrontend(Options options) : options_(std::move(options)) {}

SdlFrontend::~SdlFrontend() { close(); }

bool SdlFrontend::open() {
    if (window_) return true;
    // Without auto-capture a press that leaves the window reports the leave, which
    // cancels the touch as a finger sliding off a phone's screen would.
    SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
    // Real touch screens already arrive as mouse events; one finger is enough.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (!options_.renderDriver.empty()) SDL_SetHint(SDL_HINT_RENDER_DRIVER, options_.renderDriver.c_str());
    // With only an X display named, X it is: SDL would otherwise go on to other drivers
    // and end up on an invisible one.
    const char* askedDriver = std::getenv("SDL_VIDEODRIVER");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* x = std::getenv("DISPLAY");
    if (!(askedDriver && *askedDriver) && !(wayland && *wayland) && x && *x) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    openError_.clear();
    auto fail = [this](const std::string& why) {
        openError_ = why;
        Log::line("window: " + why);
        return false;
    };
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::string where = x && *x && !(wayland && *wayland) ? "DISPLAY=" + std::string(x) + " cannot be reached: " : "";
        return fail("no display (" + where + SDL_GetError() + ")");
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    std::string driverName = driver ? driver : "";
    if (driverName == "offscreen" || driverName == "dummy") {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        if (askedDriver && *askedDriver) return fail("no display (SDL_VIDEODRIVER=" + std::string(askedDriver) + " shows nothing)");
        std::string where = x && *x ? "DISPLAY=" + std::string(x) : "the Wayland display";
        return fail("no display (" + where + " cannot be reached; SDL fell back to its " + driverName +
                    " driver, which shows nothing)");
    }
    const std::string& title = options_.title.empty() ? AppIdentity::title() : options_.title;
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               std::max(1, options_.width), std::max(1, options_.height), flags);
    if (!window_) {
        std::string why = std::string("cannot create the window (") + SDL_GetError() + ")";
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return fail(why);
    }
    // The loop's rate: asked for, else the display's refresh (a rate it does not report
    // or an odd one is taken as 60).
    rate_ = kDefaultRate;
    SDL_DisplayMode mode{};
    int display = SDL_GetWindowDisplayIndex(window_);
    bool known = display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate >= 24 &&
                 mode.refresh_rate <= 360;
    if (options_.fps > 0) rate_ = std::clamp(options_.fps, 1.0, 1000.0);
    else if (known) rate_ = mode.refresh_rate;
    // Waiting for the vertical blank suits only a loop at the display's own rate.
    wantVsync_ = known && std::abs(rate_ - mode.refresh_rate) < 1.0;
    if (!createRenderer()) {
        std::string why = std::string("no renderer (") + SDL_GetError() + ")";
        close();
        return fail(why);
    }
    renderer_ = std::make_unique<Renderer>(options_.width, options_.height);
    quitting_ = false;
    background_ = focusLost_ = minimised_ = false;
    pressed_ = false;
    updateFrameSize();
    Director::get().setHasView(true);

    if (options_.sound) {
        if (auto mixer = MixerBackend::open()) {
            float volume = AudioEngine::shared().getBackgroundMusicVolume();
            AudioEngine::shared().setBackend(std::move(mixer));
            AudioEngine::shared().setBackgroundMusicVolume(volume);
            ownsAudio_ = true;
        }
    }
    DesktopOpener::install(&opener_);
    due_ = 0;
    Log::write("window: open %dx%d on %s: %s", options_.width, options_.height, driverName.c_str(),
               describeOutput().c_str());
    return true;
}

bool SdlFrontend::createRenderer() {
    const Uint32 vsync = wantVsync_ ? SDL_RENDERER_PRESENTVSYNC : 0;
    // SDL's software path without its renderer: the window's framebuffer (shared memory
    // with the X server), written box by box, so a frame costs what changed in it and not
    // a clear, a whole-window blit and a whole-window put. With acceleration off the
    // framebuffer is plain memory and not an OpenGL texture again.
    // A video driver without a framebuffer of its own (Wayland's, in this SDL) gets SDL's
    // software renderer on whatever SDL makes of it.
    auto software = [&] {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        surface_ = SDL_GetWindowSurface(window_);
        if (surface_) return;
        Log::write("window: no plain framebuffer (%s); SDL's software renderer instead", SDL_GetError());
        SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
        sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    };
    const char* envDriver = std::getenv("SDL_RENDER_DRIVER");
    std::string asked = !options_.renderDriver.empty() ? options_.renderDriver : envDriver ? envDriver : "";
    if (!asked.empty()) {
        // SDL takes a name it does not know as no name at all, and would end on the very
        // driver the choice below avoids.
        std::string names;
        bool known = false;
        for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
            SDL_RendererInfo info{};
            if (SDL_GetRenderDriverInfo(i, &info) != 0 || !info.name) continue;
            names += (names.empty() ? "" : ", ") + std::string(info.name);
            known = known || asked == info.name;
        }
        if (asked == "software") {
            software();
        } else if (!known) {
            Log::write("window: no render driver '%s' (there are: %s); choosing one", asked.c_str(), names.c_str());
        } else {
            SDL_SetHint(SDL_HINT_RENDER_DRIVER, asked.c_str());
            sdlRenderer_ = SDL_CreateRenderer(window_, -1, vsync);
            SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
            if (!sdlRenderer_)
                Log::write("window: cannot open the render driver '%s' (%s); choosing one", asked.c_str(),
                           SDL_GetError());
        }
        driverReason_ = "asked for";
    }
    if (!sdlRenderer_ && !surface_) {
        // Should the probe meet llvmpipe, it need not start its dozen rasteriser threads
        // (they would idle for the rest of the session).
        const bool ownThreads = std::getenv("LP_NUM_THREADS") == nullptr;
        if (ownThreads) setenv("LP_NUM_THREADS", "0", 1);
        sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | vsync);
        if (ownThreads) unsetenv("LP_NUM_THREADS");
        driverReason_ = "accelerated";
        if (sdlRenderer_) {
            SDL_RendererInfo info{};
            SDL_GetRendererInfo(sdlRenderer_, &info);
            std::string gl = glRendererString(info);
            if (isSoftwareRasteriser(gl)) {
                SDL_DestroyRenderer(sdlRenderer_);
                sdlRenderer_ = nullptr;
                driverReason_ = shortName(gl) + " is a software rasteriser";
            } else if (!gl.empty()) {
                driverReason_ = gl;
            }
        } else {
            driverReason_ = "no accelerated one";
        }
        if (!sdlRenderer_) software();
        // Last, whatever SDL has: a software rasteriser is better than no window.
        if (!sdlRenderer_ && !surface_) sdlRenderer_ = SDL_CreateRenderer(window_, -1, 0);
    }
    if (surface_) {
        driverName_ = "software";
        vsync_ = false;  // X's shared memory put has no vertical blank: the timer alone
        return true;
    }
    if (!sdlRenderer_) return false;
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(sdlRenderer_, &info);
    driverName_ = info.name ? info.name : "?";
    vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    return true;
}

std::string SdlFrontend::describeOutput() const {
    char rate[32];
    std::snprintf(rate, sizeof rate, "%g", rate_);
    return driverName_ + " renderer (" + driverReason_ + "), " + rate + " frames a second by timer" +
           (vsync_ ? ", presents on the vertical blank" : "");
}

void SdlFrontend::close() {
    if (ownsAudio_) {
        AudioEngine::shared().setBackend(nullptr);  // closes the mixer while SDL is up
        ownsAudio_ = false;
    }
    DesktopOpener::uninstall();
    if (texture_) SDL_DestroyTexture(texture_);
    if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
    if (window_) {
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
    texture_ = nullptr;
    sdlRenderer_ = nullptr;
    surface_ = nullptr;  // the window's own
    window_ = nullptr;
    texW_ = texH_ = 0;
    driverName_.clear();
    driverReason_.clear();
    vsync_ = false;
}

Size SdlFrontend::outputSize() const {
    int w = 0, h = 0;
    if (sdlRenderer_) SDL_GetRendererOutputSize(sdlRenderer_, &w, &h);
    else if (surface_) SDL_GetWindowSizeInPixels(window_, &w, &h);
    return Size(float(w), float(h));
}

Rect SdlFrontend::letterbox(Size output, Size design) {
    if (output.width < 1 || output.height < 1 || design.width <= 0 || design.height <= 0) return {};
    float scale = std::min(output.width / design.width, output.height / design.height);
    float w = std::clamp(std::round(design.width * scale), 1.f, output.width);
    float h = std::clamp(std::round(design.height * scale), 1.f, output.height);
    return {std::floor((output.width - w) / 2), std::floor((output.height - h) / 2), w, h};
}

bool SdlFrontend::isFullscreen() const {
    return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

void SdlFrontend::setFullscreen(bool on) {
    if (!window_ || on == isFullscreen()) return;
    if (pressed_) touchCancelled();
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        Log::write("window: cannot %s fullscreen (%s)", on ? "go" : "leave", SDL_GetError());
    else
        Log::line(on ? "window: fullscreen" : "window: windowed");
    updateFrameSize();
}

unsigned long SdlFrontend::x11Window() const {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window_ && SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11)
        return static_cast<unsigned long>(info.info.x11.window);
#endif
    return 0;
}

void SdlFrontend::updateFrameSize() {
    Rect v = letterbox(outputSize(), Director::get().getDesignResolution());
    if (v.size.width < 1 || v.size.height < 1) return;  // minimised to nothing: keep the last size
    viewport_ = v;
    Director::get().setFrameSize(v.size);
    renderer_->resize(int(v.size.width), int(v.size.height));
}

// --- the loop ------------------------------------------------------------------------------

void SdlFrontend::pumpEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) handleEvent(e);
}

bool SdlFrontend::stepGame() {
    Director& d = Director::get();
    d.mainLoop(float(frameInterval()));
    opener_.reap();
    if (d.isEnding()) {
        quitting_ = true;
        return false;
    }
    return true;
}

bool SdlFrontend::step() {
    if (!window_) return false;
    pumpEvents();
    if (quitting_ || !stepGame()) return false;
    if (!background_) present();
    return true;
}

bool SdlFrontend::runFrames(uint64_t frames) {
    if (!window_ || quitting_) return false;
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate_));
    // The timer keeps the pace even with the vertical blank: half the display frames put
    // nothing up and so wait for no blank, and a driver may say it waits and not. A
    // present that waits only lands on the blank within the frame's time.
    auto next = Clock::now();
    for (uint64_t n = 0; frames == 0 || n < frames; ++n) {
        pumpEvents();
        if (quitting_) return false;
        // The game's steps fall due on the display frames, a step per interval: at 60
        // frames a second and 1/30 s every other frame.
        const double interval = frameInterval();
        due_ += 1.0 / rate_;
        bool stepped = false;
        const int maxSteps = int(std::min(120.0, std::ceil(1.0 / (rate_ * interval)))) + 1;
        for (int steps = 0; due_ + 1e-9 >= interval && steps < maxSteps; ++steps) {
            due_ -= interval;
            if (!stepGame()) return false;
            stepped = true;
        }
        due_ = std::min(due_, interval);  // a machine far behind skips ahead
        ++displayFrames_;
        if (!background_ && (stepped || stale_)) present();
        // Absolute deadlines: a late frame does not push the later ones back. One that
        // fell far behind (a stall) starts afresh instead of racing to catch up.
        next += period;
        auto now = Clock::now();
        if (next < now - std::chrono::milliseconds(250)) next = now;
        if (next > now) std::this_thread::sleep_until(next);
    }
    return true;
}

int SdlFrontend::run(Application& app) {
    if (!open()) return 1;
    // Hooks given to this run only: they must not outlive `app`.
    bool ownBackground = !onEnterBackground, ownForeground = !onEnterForeground;
    if (ownBackground) onEnterBackground = [&app] { app.onEnterBackground(); };
    if (ownForeground) onEnterForeground = [&app] { app.onEnterForeground(); };
    struct Unhook {
        SdlFrontend* f;
        bool bg, fg;
        ~Unhook() {
            if (bg) f->onEnterBackground = nullptr;
            if (fg) f->onEnterForeground = nullptr;
        }
    } unhook{this, ownBackground, ownForeground};
    bool launched = app.onLaunched();
    // What the launch handed to the release pool goes now, as after every frame: a
    // window closed before the first frame must not strand it there.
    AutoreleasePool::instance().drain();
    if (!launched) {
        Log::line("window: the game did not launch");
        return 1;
    }
    // The first frame steps the game at once.
    due_ = frameInterval();
    runFrames(0);
    Director& d = Director::get();
    return d.isEnding() ? d.getExitStatus() : 0;
}

void SdlFrontend::present() {
    if (!(letterbox(outputSize(), Director::get().getDesignResolution()) == viewport_)) updateFrameSize();
    renderer_->renderRunningScene();
    if (surface_) {
        presentToFramebuffer();
        return;
    }
    int w = renderer_->width(), h = renderer_->height();
    if (!texture_ || texW_ != w || texH_ != h) {
        if (texture_) SDL_DestroyTexture(texture_);
        // Bytes R, G, B, A in memory, as the software renderer writes them.
        texture_ = SDL_CreateTexture(sdlRenderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, w, h);
        if (!texture_) {
            Log::write("window: cannot create a %dx%d texture (%s)", w, h, SDL_GetError());
            texW_ = texH_ = 0;
            return;
        }
        SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
        texW_ = w;
        texH_ = h;
        stale_ = true;
    }
    // A frame in which nothing changed costs no upload and no present: the window keeps
    // showing it. Otherwise only the boxes the renderer repainted go up, unless the window
    // lost what it showed (a new texture, a resize, an expose).
    if (!stale_ && !renderer_->frameChanged()) return;
    if (stale_) {
        void* dst = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(texture_, nullptr, &dst, &pitch) == 0) {
            const uint8_t* src = renderer_->pixels();
            for (int y = 0; y < h; ++y)
                std::copy_n(src + size_t(y) * w * 4, size_t(w) * 4, static_cast<uint8_t*>(dst) + size_t(y) * pitch);
            SDL_UnlockTexture(texture_);
        }
        stale_ = false;
    } else {
        for (const PixelBox& b : renderer_->changedBoxes()) {
            if (b.empty()) continue;
            SDL_Rect r{b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0};
            SDL_UpdateTexture(texture_, &r, renderer_->pixelAt(b.x0, b.y0), w * 4);
        }
    }
    SDL_SetRenderDrawColor(sdlRenderer_, 0, 0, 0, 255);
    SDL_RenderClear(sdlRenderer_);  // the bars
    SDL_Rect picture{int(viewport_.origin.x), int(viewport_.origin.y), w, h};
    SDL_RenderCopy(sdlRenderer_, texture_, nullptr, &picture);
    SDL_RenderPresent(sdlRenderer_);
    ++presented_;
}

namespace {

// Rows of the renderer's bytes (R, G, B, A) into a framebuffer of `format`: the two
// layouts X servers use are written directly, anything else through SDL.
void copyPixels(const uint8_t* src, int srcPitch, uint8_t* dst, int dstPitch, int w, int h, Uint32 format) {
#if SDL_BYTEORDER == SDL_LIL_ENDIAN
    const Uint32 rgbx = SDL_PIXELFORMAT_XBGR8888, bgrx = SDL_PIXELFORMAT_XRGB8888;  // as bytes in memory
#else
    const Uint32 rgbx = SDL_PIXELFORMAT_RGBX8888, bgrx = SDL_PIXELFORMAT_BGRX8888;
#endif
    const bool sameBytes = format == SDL_PIXELFORMAT_RGBA32 || format == rgbx;
    const bool swapRB = format == SDL_PIXELFORMAT_BGRA32 || format == bgrx;
    if (!sameBytes && !swapRB) {
        SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_RGBA32, src, srcPitch, format, dst, dstPitch);
        return;
    }
    for (int y = 0; y < h; ++y) {
        const uint8_t* s = src + size_t(y) * srcPitch;
        uint8_t* d = dst + size_t(y) * dstPitch;
        if (sameBytes) {
            std::copy_n(s, size_t(w) * 4, d);
            continue;
        }
        // Whole pixels as words: red and blue change places, green and alpha stay.
        int x = 0;
#ifdef __SSE2__
        const __m128i ga = _mm_set1_epi32(int(0xFF00FF00u)), lo = _mm_set1_epi32(0xFF);
        for (; x + 4 <= w; x += 4) {
            __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + size_t(x) * 4));
            __m128i r = _mm_and_si128(p, lo), b = _mm_and_si128(_mm_srli_epi32(p, 16), lo);
            p = _mm_or_si128(_mm_and_si128(p, ga), _mm_or_si128(b, _mm_slli_epi32(r, 16)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + size_t(x) * 4), p);
        }
#endif
        for (; x < w; ++x) {
            uint32_t p;
            std::memcpy(&p, s + size_t(x) * 4, 4);
            p = (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
            std::memcpy(d + size_t(x) * 4, &p, 4);
        }
    }
}

}  // namespace

void SdlFrontend::presentToFramebuffer() {
    // A resize (or a lost framebuffer) gives the window a new one; SDL hands back the same
    // while it is valid.
    SDL_Surface* fb = SDL_GetWindowSurface(window_);
    if (!fb) {
        Log::write("window: no framebuffer (%s)", SDL_GetError());
        return;
    }
    if (fb != surface_) stale_ = true;
    surface_ = fb;
    if (!stale_ && !renderer_->frameChanged()) return;
    const int w = renderer_->width(), h = renderer_->height();
    const int vx = int(viewport_.origin.x), vy = int(viewport_.origin.y);
    if (vx < 0 || vy < 0 || vx + w > fb->w || vy + h > fb->h) return;  // the resize's event is still to come
    if (SDL_MUSTLOCK(fb) && SDL_LockSurface(fb) != 0) return;
    auto* base = static_cast<uint8_t*>(fb->pixels);
    const Uint32 format = fb->format->format;
    const int bpp = fb->format->BytesPerPixel;
    auto copy = [&](int x0, int y0, int x1, int y1) {
        copyPixels(renderer_->pixelAt(x0, y0), w * 4, base + size_t(vy + y0) * fb->pitch + size_t(vx + x0) * bpp,
                   fb->pitch, x1 - x0, y1 - y0, format);
    };
    rects_.clear();
    if (stale_) {
        SDL_FillRect(fb, nullptr, SDL_MapRGB(fb->format, 0, 0, 0));  // the bars
        copy(0, 0, w, h);
    } else {
        for (const PixelBox& b : renderer_->changedBoxes()) {
            if (b.empty()) continue;
            copy(b.x0, b.y0, b.x1, b.y1);
            rects_.push_back(SDL_Rect{vx + b.x0, vy + b.y0, b.x1 - b.x0, b.y1 - b.y0});
        }
    }
    if (SDL_MUSTLOCK(fb)) SDL_UnlockSurface(fb);
    int status = stale_ ? SDL_UpdateWindowSurface(window_)
                        : SDL_UpdateWindowSurfaceRects(window_, rects_.data(), int(rects_.size()));
    if (status != 0) {
        Log::write("window: cannot put the frame up (%s)", SDL_GetError());
        return;
    }
    stale_ = false;
    ++presented_;
}

// --- events --------------------------------------------------------------------------------

void SdlFrontend::handleEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            quitting_ = true;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.windowID == SDL_GetWindowID(window_)) handleWindowEvent(e);
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            stale_ = true;  // the texture's contents are gone
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT) touchBegan(e.button.x, e.button.y);
            break;
        case SDL_MOUSEMOTION:
            if (pressed_) touchMoved(e.motion.x, e.motion.y);
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT && pressed_) touchEnded(e.button.x, e.button.y);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            if (e.key.repeat) break;
            SDL_Keycode sym = e.key.keysym.sym;
            bool toggle = sym == SDLK_F11 || ((sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && (e.key.keysym.mod & KMOD_ALT));
            if (toggle) {  // the window's own key: the game never sees it
                if (e.type == SDL_KEYDOWN) setFullscreen(!isFullscreen());
                break;
            }
            KeyCode code = KeyCode::NONE;
            switch (e.key.keysym.sym) {
                case SDLK_ESCAPE:
                case SDLK_BACKSPACE:
                case SDLK_AC_BACK: code = KeyCode::BACK; break;
                case SDLK_RETURN: code = KeyCode::ENTER; break;
                case SDLK_SPACE: code = KeyCode::SPACE; break;
                case SDLK_TAB: code = KeyCode::TAB; break;
                case SDLK_MENU: code = KeyCode::MENU; break;
                case SDLK_LEFT: code = KeyCode::LEFT_ARROW; break;
                case SDLK_RIGHT: code = KeyCode::RIGHT_ARROW; break;
                case SDLK_UP: code = KeyCode::UP_ARROW; break;
                case SDLK_DOWN: code = KeyCode::DOWN_ARROW; break;
                default: break;
            }
            if (code != KeyCode::NONE) key(code, e.type == SDL_KEYDOWN);
            break;
        }
        default:
            break;
    }
}

void SdlFrontend::handleWindowEvent(const SDL_Event& e) {
    switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            updateFrameSize();
            stale_ = true;
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            stale_ = true;
            break;
        case SDL_WINDOWEVENT_LEAVE:
            if (pressed_) touchCancelled();
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            focusLost_ = true;
            updateBackground();
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            focusLost_ = false;
            updateBackground();
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
            minimised_ = true;
            updateBackground();
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SHOWN:
            minimised_ = false;
            stale_ = true;
            updateBackground();
            break;
        case SDL_WINDOWEVENT_CLOSE:
            quitting_ = true;
            break;
        default:
            break;
    }
}

void SdlFrontend::updateBackground() {
    if (focusLost_ || minimised_) enterBackground();
    else enterForeground();
}

// The platform's part of going to the background: the touch under way ends, the sound
// holds; the game's own part (its frame loop) is the hook's.
void SdlFrontend::enterBackground() {
    if (background_) return;
    background_ = true;
    if (pressed_) touchCancelled();
    Log::line("window: background");
    Director::get().input().note("background");
    if (ownsAudio_)
        if (auto* mixer = dynamic_cast<MixerBackend*>(&AudioEngine::shared().backend())) mixer->pauseAll();
    if (onEnterBackground) onEnterBackground();
}

void SdlFrontend::enterForeground() {
    if (!background_) return;
    background_ = false;
    Log::line("window: foreground");
    Director::get().input().note("foreground");
    if (ownsAudio_)
        if (auto* mixer = dynamic_cast<MixerBackend*>(&AudioEngine::shared().backend())) mixer->resumeAll();
    if (onEnterForeground) onEnterForeground();
}

// Mouse positions come in window points; the window may have more pixels (high
// density), and the picture sits inside it at the viewport.
bool SdlFrontend::toFramePixels(int x, int y, Vec2& out) const {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    if (x < 0 || y < 0 || x >= ww || y >= wh) return false;
    Size o = outputSize();
    float sx = ww > 0 ? o.width / float(ww) : 1.f;
    float sy = wh > 0 ? o.height / float(wh) : 1.f;
    // The centre of the pixel the pointer is on.
    Vec2 p((float(x) + 0.5f) * sx - viewport_.origin.x, (float(y) + 0.5f) * sy - viewport_.origin.y);
    if (p.x < 0 || p.y < 0 || p.x >= viewport_.size.width || p.y >= viewport_.size.height) return false;
    out = p;
    return true;
}

// The window's mouse is finger 0. Its touches and keys go to the director's input queue,
// which delivers them at the start of the next frame.
void SdlFrontend::pushTouch(TouchPhase phase, Vec2 view) {
    InputEvent e;
    e.phase = phase;
    e.view = view;
    Director::get().input().push(e);
}

void SdlFrontend::touchBegan(int x, int y) {
    if (pressed_) touchCancelled();  // a second press without a release: start afresh
    Vec2 p;
    if (background_ || !toFramePixels(x, y, p)) return;  // on a bar: no touch
    pressed_ = true;
    lastView_ = p;
    pushTouch(TouchPhase::Began, p);
}

void SdlFrontend::touchMoved(int x, int y) {
    Vec2 p;
    if (!toFramePixels(x, y, p)) {  // off the picture, as off a phone's screen
        touchCancelled();
        return;
    }
    if (p == lastView_) return;
    lastView_ = p;
    pushTouch(TouchPhase::Moved, p);
}

void SdlFrontend::touchEnded(int x, int y) {
    Vec2 p;
    if (!toFramePixels(x, y, p)) {
        touchCancelled();
        return;
    }
    pressed_ = false;
    lastView_ = p;
    pushTouch(TouchPhase::Ended, p);
}

void SdlFrontend::touchCancelled() {
    pressed_ = false;
    pushTouch(TouchPhase::Cancelled, lastView_);
}

void SdlFrontend::key(KeyCode code, bool pressed) {
    InputEvent e;
    e.kind = InputEvent::Kind::Key;
    e.key = code;
    e.pressed = pressed;
    Director::get().input().push(e);
}

}  // namespace eng

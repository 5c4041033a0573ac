#include "engine/backend/sdl/SdlFrontend.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <vector>

#include "engine/audio/AudioEngine.h"
#include "engine/backend/sdl/MixerBackend.h"
#include "engine/core/AppIdentity.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/director/Application.h"
#include "engine/director/Director.h"
#include "engine/input/EventDispatcher.h"

namespace eng {
namespace {

constexpr double kDefaultInterval = 1.0 / 30.0;

// The frame interval the game asked for, within sane bounds.
double frameInterval() {
    double i = Director::get().getAnimationInterval();
    return i > 0.001 && i <= 1.0 ? i : kDefaultInterval;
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
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        Log::write("window: no display (%s)", SDL_GetError());
        return false;
    }
    const std::string& title = options_.title.empty() ? AppIdentity::title() : options_.title;
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               std::max(1, options_.width), std::max(1, options_.height),
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        Log::write("window: cannot create the window (%s)", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return false;
    }
    sdlRenderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!sdlRenderer_) sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!sdlRenderer_) {
        Log::write("window: no renderer (%s)", SDL_GetError());
        close();
        return false;
    }
    renderer_ = std::make_unique<Renderer>(options_.width, options_.height);
    quitting_ = false;
    background_ = false;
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
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(sdlRenderer_, &info);
    Log::write("window: open %dx%d (%s)", options_.width, options_.height, info.name ? info.name : "?");
    return true;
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
    window_ = nullptr;
    texW_ = texH_ = 0;
}

Size SdlFrontend::frameSize() const {
    int w = 0, h = 0;
    if (sdlRenderer_) SDL_GetRendererOutputSize(sdlRenderer_, &w, &h);
    return Size(float(w), float(h));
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
    Size s = frameSize();
    if (s.width < 1 || s.height < 1) return;  // minimised to nothing: keep the last size
    Director::get().setFrameSize(s);
    renderer_->resize(int(s.width), int(s.height));
}

// --- the loop ------------------------------------------------------------------------------

bool SdlFrontend::step() {
    if (!window_) return false;
    SDL_Event e;
    while (SDL_PollEvent(&e)) handleEvent(e);
    if (quitting_) return false;
    Director& d = Director::get();
    d.mainLoop(float(frameInterval()));
    opener_.reap();
    if (d.isEnding()) {
        quitting_ = true;
        return false;
    }
    if (!background_) present();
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
    const double freq = double(SDL_GetPerformanceFrequency());
    double next = double(SDL_GetPerformanceCounter()) / freq;
    while (step()) {
        // One step per interval; a machine that falls far behind skips ahead instead of
        // racing to catch up.
        next += frameInterval();
        double now = double(SDL_GetPerformanceCounter()) / freq;
        if (next < now - 0.25) next = now;
        if (next > now) SDL_Delay(Uint32((next - now) * 1000.0));
    }
    Director& d = Director::get();
    return d.isEnding() ? d.getExitStatus() : 0;
}

void SdlFrontend::present() {
    renderer_->renderRunningScene();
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
    }
    void* dst = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &dst, &pitch) == 0) {
        const uint8_t* src = renderer_->pixels();
        for (int y = 0; y < h; ++y)
            std::copy_n(src + size_t(y) * w * 4, size_t(w) * 4, static_cast<uint8_t*>(dst) + size_t(y) * pitch);
        SDL_UnlockTexture(texture_);
    }
    SDL_RenderClear(sdlRenderer_);
    SDL_RenderCopy(sdlRenderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(sdlRenderer_);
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
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT) touchBegan(e.button.x, e.button.y);
            break;
        case SDL_MOUSEMOTION:
            if (pressed_) {
                if (insideWindow(e.motion.x, e.motion.y)) touchMoved(e.motion.x, e.motion.y);
                else touchCancelled();
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT && pressed_) {
                if (insideWindow(e.button.x, e.button.y)) touchEnded(e.button.x, e.button.y);
                else touchCancelled();
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            if (e.key.repeat) break;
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
            break;
        case SDL_WINDOWEVENT_LEAVE:
        case SDL_WINDOWEVENT_FOCUS_LOST:
            if (pressed_) touchCancelled();
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            if (pressed_) touchCancelled();
            enterBackground();
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            enterForeground();
            break;
        case SDL_WINDOWEVENT_CLOSE:
            quitting_ = true;
            break;
        default:
            break;
    }
}

void SdlFrontend::enterBackground() {
    if (background_) return;
    background_ = true;
    Log::line("window: background");
    if (onEnterBackground) onEnterBackground();
}

void SdlFrontend::enterForeground() {
    if (!background_) return;
    background_ = false;
    Log::line("window: foreground");
    if (onEnterForeground) onEnterForeground();
}

// Mouse positions come in window points; the frame may have more pixels (high density).
Vec2 SdlFrontend::toFramePixels(int x, int y) const {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    Size f = frameSize();
    float sx = ww > 0 ? f.width / float(ww) : 1.f;
    float sy = wh > 0 ? f.height / float(wh) : 1.f;
    // The centre of the pixel the pointer is on.
    return Vec2((float(x) + 0.5f) * sx, (float(y) + 0.5f) * sy);
}

bool SdlFrontend::insideWindow(int x, int y) const {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    return x >= 0 && y >= 0 && x < ww && y < wh;
}

void SdlFrontend::touchBegan(int x, int y) {
    if (pressed_) touchCancelled();  // a second press without a release: start afresh
    touch_.begin(0, toFramePixels(x, y));
    pressed_ = true;
    std::vector<Touch*> touches{&touch_};
    Director::get().eventDispatcher().dispatchTouch(TouchPhase::Began, touches);
}

void SdlFrontend::touchMoved(int x, int y) {
    Vec2 p = toFramePixels(x, y);
    if (p == touch_.getLocationInView()) return;
    touch_.moveTo(p);
    std::vector<Touch*> touches{&touch_};
    Director::get().eventDispatcher().dispatchTouch(TouchPhase::Moved, touches);
}

void SdlFrontend::touchEnded(int x, int y) {
    Vec2 p = toFramePixels(x, y);
    if (!(p == touch_.getLocationInView())) touch_.moveTo(p);
    pressed_ = false;
    std::vector<Touch*> touches{&touch_};
    Director::get().eventDispatcher().dispatchTouch(TouchPhase::Ended, touches);
}

void SdlFrontend::touchCancelled() {
    pressed_ = false;
    std::vector<Touch*> touches{&touch_};
    Director::get().eventDispatcher().dispatchTouch(TouchPhase::Cancelled, touches);
}

void SdlFrontend::key(KeyCode code, bool pressed) {
    Director::get().eventDispatcher().dispatchKey(code, pressed);
}

}  // namespace eng

// The desktop front-end: the game in an SDL2 window.
//
// Each frame: pump the window's events (they become touches, keys and lifecycle calls),
// step the director by one frame interval, render the running scene with the software
// renderer at the window's pixel size and present it. The 960 x 640 design area is
// stretched over the whole window (exact fit, aspect not kept); the director's frame
// size, and so its scale factors, follow the window as it is resized.
//
// Input:
//   left mouse button      one finger: press / drag / release = touch began / moved /
//                          ended; leaving the window (or losing focus) while pressed =
//                          cancelled, and the rest of that press is ignored
//   Escape, Backspace      the back key (pressed and released with the key)
//   minimise / restore     onEnterBackground / onEnterForeground
//   closing the window     quit (step() answers false)
// The director's end() also ends the loop.
//
// While it is open the front-end owns SDL: the audio engine plays through SDL_mixer (a
// silent recording backend when no device opens) and addresses go to the desktop's
// opener. Closing gives both back.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/backend/sdl/DesktopOpener.h"
#include "engine/core/Math.h"
#include "engine/input/Event.h"
#include "engine/render/Renderer.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace eng {

class Application;

class SdlFrontend {
public:
    struct Options {
        int width = 960;   // window size in screen points
        int height = 640;
        std::string title;  // "" = AppIdentity::title()
        bool sound = true;  // SDL_mixer as the audio backend
        // SDL render driver name ("software", "opengl", ...); "" lets SDL choose.
        std::string renderDriver;
    };

    SdlFrontend();
    explicit SdlFrontend(Options options);
    ~SdlFrontend();
    SdlFrontend(const SdlFrontend&) = delete;
    SdlFrontend& operator=(const SdlFrontend&) = delete;

    // Opens the window (and sound). False, with a log line, when there is no display.
    bool open();
    bool isOpen() const { return window_ != nullptr; }
    void close();

    // One frame. False once the window was closed or the director asked to end; the
    // director is not stepped then.
    bool step();
    // The game: opens the window if needed, launches `app` (the lifecycle hooks default
    // to its background/foreground calls) and steps at the director's frame interval on
    // the wall clock until the loop ends. Returns the exit status (1 when the window or
    // the launch fails).
    int run(Application& app);

    // Called on minimise and on restore (only after a minimise).
    std::function<void()> onEnterBackground;
    std::function<void()> onEnterForeground;

    bool isQuitting() const { return quitting_; }
    bool isInBackground() const { return background_; }
    // The last presented frame (premultiplied RGBA, frame size).
    const Renderer& renderer() const { return *renderer_; }
    // Window size in pixels (what the director's frame size is set to).
    Size frameSize() const;
    uint64_t presentedFrames() const { return presented_; }
    SDL_Window* window() const { return window_; }
    // The X11 window id, 0 when the window is not on X11.
    unsigned long x11Window() const;

private:
    void handleEvent(const SDL_Event& e);
    void handleWindowEvent(const SDL_Event& e);
    void updateFrameSize();
    void present();
    Vec2 toFramePixels(int x, int y) const;
    bool insideWindow(int x, int y) const;
    void touchBegan(int x, int y);
    void touchMoved(int x, int y);
    void touchEnded(int x, int y);
    void touchCancelled();
    void key(KeyCode code, bool pressed);
    void enterBackground();
    void enterForeground();

    Options options_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int texW_ = 0, texH_ = 0;
    std::unique_ptr<Renderer> renderer_;
    DesktopOpener opener_;
    bool ownsAudio_ = false;

    Touch touch_;
    bool pressed_ = false;  // a touch is live (began and neither ended nor cancelled)
    bool quitting_ = false;
    bool background_ = false;
    uint64_t presented_ = 0;
};

}  // namespace eng

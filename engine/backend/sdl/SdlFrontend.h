// The desktop front-end: the game in an SDL2 window.
//
// Each frame: pump the window's events (they become touches, keys and lifecycle calls),
// step the director by one frame interval, render the running scene with the software
// renderer and present it. The design area keeps its shape: it is scaled to the largest
// rectangle of its aspect that fits the window, centred, with black bars on the other
// two sides (letterbox). The director's frame is that rectangle, so the game's exact
// fit maps the design area onto it without stretching, and mouse positions are mapped
// through it.
//
// Input:
//   left mouse button      one finger: press / drag / release = touch began / moved /
//                          ended; leaving the picture (into a bar or out of the window)
//                          or losing focus while pressed = cancelled, and the rest of
//                          that press is ignored; a press on a bar is no touch
//   Escape, Backspace      the back key (pressed and released with the key)
//   F11, Alt+Enter         fullscreen on / off (on the desktop's resolution)
//   focus lost / minimised onEnterBackground, and the sound is paused
//   focus back / restored  onEnterForeground, and the sound goes on
//   closing the window     quit (step() answers false)
// The director's end() also ends the loop.
//
// While it is open the front-end owns SDL: the audio engine plays through SDL_mixer (a
// silent recording backend when no device opens) and addresses go to the desktop's
// opener. Closing gives both back. SDL's offscreen and dummy video drivers show nothing,
// so open() refuses them: a game nobody can see must not seem to play.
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
        bool fullscreen = false;  // start in fullscreen
    };

    // The letterbox: where a design area of `design` points goes in an output of
    // `output` pixels (whole pixels, centred; empty when the output is).
    static Rect letterbox(Size output, Size design);

    SdlFrontend();
    explicit SdlFrontend(Options options);
    ~SdlFrontend();
    SdlFrontend(const SdlFrontend&) = delete;
    SdlFrontend& operator=(const SdlFrontend&) = delete;

    // Opens the window (and sound). False, with a log line and openError(), when there
    // is no display to show it on.
    bool open();
    bool isOpen() const { return window_ != nullptr; }
    void close();
    // Why the last open() failed ("" after a success).
    const std::string& openError() const { return openError_; }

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
    bool isFullscreen() const;
    void setFullscreen(bool on);
    // The last presented frame (premultiplied RGBA, frame size).
    const Renderer& renderer() const { return *renderer_; }
    // Window size in pixels.
    Size outputSize() const;
    // Where the picture is in the window, in pixels from the top left: the letterbox of
    // the design area in outputSize(). Its size is the director's frame size.
    Rect viewport() const { return viewport_; }
    Size frameSize() const { return viewport_.size; }
    uint64_t presentedFrames() const { return presented_; }
    SDL_Window* window() const { return window_; }
    // The X11 window id, 0 when the window is not on X11.
    unsigned long x11Window() const;

private:
    void handleEvent(const SDL_Event& e);
    void handleWindowEvent(const SDL_Event& e);
    void updateFrameSize();
    void present();
    // A mouse position (window points) as frame pixels; false when it is not on the
    // picture.
    bool toFramePixels(int x, int y, Vec2& out) const;
    void updateBackground();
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

    Rect viewport_;
    std::string openError_;
    void pushTouch(TouchPhase phase, Vec2 view);
    Vec2 lastView_;  // where the mouse's touch was last seen, frame pixels
    bool pressed_ = false;  // a touch is live (began and neither ended nor cancelled)
    bool quitting_ = false;
    bool background_ = false;
    bool focusLost_ = false;
    bool minimised_ = false;
    uint64_t presented_ = 0;
    bool stale_ = true;  // the window's texture no longer holds the frame: upload it whole
};

}  // namespace eng

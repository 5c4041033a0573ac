// The desktop front-end: the game in an SDL2 window.
//
// The loop runs at the display's rate (60 frames a second when the display does not
// say, or --fps): each display frame pumps the window's events (they become touches,
// keys and lifecycle calls), steps the director by its frame interval whenever a step
// has fallen due (the game keeps its own fixed interval, 1/30 s, whatever the display
// does: a recorded session replays headless frame for frame), renders the running
// scene with the software renderer and presents what changed. A timer on absolute
// deadlines paces the loop, so it does not drift; presents also wait for the vertical
// blank when the renderer offers it at this rate, so they do not tear.
//
// The SDL render driver: the one asked for (--render-driver, SDL_RENDER_DRIVER), else
// an accelerated one, unless its OpenGL is a software rasteriser (llvmpipe, softpipe,
// swrast: under Xvfb, or a machine without a GPU driver); then SDL's software renderer
// on the plain X framebuffer, which costs a fraction of the CPU and none of the threads.
// The choice is logged once ("window: open ...") and printed in the program's start line. The design area keeps its shape: it is scaled to the largest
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
#include <vector>

#include "engine/backend/sdl/DesktopOpener.h"
#include "engine/core/Math.h"
#include "engine/input/Event.h"
#include "engine/render/Renderer.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;
struct SDL_Rect;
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
        // SDL render driver name ("software", "opengl", ...); "" = an accelerated one
        // unless it is a software rasteriser, then "software".
        std::string renderDriver;
        // Display frames a second; 0 = the display's refresh rate (60 when unknown).
        double fps = 0;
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

    // One frame of the game: events, one director step, render and present. False once
    // the window was closed or the director asked to end; the director is not stepped
    // then.
    bool step();
    // The paced loop: `frames` display frames (0 = until the loop ends), each pumping
    // events, stepping the director when a step is due and presenting what changed.
    // False once the loop ended (closed, or the director's end).
    bool runFrames(uint64_t frames = 0);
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
    // Display frames the paced loop has run.
    uint64_t displayFrames() const { return displayFrames_; }
    // The SDL render driver in use ("software", "opengl", ...; "" while closed).
    const std::string& renderDriverName() const { return driverName_; }
    // Why that driver, in a few words ("asked for", "llvmpipe is a software rasteriser").
    const std::string& renderDriverReason() const { return driverReason_; }
    // Display frames a second of the paced loop (its timer paces it either way), and
    // whether presents also wait for the vertical blank.
    double displayRate() const { return rate_; }
    bool vsync() const { return vsync_; }
    // "software renderer (llvmpipe is a software rasteriser), 60 frames a second by timer"
    std::string describeOutput() const;
    SDL_Window* window() const { return window_; }
    // The X11 window id, 0 when the window is not on X11.
    unsigned long x11Window() const;

private:
    void handleEvent(const SDL_Event& e);
    void handleWindowEvent(const SDL_Event& e);
    void updateFrameSize();
    bool createRenderer();
    void pumpEvents();
    bool stepGame();
    void present();
    void presentToFramebuffer();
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
    // The software path: the window's framebuffer (SDL's), written box by box.
    SDL_Surface* surface_ = nullptr;
    std::vector<SDL_Rect> rects_;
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
    uint64_t displayFrames_ = 0;
    std::string driverName_, driverReason_;
    double rate_ = 60;
    bool vsync_ = false;
    bool wantVsync_ = false;
    double due_ = 0;  // game time owed by the display frames since the last step, seconds
    bool stale_ = true;  // the window's texture no longer holds the frame: upload it whole
};

}  // namespace eng

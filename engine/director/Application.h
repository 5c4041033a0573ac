// The game's application object: the one thing a game hands to a backend. The backend
// calls it when the engine has started and when the app goes to or comes back from the
// background (the phone's home button; the runner's `background`/`foreground`).
#pragma once

namespace eng {

class Application {
public:
    // Bit sizes of the drawing surface the game asks for.
    struct ContextAttributes {
        int red = 8, green = 8, blue = 8, alpha = 8;
        int depth = 24, stencil = 8;
    };

    virtual ~Application() = default;

    virtual ContextAttributes contextAttributes() const { return {}; }
    // The engine is up: configure the view and run the first scene. False aborts the
    // start.
    virtual bool onLaunched() = 0;
    // Default: stop / restart the frame loop (Director::stopAnimation/startAnimation).
    virtual void onEnterBackground();
    virtual void onEnterForeground();
};

}  // namespace eng

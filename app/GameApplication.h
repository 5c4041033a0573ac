// The application object: configures the drawing surface and the file search paths once
// launching has finished, then runs the first screen.
#pragma once

#include "engine/director/Application.h"

class GameApplication : public eng::Application {
public:
    ContextAttributes contextAttributes() const override { return {8, 8, 8, 8, 24, 8}; }
    // Launch steps; answers true.
    bool onLaunched() override;
    // Stops the frame loop; audio keeps its state.
    void onEnterBackground() override;
    void onEnterForeground() override;
};

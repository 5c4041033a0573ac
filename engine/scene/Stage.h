// The stage: which scene runs now, as the parts below the director see it (the event
// dispatcher ranks scene-graph listeners by its draw order; a renderer draws it). The
// director implements it; Engine::stage() finds it.
#pragma once

namespace eng {

class Scene;

class Stage {
public:
    // The running scene (a transition scene while one plays), or null.
    virtual Scene* getRunningScene() const = 0;

protected:
    ~Stage() = default;
};

}  // namespace eng

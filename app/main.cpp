// The game program, `pelora`. It hands the game's application object to the runner
// (engine/backend/headless), which parses the options, runs the game and prints the
// event log; `pelora --help` lists the options.
//
// Until the game's own start-up screens exist, the application below runs a blank
// first scene: one empty layer, the shape every screen of the game has.
#include "engine/backend/headless/HeadlessRunner.h"
#include "engine/director/Application.h"
#include "engine/director/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"

namespace {

class FirstScreen : public eng::Layer {
public:
    static FirstScreen* create() { return eng::createAndInit<FirstScreen>(); }
};

class PlaceholderApplication : public eng::Application {
public:
    bool onLaunched() override {
        eng::Director& d = eng::Director::get();
        d.setAnimationInterval(1.0 / 30.0);
        d.setDesignResolution({960, 640});
        eng::Scene* scene = eng::Scene::create();
        scene->addChild(FirstScreen::create());
        d.runWithScene(scene);
        return true;
    }
};

}  // namespace

int main(int argc, char** argv) {
    PlaceholderApplication app;
    return eng::runProgram(argc, argv, app);
}

// libFuzzer target: an input script for the headless runner (--script FILE).
//
// A script is outside input (a developer's file, a recorded session). Any byte sequence
// is parsed; a script that parses is played on a small stage of named nodes with a touch
// listener, under a short virtual-time limit, so the commands the parser lets through
// (waits, taps, drags of any length, keys, node paths) also reach the runner that plays
// them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/EventLog.h"
#include "engine/backend/headless/HeadlessRunner.h"
#include "engine/backend/headless/Script.h"
#include "engine/core/Log.h"
#include "engine/director/Director.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"

namespace {

size_t g_touches = 0;

// A scene with a layer "panel" holding "button" and "button/label", and a listener that
// takes every touch.
void buildStage() {
    eng::Scene* scene = eng::Scene::create();
    eng::Layer* panel = eng::Layer::create();
    panel->setName("panel");
    scene->addChild(panel);
    eng::Node* button = eng::Node::create();
    button->setName("button");
    button->setContentSize({120, 40});
    button->setPosition({400, 300});
    panel->addChild(button);
    eng::Node* label = eng::Node::create();
    label->setName("label");
    label->setContentSize({60, 20});
    button->addChild(label);
    auto* touches = eng::EventListenerTouchOneByOne::create();
    touches->onTouchBegan = [](eng::Touch*, eng::Event*) { return ++g_touches % 3 != 0; };
    touches->onTouchMoved = [](eng::Touch*, eng::Event*) { ++g_touches; };
    touches->onTouchEnded = [](eng::Touch*, eng::Event*) { ++g_touches; };
    eng::Director::get().eventDispatcher().addEventListenerWithSceneGraphPriority(touches, panel);
    eng::Director::get().runWithScene(scene);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<eng::ScriptCommand> commands;
    std::string error;
    if (eng::parseScript(text, "fuzz.txt", commands, error)) {
        eng::RunnerOptions options;
        options.headless = true;
        options.seconds = 2.0;  // waits and drags of days end at the limit
        eng::HeadlessRunner run(options);
        eng::EventLog::shared().setOutput(nullptr);
        run.start(buildStage);
        run.runCommands(commands, error, "fuzz.txt");
    } else if (error.rfind("fuzz.txt:", 0) != 0) {
        __builtin_trap();  // an error names the script and the line
    }
    eng::Log::clear();
    eng::EventLog::shared().clear();
    return 0;
}

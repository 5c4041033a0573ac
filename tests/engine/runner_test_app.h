// A small game for the runner tests: a first screen with a touch area (a widget under a
// panel), a layer-wide touch listener and a key listener that all write engine log
// lines, a timer that draws from the shared random source, and a second screen reached
// with a fade when the touch area is pressed.
#pragma once

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/director/Application.h"
#include "engine/director/Director.h"
#include "engine/director/Transition.h"
#include "engine/input/EventDispatcher.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Widget.h"

namespace demo {

class SecondScreen : public eng::Layer {
public:
    static SecondScreen* create() { return eng::createAndInit<SecondScreen>(); }
    bool init() override {
        eng::Layer::init();
        eng::Node* panel = eng::Node::create();
        addChild(panel, 0, "panel");
        return true;
    }
};

class TestScreen : public eng::Layer {
public:
    static TestScreen* create() { return eng::createAndInit<TestScreen>(); }

    bool init() override {
        using namespace eng;
        Layer::init();
        Node* panel = Node::create();
        panel->setPosition(100, 100);
        addChild(panel, 0, "panel");
        Widget* button = Widget::create();
        button->setContentSize({80, 40});
        button->setPosition(200, 100);  // world centre (300, 200)
        button->setTouchEnabled(true);
        button->addTouchEventListener([](Ref*, Widget::TouchEventType type) {
            if (type != Widget::TouchEventType::ENDED) return;
            Log::write("pressed %d", Random::shared().nextInt() % 1000);
            Director::get().openURL("market://details?id=demo");
            Scene* next = Scene::create();
            next->addChild(SecondScreen::create());
            Director::get().replaceScene(TransitionFade::create(0.4f, next));
        });
        panel->addChild(button, 1, "button");

        auto* touches = EventListenerTouchOneByOne::create();
        touches->onTouchBegan = [](Touch* t, Event*) {
            Log::write("down %g %g", t->getLocation().x, t->getLocation().y);
            return true;
        };
        touches->onTouchMoved = [](Touch* t, Event*) { Log::write("move %g %g", t->getLocation().x, t->getLocation().y); };
        touches->onTouchEnded = [](Touch* t, Event*) { Log::write("up %g %g", t->getLocation().x, t->getLocation().y); };
        touches->onTouchCancelled = [](Touch*, Event*) { Log::write("cancel"); };
        Director::get().eventDispatcher().addEventListenerWithSceneGraphPriority(touches, this);

        auto* keys = EventListenerKeyboard::create();
        keys->onKeyReleased = [](KeyCode k, Event*) {
            if (k == KeyCode::BACK) Director::get().end(0);
        };
        Director::get().eventDispatcher().addEventListenerWithSceneGraphPriority(keys, this);

        schedule([](float) { Log::write("tick %d", Random::shared().nextInt() % 100); }, "tick", 1.f);
        return true;
    }
};

class TestApp : public eng::Application {
public:
    bool onLaunched() override {
        eng::Scene* s = eng::Scene::create();
        s->addChild(TestScreen::create());
        eng::Director::get().runWithScene(s);
        return true;
    }
};

}  // namespace demo

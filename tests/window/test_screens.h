// Two small screens for the front-end tests: a picture with a button that leads to a
// second screen, and the second screen. The picture is a smooth gradient stretched
// over the design area, so a window that shows the frame wrongly (channels swapped,
// rows flipped, stretched the wrong way) differs from the renderer's own frame.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/assets/Texture.h"
#include "engine/director/Director.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Menu.h"
#include "engine/scene/MenuItem.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

namespace wintest {

// A filled rectangle over the node's content size.
class Box : public eng::Node {
public:
    static Box* create(eng::Size size, eng::DrawColor color) {
        Box* b = eng::createAndInit<Box>();
        b->setContentSize(size);
        b->color_ = color;
        return b;
    }
    void draw(eng::Canvas& r, const eng::Affine& world, float opacity) override {
        eng::DrawColor c = color_;
        c.a *= opacity;
        r.fillRect(eng::Rect{0, 0, contentSize_.width, contentSize_.height}, world, c);
    }

private:
    eng::DrawColor color_;
};

class NextScreen : public eng::Layer {
public:
    static NextScreen* create() {
        NextScreen* l = eng::createAndInit<NextScreen>();
        l->addChild(Box::create({960, 640}, {0.1f, 0.5f, 0.2f, 1.f}));
        return l;
    }
};

// The button "goBtn" (200 x 100, centred on (300, 200)) switches to NextScreen.
class ButtonScreen : public eng::Layer {
public:
    static constexpr float kButtonX = 300, kButtonY = 200;

    static ButtonScreen* create() {
        ButtonScreen* l = eng::createAndInit<ButtonScreen>();
        const int w = 96, h = 64;
        std::vector<uint8_t> px(size_t(w) * h * 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* p = &px[(size_t(y) * w + x) * 4];
                p[0] = uint8_t(x * 255 / (w - 1));
                p[1] = uint8_t(y * 255 / (h - 1));
                p[2] = uint8_t(255 - (x + y) * 255 / (w + h - 2));
                p[3] = 255;
            }
        eng::Sprite* bg = eng::Sprite::createWithTexture(eng::Texture::createFromRGBA(w, h, px.data(), "gradient"));
        bg->setAnchorPoint({0, 0});
        bg->setScale(960.f / w, 640.f / h);
        l->addChild(bg, 0, "background");

        eng::MenuItem* go = eng::MenuItem::create([](eng::Ref*) {
            eng::Scene* s = eng::Scene::create();
            s->addChild(NextScreen::create());
            eng::Director::get().replaceScene(s);
        });
        go->setContentSize({200, 100});
        go->setAnchorPoint({0.5f, 0.5f});
        go->setPosition(kButtonX, kButtonY);
        go->addChild(Box::create({200, 100}, {0.95f, 0.55f, 0.1f, 1.f}));
        go->setName("goBtn");
        eng::Menu* menu = eng::Menu::create({go});
        menu->setName("menu");
        l->addChild(menu, 1);
        return l;
    }

    static eng::Scene* createScene() {
        eng::Scene* s = eng::Scene::create();
        s->addChild(create());
        return s;
    }
};

}  // namespace wintest

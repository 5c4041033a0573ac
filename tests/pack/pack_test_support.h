// What the pack checks share: one fixture that points the engine at the built pack as the
// game does, loads scene files and keeps them alive; looking nodes up by path, their boxes
// on the screen, the story frame's buttons (read from the story table, not copied), and a
// readable list of missing-asset records.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "engine/assets/FileUtils.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/director/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"
#include "engine/timeline/SceneFiles.h"
#include "engine/timeline/Timeline.h"
#include "story/StoryTable.h"

namespace pack {

inline const eng::Rect kScreen{0, 0, 960, 640};

inline std::string describe(const std::vector<eng::MissingAssets::Entry>& e) {
    std::ostringstream s;
    for (const auto& x : e) s << " " << x.kind << ":" << x.name;
    return s.str();
}

// The node reached through '/'-separated child names, or null.
inline eng::Node* walk(eng::Node* from, const std::string& path) {
    eng::Node* n = from;
    std::istringstream parts(path);
    std::string part;
    while (n && std::getline(parts, part, '/')) n = n->findChild(part);
    return n;
}

// The node's box in world (screen) space.
inline eng::Rect worldBox(eng::Node* n) {
    eng::Affine toParent = n->getParent() ? n->getParent()->getNodeToWorldTransform() : eng::Affine{};
    return toParent.apply(n->getBoundingBox());
}

inline eng::Rect unite(const eng::Rect& a, const eng::Rect& b) { return a.unionWith(b); }

inline eng::Rect intersection(const eng::Rect& a, const eng::Rect& b) {
    float x0 = std::max(a.minX(), b.minX()), y0 = std::max(a.minY(), b.minY());
    float x1 = std::min(a.maxX(), b.maxX()), y1 = std::min(a.maxY(), b.maxY());
    if (x1 <= x0 || y1 <= y0) return {0, 0, 0, 0};
    return {x0, y0, x1 - x0, y1 - y0};
}

inline float area(const eng::Rect& r) { return r.size.width * r.size.height; }

inline std::string str(const eng::Rect& r) {
    std::ostringstream s;
    s << r.minX() << "," << r.minY() << " " << r.size.width << "x" << r.size.height;
    return s.str();
}

// `inner` lies within `outer`, give or take half a pixel.
inline bool inside(const eng::Rect& inner, const eng::Rect& outer, float slack = 0.5f) {
    return inner.minX() >= outer.minX() - slack && inner.maxX() <= outer.maxX() + slack &&
           inner.minY() >= outer.minY() - slack && inner.maxY() <= outer.maxY() + slack;
}

inline float overlapArea(const eng::Rect& a, const eng::Rect& b) { return area(intersection(a, b)); }

// A button of a story scene's frame: its name and its box on the screen.
struct FrameButton {
    const char* name;
    eng::Rect box;
};

class PackTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Engine::reset();
        eng::FileUtils::get().setResourceRoot(std::string(PELORA_BINARY_DIR) + "/pack");
        for (const char* f : {"Armatures", "misc", "scenes", "sounds", "starsPop"}) eng::FileUtils::get().addSearchPath(f);
    }
    void TearDown() override {
        keep_.clear();
        eng::Engine::reset();
    }

    template <class T>
    T* keep(T* object) {
        if (object) keep_.emplace_back(object);
        return object;
    }
    // A scene file's node tree, kept alive for the test.
    eng::Node* load(const std::string& file) { return keep(eng::SceneFiles::loadNode(file)); }
    // The same, placed as a screen adds its scene: anchor (0, 0) at the origin.
    eng::Node* loadScreen(const std::string& file) {
        eng::Node* n = load(file);
        n->setPosition({0, 0});
        n->setAnchorPoint({0, 0});
        return n;
    }
    // Loads `file`'s timeline and runs it on `node`, as the game does.
    static eng::Timeline* attach(eng::Node* node, const std::string& file) {
        eng::Timeline* t = eng::SceneFiles::loadTimeline(file);
        node->runAction(t);
        return t;
    }
    // The node at `path` under `root`; a test failure when there is none.
    static eng::Node* at(eng::Node* root, const std::string& path) {
        eng::Node* n = walk(root, path);
        EXPECT_NE(n, nullptr) << path;
        return n;
    }
    void expectNoRecords(const std::string& what) {
        EXPECT_TRUE(eng::MissingAssets::entries().empty()) << what << ":" << describe(eng::MissingAssets::entries());
        eng::MissingAssets::clear();
    }
    // The point a bobbing arrow shown at `arrow` points down at: just below its picture.
    static eng::Vec2 pointedAt(eng::Vec2 arrow) {
        eng::Sprite* a = eng::Sprite::create("arrow.png");
        return {arrow.x, arrow.y - a->getContentSize().height / 2 - 3};
    }

    // The buttons the story frame puts on `storyScene`, where its table row puts them, as
    // large as their pictures.
    static std::vector<FrameButton> frameButtons(const char* storyScene) {
        std::vector<FrameButton> out;
        const StorySceneInfo* row = storyInfo(storyScene);
        EXPECT_NE(row, nullptr) << storyScene;
        if (!row) return out;
        auto button = [&](const char* name, const char* picture, eng::Vec2 at) {
            eng::Sprite* s = eng::Sprite::create(picture);
            eng::Size size = s->getContentSize();
            out.push_back({name, {at.x - size.width / 2, at.y - size.height / 2, size.width, size.height}});
        };
        button("home", "home.png", row->homeButton);
        if (row->nextClass()) button("next", "next.png", row->nextButton);
        if (row->cameraButton) button("camera", "camera.png", *row->cameraButton);
        button("sound", "soundOn.png", row->soundButton);
        return out;
    }
    // A target a finger can hit: large enough, on the screen, under none of the frame's buttons.
    static void expectTappable(const eng::Rect& box, const char* storyScene) {
        EXPECT_GE(box.size.width, 40.f) << "too small for a finger: " << str(box);
        EXPECT_GE(box.size.height, 40.f) << "too small for a finger: " << str(box);
        EXPECT_TRUE(inside(box, kScreen)) << str(box);
        expectClearOfButtons(box, storyScene);
    }
    static void expectClearOfButtons(const eng::Rect& box, const char* storyScene) {
        for (const FrameButton& b : frameButtons(storyScene))
            EXPECT_EQ(overlapArea(box, b.box), 0.f) << "under the " << b.name << " button: " << str(box);
    }

private:
    std::vector<eng::RefPtr<eng::Ref>> keep_;
};

}  // namespace pack

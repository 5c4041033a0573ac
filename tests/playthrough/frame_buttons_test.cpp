// The buttons every screen puts in its corners (home, next, camera, sound) must sit on
// nothing a child reads or touches. Every playthrough script is played from launch, and
//   - no label of the pack's pictures (the words a picture carries, or a character's name
//     tag) drawn under a visible button overlaps that button's box for a second or more
//     (passing under one on the way somewhere is fine), unless an opaque picture drawn
//     over the label hides it there;
//   - at every tap, drag and press of the script, the box of the node it aims at does
//     not overlap a visible button's box (a touch there would be the button's first),
//     unless all around it is still coming into place (the map zooming out as it opens);
//     nor is it covered where it is touched by another picture of a thing.
// The labels' places are the text boxes the baker wrote into the pack (.labels.json).
#include <jansson.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "engine/backend/headless/Script.h"
#include "engine/assets/Texture.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "tests/support/GameHarness.h"

namespace fs = std::filesystem;
using namespace eng;

namespace {

// Where each picture's label is, as the baker wrote it: the text's box in the picture's
// pixels from the top left.
struct LabelBox {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

std::map<std::string, LabelBox> labelBoxes() {
    std::map<std::string, LabelBox> out;
    fs::path file = fs::path(PELORA_BINARY_DIR) / "pack" / ".labels.json";
    json_error_t err;
    json_t* table = json_load_file(file.c_str(), 0, &err);
    EXPECT_NE(table, nullptr) << file << ": " << err.text;
    const char* name;
    json_t* box;
    json_object_foreach(table, name, box) {
        if (json_array_size(box) != 4) continue;
        auto at = [&](size_t i) { return float(json_number_value(json_array_get(box, i))); };
        out[name] = {at(0), at(1), at(2), at(3)};
    }
    json_decref(table);
    return out;
}

const std::set<std::string> kButtonPictures = {"home.png", "next.png", "camera.png", "soundOn.png", "soundOff.png"};

struct Drawn {
    Sprite* sprite;
    Affine world;
    Rect box;  // world box of its content
    float opacity;
};

Rect worldRect(const Affine& world, const Rect& local) { return world.apply(local); }

// What the renderer would draw, in its order (global z aside): visible sprites with
// some opacity left.
void collect(Node* n, const Affine& parent, float opacity, std::vector<Drawn>& out) {
    if (!n->isVisible()) return;
    Affine world = parent * n->getNodeToParentTransform();
    float o = opacity * (float(n->getOpacity()) / 255.f);
    const auto& kids = n->getChildren();
    size_t i = 0;
    for (; i < kids.size() && kids[i]->getLocalZOrder() < 0; ++i) collect(kids[i], world, o, out);
    if (auto* s = dynamic_cast<Sprite*>(n); s && o > 0.02f) {
        const Size& c = s->getContentSize();
        Rect box = worldRect(world, Rect{0, 0, c.width, c.height});
        if (box.size.width > 0.5f && box.size.height > 0.5f) out.push_back({s, world, box, o});
    }
    for (; i < kids.size(); ++i) collect(kids[i], world, o, out);
}

Rect intersect(const Rect& a, const Rect& b) {
    float x0 = std::max(a.minX(), b.minX()), y0 = std::max(a.minY(), b.minY());
    float x1 = std::min(a.maxX(), b.maxX()), y1 = std::min(a.maxY(), b.maxY());
    return x1 > x0 && y1 > y0 ? Rect{x0, y0, x1 - x0, y1 - y0} : Rect{};
}

float overlap(const Rect& a, const Rect& b) {
    float w = std::min(a.maxX(), b.maxX()) - std::max(a.minX(), b.minX());
    float h = std::min(a.maxY(), b.maxY()) - std::max(a.minY(), b.minY());
    return w > 0.5f && h > 0.5f ? w * h : 0.f;
}

bool isButton(const Sprite* s) { return kButtonPictures.count(s->getFileName()) != 0; }

// Whether the sprite paints `world` (a point on the screen) over what lies below it:
// nearly opaque there, in its picture and in its opacity.
bool coversPoint(const Drawn& d, Vec2 world, float opacity) {
    const Texture* tex = d.sprite->getTexture();
    if (!tex || opacity < 0.9f || tex->pixels().empty()) return false;
    Vec2 local = d.world.inverse().apply(world);
    const Rect& src = d.sprite->getTextureRect();
    if (local.x < 0 || local.y < 0 || local.x >= src.size.width || local.y >= src.size.height) return false;
    float u = src.origin.x + (d.sprite->isFlippedX() ? src.size.width - local.x : local.x);
    float v = src.origin.y + (src.size.height - local.y);  // rows from the top
    int x = std::clamp(int(u), 0, tex->width() - 1), y = std::clamp(int(v), 0, tex->height() - 1);
    return tex->pixels()[(size_t(y) * size_t(tex->width()) + size_t(x)) * 4 + 3] >= 200;
}

class FrameButtonsTest : public GameHarness {
protected:
    void SetUp() override {
        GameHarness::SetUp();
        labels_ = labelBoxes();
        ASSERT_GT(labels_.size(), 100u) << "the pack's label boxes were not read";
    }

    std::vector<Drawn> drawn() const {
        std::vector<Drawn> out;
        if (Scene* s = Director::get().getRunningScene()) collect(s, Affine{}, 1.f, out);
        return out;
    }

    static std::vector<Drawn> buttonsOf(const std::vector<Drawn>& all) {
        std::vector<Drawn> out;
        for (const Drawn& d : all)
            if (isButton(d.sprite)) out.push_back(d);
        return out;
    }

    // Every label drawn before (under) a button that overlaps it, once it has stayed
    // there for a second.
    void checkLabels(const std::string& script) {
        std::vector<Drawn> all = drawn();
        std::map<std::pair<const Node*, const Node*>, int> still;
        for (size_t b = 0; b < all.size(); ++b) {
            if (!isButton(all[b].sprite)) continue;
            for (size_t i = 0; i < b; ++i) {
                const Sprite* s = all[i].sprite;
                auto label = labels_.find(s->getFileName());
                if (label == labels_.end() || isButton(s)) continue;
                const Size& c = s->getContentSize();
                const LabelBox& l = label->second;
                Rect local{l.x0, c.height - l.y1, l.x1 - l.x0, l.y1 - l.y0};
                Rect under = intersect(worldRect(all[i].world, local), all[b].box);
                if (under.size.width <= 0.5f || under.size.height <= 0.5f) continue;
                if (hidden(all, i, b, under)) continue;  // something opaque lies over it there
                auto key = std::make_pair(static_cast<const Node*>(s), static_cast<const Node*>(all[b].sprite));
                still[key] = under_[key] + 1;
                if (still[key] == kSecond)
                    faults_.insert(script + ": in " + sceneName() + ", the label of " + s->getFileName() + " (" +
                                   s->getName() + ") is under " + all[b].sprite->getFileName());
            }
        }
        under_ = std::move(still);
    }

    static bool within(const Node* n, const Node* ancestor) {
        for (; n; n = n->getParent())
            if (n == ancestor) return true;
        return false;
    }

    // The parent's place on the screen of the node at `path`, for telling a target that
    // is still coming into place with all around it (a map zooming out) from one at rest.
    static bool parentPlace(HeadlessRunner& r, const std::string& path, Affine& out) {
        Node* n = path.empty() ? nullptr : r.find(path);
        if (!n || !n->getParent()) return false;
        out = n->getParent()->getNodeToWorldTransform();
        return true;
    }
    static bool samePlace(const Affine& a, const Affine& b) {
        return a.a == b.a && a.b == b.b && a.c == b.c && a.d == b.d && a.tx == b.tx && a.ty == b.ty;
    }

    // Whether every point of a grid over `area` is painted over by a picture drawn
    // after the one at `below` and before the one at `above`.
    static bool hidden(const std::vector<Drawn>& all, size_t below, size_t above, const Rect& area) {
        const int n = 6;
        for (int gy = 0; gy < n; ++gy)
            for (int gx = 0; gx < n; ++gx) {
                Vec2 p{area.minX() + area.size.width * (gx + 0.5f) / n, area.minY() + area.size.height * (gy + 0.5f) / n};
                bool covered = false;
                for (size_t k = below + 1; k < above && !covered; ++k)
                    covered = coversPoint(all[k], p, all[k].opacity);
                if (!covered) return false;
            }
        return true;
    }

    void checkTarget(const std::string& script, int line, const ScriptPoint& p) {
        if (p.path.empty()) return;
        Node* n = find(p.path);
        if (!n) return;  // the run reports it
        auto* s = dynamic_cast<Sprite*>(n);
        if (s && isButton(s)) return;  // the script presses a button itself
        const Size& c = n->getContentSize();
        Rect box = worldRect(n->getNodeToWorldTransform(), Rect{0, 0, c.width, c.height});
        const std::string where = script + ":" + std::to_string(line) + ": in " + sceneName() + ", @" + p.path;
        Affine now;
        bool settled = !(watching_ == p.path && watchedPlace_ && parentPlace(run(), p.path, now) &&
                         !samePlace(now, *watchedPlace_));
        std::vector<Drawn> all = drawn();
        for (const Drawn& b : buttonsOf(all))
            if (settled && overlap(box, b.box) > 0) faults_.insert(where + " overlaps " + b.sprite->getFileName());
        // Where the finger goes, the child sees the target: no other picture of a thing
        // (one with a label) is drawn over it there. The pointing arrow is meant to be,
        // and the interstitial's loading screen lets touches through to the scene below
        // by design (scripts do not wait for it).
        Vec2 finger = HeadlessRunner::centreOf(n);
        bool after = false;
        for (const Drawn& d : all) {
            if (d.sprite == n || within(d.sprite, n)) {
                after = true;
                continue;
            }
            if (!after || within(n, d.sprite) || !labels_.count(d.sprite->getFileName())) continue;
            const std::string& file = d.sprite->getFileName();
            if (file == "arrow.png" || file.rfind("Adloading/", 0) == 0 || isButton(d.sprite)) continue;
            if (d.box.containsPoint(finger))
                faults_.insert(where + " is covered by " + d.sprite->getFileName() + " (" + d.sprite->getName() +
                               ") where it is touched");
        }
    }

    static constexpr int kSecond = 30;  // frames
    std::string watching_;                // the path the next touch aims at
    std::optional<Affine> watchedPlace_;  // its parent's place one frame before
    std::map<std::string, LabelBox> labels_;
    std::map<std::pair<const Node*, const Node*>, int> under_;  // frames a label has been under a button
    std::set<std::string> faults_;
};

TEST_F(FrameButtonsTest, NoLabelOrTargetOfAnyChapterScriptSitsUnderAButton) {
    fs::path dir = fs::path(PELORA_SOURCE_DIR) / "tests" / "playthrough" / "scripts";
    std::vector<fs::path> scripts;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".txt") scripts.push_back(e.path());
    std::sort(scripts.begin(), scripts.end());
    ASSERT_FALSE(scripts.empty());
    size_t buttonsSeen = 0;
    for (const fs::path& path : scripts) {
        SCOPED_TRACE(path.filename().string());
        const std::string name = path.stem().string();
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        std::vector<ScriptCommand> commands;
        std::string error;
        ASSERT_TRUE(parseScript(text.str(), name, commands, error)) << error;
        launch();
        under_.clear();
        auto& hooks = RunnerHooks::shared().afterFrame;
        Affine last;
        bool haveLast = false;
        hooks.push_back([&] {
            checkLabels(name);
            buttonsSeen += buttonsOf(drawn()).size();
            // Where the next target's parent was on the frame before the touch.
            watchedPlace_.reset();
            if (haveLast) watchedPlace_ = last;
            haveLast = parentPlace(run(), watching_, last);
        });
        for (size_t k = 0; k < commands.size(); ++k) {
            const ScriptCommand& c = commands[k];
            if (c.kind == ScriptCommand::Kind::Wait) {
                auto next = std::find_if(commands.begin() + long(k), commands.end(),
                                         [](const ScriptCommand& x) { return !x.from.path.empty(); });
                std::string path = next == commands.end() ? "" : next->from.path;
                if (path != watching_) haveLast = false;
                watching_ = path;
            }
            checkTarget(name, c.line, c.from);
            if (c.kind == ScriptCommand::Kind::Drag) checkTarget(name, c.line, c.to);
            ASSERT_TRUE(run().runCommands({c}, error, name)) << error;
            if (c.kind != ScriptCommand::Kind::Wait) {
                watching_.clear();
                watchedPlace_.reset();
                haveLast = false;
            }
        }
        hooks.pop_back();
        expectNoMissingAssets();
    }
    EXPECT_GT(buttonsSeen, 0u) << "no button was ever seen: the check looked at nothing";
    std::ostringstream list;
    for (const std::string& f : faults_) list << "\n  " << f;
    EXPECT_TRUE(faults_.empty()) << faults_.size() << " places where a button covers something:" << list.str();
}

}  // namespace

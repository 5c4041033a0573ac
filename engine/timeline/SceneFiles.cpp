#include "engine/timeline/SceneFiles.h"

#include <unordered_map>
#include <vector>

#include "engine/assets/FileUtils.h"
#include "engine/core/Log.h"
#include "engine/scene/Node.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Widget.h"
#include "engine/timeline/SceneQuick.h"
#include "engine/timeline/Timeline.h"

namespace eng {
namespace {

// Largest quick form read: it holds a little more than its JSON.
constexpr size_t kMaxQuickBytes = SceneLimits::kMaxFileBytes * 4;

// Logical name -> parsed file; null remembers a file that is missing or broken.
std::unordered_map<std::string, std::shared_ptr<const SceneData>>& cache() {
    static std::unordered_map<std::string, std::shared_ptr<const SceneData>> c;
    return c;
}

// Parses the file once; a file that cannot be used says why in the log, once.
std::shared_ptr<const SceneData> readAndParse(const std::string& logicalName) {
    FileUtils& fu = FileUtils::get();
    std::string path = fu.findFile(SceneFiles::fileFor(logicalName));
    if (path.empty()) {
        Log::write("scene file %s: not in the asset pack", logicalName.c_str());
        return nullptr;
    }
    std::vector<uint8_t> bytes;
    if (!FileUtils::readFile(path, bytes, SceneLimits::kMaxFileBytes)) {
        Log::write("scene file %s: cannot read %s (or it is larger than %zu bytes)", logicalName.c_str(),
                   path.c_str(), SceneLimits::kMaxFileBytes);
        return nullptr;
    }
    // The quick form baked beside it, when it was made from these very bytes.
    std::vector<uint8_t> quick;
    if (const std::string quickPath = path + SceneQuick::suffix();
        fu.mayExist(quickPath) && FileUtils::readFile(quickPath, quick, kMaxQuickBytes)) {
        std::string why;
        if (auto scene = SceneQuick::read(quick.data(), quick.size(), bytes.data(), bytes.size(), logicalName, &why))
            return scene;
        // The JSON is the scene: it still loads, and a developer learns why it is slower.
        Log::write("scene file %s: %s%s is unusable (%s); parsing the JSON", logicalName.c_str(),
                   SceneFiles::fileFor(logicalName).c_str(), SceneQuick::suffix(), why.c_str());
    }
    auto scene = parseScene(reinterpret_cast<const char*>(bytes.data()), bytes.size(), logicalName);
    if (!scene) Log::write("scene file %s: %s is not a scene file (broken or beyond the limits)", logicalName.c_str(), path.c_str());
    return scene;
}

Node* build(const NodeDesc& d) {
    Node* n = nullptr;
    switch (d.type) {
    case NodeDesc::Type::Sprite:
        n = d.picture.empty() ? Sprite::create() : Sprite::create(d.picture);
        break;
    case NodeDesc::Type::Widget:
        if (Widget* w = Widget::create()) {
            w->setTouchEnabled(d.touchEnabled);
            if (!d.picture.empty()) {
                // The widget's look: its picture centred on it; by default it has the picture's size.
                Sprite* look = Sprite::create(d.picture);
                Size ps = look->getContentSize();
                w->setContentSize(d.hasSize ? d.size : ps);
                look->setPosition(w->getContentSize().width / 2, w->getContentSize().height / 2);
                w->addChild(look, -1);
            }
            n = w;
        }
        break;
    case NodeDesc::Type::Particle:
        // A particle system placed by the scene, e.g. stars the game starts itself; it is
        // as the description says (running or not) until the game stops or starts it.
        n = d.particle.empty() ? nullptr : ParticleSystem::create(d.particle);
        break;
    case NodeDesc::Type::Node: n = Node::create(); break;
    }
    if (!n) n = Node::create();
    n->setName(d.name);
    n->setPosition(d.position);
    if (d.hasAnchor) n->setAnchorPoint(d.anchor);
    if (d.hasSize) n->setContentSize(d.size);
    n->setScale(d.scaleX, d.scaleY);
    n->setRotation(d.rotation);
    n->setOpacity(static_cast<uint8_t>(d.opacity));
    n->setVisible(d.visible);
    for (const NodeDesc& c : d.children) n->addChild(build(c), c.z);
    return n;
}

}  // namespace

Node* SceneFiles::buildNode(const NodeDesc& desc) { return build(desc); }

std::string SceneFiles::fileFor(const std::string& logicalName) { return logicalName + ".json"; }

std::shared_ptr<const SceneData> SceneFiles::data(const std::string& logicalName) {
    auto& c = cache();
    auto it = c.find(logicalName);
    if (it == c.end()) it = c.emplace(logicalName, readAndParse(logicalName)).first;
    if (!it->second) MissingAssets::record("file", logicalName);
    return it->second;
}

Node* SceneFiles::loadNode(const std::string& logicalName) {
    auto d = data(logicalName);
    if (!d) return Node::create();
    return build(d->root);
}

Timeline* SceneFiles::loadTimeline(const std::string& logicalName) {
    auto d = data(logicalName);
    if (!d) return Timeline::create(nullptr);
    // The timeline shares the file's parsed data and keeps it alive.
    return Timeline::create(std::shared_ptr<const TimelineData>(d, &d->timeline));
}

void SceneFiles::purgeCache() { cache().clear(); }

}  // namespace eng

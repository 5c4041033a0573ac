// Helpers the pack checks share: looking nodes up by path in a loaded scene file, their
// boxes on the screen, and a readable list of missing-asset records.
#pragma once

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/scene/Node.h"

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

}  // namespace pack

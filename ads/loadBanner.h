// loadBanner: the base of every screen that makes room for a banner. Once the platform
// has reported a banner height, each banner step squeezes the given layer vertically so
// the bottom of the screen stays free for the banner.
#pragma once

#include "engine/scene/Layer.h"

namespace eng {
class Node;
class Value;
}  // namespace eng


class loadBanner : public eng::Layer {
public:
    // The banner step: request a banner (when allowed) until its size is known, then
    // show it and squeeze `layer`.
    void setSceneScale(eng::Node* layer);
    // Sends the banner request and registers the banner handler.
    void setScale();
    void returnFromBanner(eng::Node* node, const eng::Value& data);

protected:
    eng::Node* bannerLayer = nullptr;
};

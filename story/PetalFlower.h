// The petal-by-petal flower: one petal at a time moves in beside the flower and blinks;
// the child taps it and it goes onto the flower; half a second later the next one comes.
// When the last petal is placed the scene's own ending of the flower runs.
//
// The same step builds any panel whose parts come one at a time and are placed by a tap
// (a sofa from its parts, a bouquet from its items): PanelParts names them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace eng {
class Node;
class Timeline;
}  // namespace eng
class StoryScene;

struct PanelParts {
    // Part k is the panel's child name + k; its animations are name + k + "MovesIn",
    // "Blinks" and "Placed".
    const char* name = "pattle";
    const char* placeSound = "selection.mp3";
    float nextDelay = 0.5f;  // from a tap to the next part's move in
};

class PetalFlower {
public:
    PetalFlower(StoryScene& scene, int petals, PanelParts parts = {})
        : scene_(scene), parts_(parts), ready_(petals, false) {}

    // Finds the parts ("pattle0"..) under the panel and runs the panel's timeline on it.
    void build(eng::Node* panel, const std::string& timelineFile);
    void setOnDone(std::function<void()> fn) { onDone_ = std::move(fn); }

    // The current petal moves in, then blinks and answers a tap 0.6 s later.
    void moveInCurrent();
    // The current petal blinks and answers a tap at once (no move in).
    void blinkCurrent();
    // A tap on the current, ready petal (its box in the panel's space) places it.
    bool tap(eng::Vec2 point);

    eng::Node* panel() const { return panel_; }
    int index() const { return index_; }
    bool isReady(int i) const { return ready_[i]; }
    int count() const { return static_cast<int>(ready_.size()); }

private:
    void next();
    std::string anim(const char* what) const;

    StoryScene& scene_;
    PanelParts parts_;
    eng::Node* panel_ = nullptr;
    eng::Timeline* timeline_ = nullptr;
    std::vector<eng::Node*> petals_;
    std::vector<bool> ready_;
    int index_ = 0;
    std::function<void()> onDone_;
};

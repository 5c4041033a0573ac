// The shop step two story scenes share (the cookie shop, the seed shop): goods on the
// shelves are dragged one at a time into a basket. A good whose box touches the drop zone
// on any move falls in; one released elsewhere slides home. When the last good lies in
// the basket the scene's finale starts; until then the goods play their idle loops.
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

class BasketShop {
public:
    struct Layout {
        std::vector<eng::Vec2> homes;    // where a released good slides back to
        std::vector<eng::Vec2> targets;  // where a falling good comes to rest in the basket
        eng::Rect dropZone;              // the basket's opening
        std::string itemTimelineFile;    // with "{i}" for the good's index
        std::string itemAnimation;       // with "{i}" for the good's index
    };

    BasketShop(StoryScene& scene, Layout layout);

    // Finds the goods, the basket halves and the falling and lying copies under `root`,
    // runs each good's timeline on it, and remembers the arrow that points at the basket.
    void build(eng::Node* root, eng::Node* arrow);
    // Every good may be picked and plays its idle loop.
    void open();
    // Called after the last good lies in the basket; the shop stays closed.
    void setOnAllBought(std::function<void()> fn) { onAllBought_ = std::move(fn); }

    // When all is bought: Pelora comes back, smells the flowers and walks off to the left
    // with the basket; `then` runs half a second after the basket has left.
    void carryAway(eng::Node* girl, eng::Timeline* girlTimeline, std::function<void()> then);

    // Touch handling; pick answers whether it took the touch.
    bool pick(eng::Vec2 point);
    void move(eng::Vec2 point);
    void release();

    int count() const { return static_cast<int>(items_.size()); }
    bool isReady(int i) const { return ready_[i]; }
    bool isInBasket(int i) const { return inBasket_[i]; }
    // A good is held or on its way (for good once everything is bought).
    bool isDragging() const { return dragging_; }
    eng::Node* basketBack() const { return basketBack_; }
    eng::Node* basketFront() const { return basketFront_; }

private:
    void drop();
    void slideHome();
    void afterDrop();
    void playIdles();
    std::string forItem(const std::string& pattern, int i) const;

    StoryScene& scene_;
    Layout layout_;
    std::vector<eng::Node*> items_, falling_, lying_;
    std::vector<eng::Timeline*> timelines_;
    std::vector<bool> ready_, inBasket_;
    eng::Node* basketBack_ = nullptr;
    eng::Node* basketFront_ = nullptr;
    eng::Node* arrow_ = nullptr;
    bool dragging_ = false;
    int selected_ = 0;
    std::function<void()> onAllBought_;
};

/*
 * Moves goods from shelf to basket, one at a time, using two kinds of state: a ready_ flag for
 * each good and a single dragging_ flag. build gathers the nodes and open sets the goods ready;
 * after that pick, move and release follow the finger, and move itself starts the drop on contact.
 * A good loses ready_ as soon as it falls or slides home, while dragging_ stays set until that
 * motion is over, which blocks the next pick. afterDrop then either frees the shop or reports that
 * everything is bought.
 */
#include "story/BasketShop.h"

#include <algorithm>

#include "engine/scene/Hit.h"
#include "engine/action/Composite.h"
#include "engine/action/InstantActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/scene/Node.h"
#include "engine/timeline/SceneFiles.h"
#include "engine/timeline/Timeline.h"
#include "story/StoryScene.h"

using namespace eng;

namespace {
constexpr Vec2 kBasketMouth{483.68f, 208.77f};
}

// The number of homes fixes the number of goods. targets is read with the same index, so it needs
// at least as many entries.
BasketShop::BasketShop(StoryScene& scene, Layout layout) : scene_(scene), layout_(std::move(layout)) {
    const size_t n = layout_.homes.size();
    ready_.assign(n, false);
    inBasket_.assign(n, false);
}

// Replaces the first "{i}" only: "item{i}.csb" with 3 becomes "item3.csb". A pattern without the
// mark comes back unchanged.
std::string BasketShop::forItem(const std::string& pattern, int i) const {
    std::string s = pattern;
    size_t at = s.find("{i}");
    if (at != std::string::npos) s.replace(at, 3, std::to_string(i));
    return s;
}

// Fills the lists in index order, so entry i of each belongs to the same good. It appends, so a
// second call would make count() larger than the flag lists.
void BasketShop::build(Node* root, Node* arrow) {
    arrow_ = arrow;
    basketBack_ = root->getChildByName("BasketBack");
    basketFront_ = root->getChildByName("BasketFront");
    const int n = static_cast<int>(layout_.homes.size());
    for (int i = 0; i < n; ++i) {
        std::string k = std::to_string(i);
        items_.push_back(root->getChildByName("item" + k));
        falling_.push_back(root->getChildByName("fallingItem" + k));
        lying_.push_back(basketBack_ ? basketBack_->getChildByName("insBasket" + k) : nullptr);
        Timeline* t = SceneFiles::loadTimeline(forItem(layout_.itemTimelineFile, i));
        if (items_.back()) items_.back()->runAction(t);
        timelines_.push_back(t);
    }
}

void BasketShop::open() {
    playIdles();
    std::fill(ready_.begin(), ready_.end(), true);
}

// Restarts the loop of every good, bought ones included. This also wakes the good that pick had
// paused at frame 0.
void BasketShop::playIdles() {
    for (int i = 0; i < count(); ++i) timelines_[i]->play(forItem(layout_.itemAnimation, i), true);
}

// Where boxes overlap, the good with the lowest index wins.
bool BasketShop::pick(Vec2 point) {
    if (dragging_) return false;
    for (int i = 0; i < count(); ++i) {
        if (!ready_[i] || !hits(items_[i], point)) continue;
        scene_.playEffect("cooking-cookies/put-in-basket.mp3", false);
        timelines_[i]->gotoFrameAndPause(0);
        items_[i]->setLocalZOrder(2);
        dragging_ = true;
        selected_ = i;
        return true;
    }
    return false;
}

void BasketShop::move(Vec2 point) {
    // Once drop has cleared the good's ready_ flag, further moves of the same finger are ignored,
    // so it cannot drop twice.
    if (!dragging_ || !ready_[selected_]) return;
    Node* item = items_[selected_];
    item->setPosition(point);
    arrow_->setVisible(true);
    if (item->getBoundingBox().intersectsRect(layout_.dropZone)) drop();
}

void BasketShop::release() {
    // After a drop the flag is already false, so lifting the finger does not send the falling good
    // home.
    if (dragging_ && ready_[selected_]) slideHome();
}

void BasketShop::drop() {
    const int i = selected_;
    arrow_->setVisible(false);
    ready_[i] = false;
    Vec2 target = layout_.targets[i];
    // Three nodes stand in for one good: the dragged one, the falling copy, then the copy lying in
    // the basket. The 0.5 second delay matches the fall, and afterDrop runs 0.2 + 0.5 + 0.2 = 0.9
    // seconds after the drop began.
    items_[i]->runAction(Sequence::create({
        MoveTo::create(0.2f, kBasketMouth),
        CallFunc::create([this, i, target] {
            items_[i]->setVisible(false);
            falling_[i]->setVisible(true);
            scene_.playEffect("cooking-cookies/put-items-in-basket.mp3", false);
            scene_.MoveInWithElasticity(falling_[i], target.x, target.y, 0.5f);
        }),
        DelayTime::create(0.5f),
        CallFunc::create([this, i] {
            falling_[i]->setVisible(false);
            lying_[i]->setVisible(true);
            inBasket_[i] = true;
        }),
        DelayTime::create(0.2f),
        CallFunc::create([this] { afterDrop(); }),
    }));
}

void BasketShop::slideHome() {
    const int i = selected_;
    arrow_->setVisible(false);
    // For the half second of the slide the good cannot be moved, and dragging_, still set, keeps
    // the others from being picked.
    ready_[i] = false;
    items_[i]->runAction(Sequence::create({
        MoveTo::create(0.5f, layout_.homes[i]),
        CallFunc::create([this, i] {
            ready_[i] = true;
            dragging_ = false;
            playIdles();
        }),
    }));
}

void BasketShop::carryAway(Node* girl, Timeline* girlTimeline, std::function<void()> then) {
    girl->runAction(Sequence::create({
        DelayTime::create(0.3f),
        MoveTo::create(0.5f, {1100.f, 263.f}),
        CallFunc::create([girlTimeline] { girlTimeline->play("smellingFlowers", false); }),
        DelayTime::create(3.33f),
        CallFunc::create([this, girl, then] {
            girl->runAction(MoveTo::create(1.f, {123.f, 263.f}));
            basketBack_->runAction(MoveTo::create(1.f, {-500.f, 61.68f}));
            basketFront_->runAction(Sequence::create({
                MoveTo::create(1.f, {-467.f, 104.67f}),
                DelayTime::create(0.5f),
                CallFunc::create(then),
            }));
        }),
    }));
}

void BasketShop::afterDrop() {
    // No good can be sliding home at this point, because dragging_ is still set. A false flag
    // therefore means bought: with three goods, the first drop leaves two flags true and the shop
    // goes on.
    if (std::any_of(ready_.begin(), ready_.end(), [](bool r) { return r; })) {
        dragging_ = false;
        playIdles();
        return;
    }
    if (onAllBought_) onAllBought_();  // still dragging: nothing can be picked again
}

/*
 * Drags a held tool with one finger and turns its overlapping moves into opacity steps until the
 * first layer passes the limit. Flags for armed, held and returning decide which calls take
 * effect, so a stray move or release does nothing. The sound object is shared, and its own flag
 * keeps repeated moves from starting the loop again.
 */
#include "story/Rub.h"

#include <algorithm>

#include "engine/action/Composite.h"
#include "engine/action/InstantActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/scene/Hit.h"
#include "engine/scene/Node.h"
#include "toolkit/Music.h"

using namespace eng;

void RubSound::start() {
    if (on_) return;
    on_ = true;
    music_.playEffect(file_, true);
}

void RubSound::stop() {
    if (!on_) return;
    on_ = false;
    music_.stopAllEffect();
}

uint8_t steppedOpacity(uint8_t opacity, int step) {
    // The sum is made in int before clamping, so 255 + 1 is 256 and becomes 255 instead of
    // wrapping to 0.
    return static_cast<uint8_t>(std::clamp(int(opacity) + step, 0, 255));
}

void Rub::setTool(Node* tool, Vec2 home) {
    tool_ = tool;
    home_ = home;
}

void Rub::setTarget(Node* target, std::vector<Layer> layers) {
    target_ = target;
    layers_ = std::move(layers);
    overlaps_ = 0;
}

bool Rub::pick(Vec2 point, int finger) {
    if (!armed_ || held_ || returning_ || !hits(tool_, point)) return false;
    held_ = true;
    finger_ = finger;
    if (onPick_) onPick_();
    return true;
}

Rub::Move Rub::move(Vec2 point, int finger) {
    if (!armed_ || !held_ || finger != finger_) return Move::Ignored;
    tool_->setPosition(point);
    if (!target_ || !tool_->getBoundingBox().intersectsRect(target_->getBoundingBox())) {
        sound_.stop();
        return Move::Off;
    }
    ++overlaps_;
    sound_.start();
    for (const Layer& l : layers_) l.node->setOpacity(steppedOpacity(l.node->getOpacity(), l.step));
    // From opacity 0 with step +1, the 150th overlapping move still answers Over and the 151st
    // finishes.
    if (layers_.empty() || layers_.front().node->getOpacity() <= kDoneAbove) return Move::Over;

    for (const Layer& l : layers_) l.node->setOpacity(l.step > 0 ? 255 : 0);
    sound_.stop();
    armed_ = false;
    // With held_ cleared, the later release returns early and does not send the tool home.
    held_ = false;
    return Move::Done;
}

void Rub::release(int finger) {
    if (!held_ || finger != finger_) return;
    held_ = false;
    returning_ = true;
    sound_.stop();
    tool_->runAction(Sequence::create({
        MoveTo::create(kHomeSeconds, home_),
        CallFunc::create([this] {
            returning_ = false;
            if (onHome_) onHome_();
        }),
    }));
}

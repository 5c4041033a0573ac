/*
 * Walks a panel through its parts one by one: the current part's animation plays, blinking opens
 * it to a tap, and the tap places it and schedules the next. An index and a ready flag for each
 * part hold all the progress. build must run first, because the later steps use the timeline and
 * part nodes it sets up.
 */
#include "story/PetalFlower.h"

#include "engine/scene/Hit.h"
#include "engine/action/Composite.h"
#include "engine/action/InstantActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/scene/Node.h"
#include "engine/timeline/SceneFiles.h"
#include "engine/timeline/Timeline.h"
#include "story/StoryScene.h"

using namespace eng;

void PetalFlower::build(Node* panel, const std::string& timelineFile) {
    panel_ = panel;
    timeline_ = SceneFiles::loadTimeline(timelineFile);
    if (panel_) panel_->runAction(timeline_);
    for (int i = 0; i < count(); ++i)
        petals_.push_back(panel_ ? panel_->getChildByName(parts_.name + std::to_string(i)) : nullptr);
}

std::string PetalFlower::anim(const char* what) const { return parts_.name + std::to_string(index_) + what; }

void PetalFlower::moveInCurrent() {
    timeline_->play(anim("MovesIn"), false);
    scene_.later(0.6f, [this] { blinkCurrent(); });
}

void PetalFlower::blinkCurrent() {
    timeline_->play(anim("Blinks"), true);
    ready_[index_] = true;
}

bool PetalFlower::tap(Vec2 point) {
    const int k = index_;
    if (!ready_[k] || !eng::hits(petals_[k], point)) return false;
    // Cleared at once, so a second tap while nextDelay runs cannot place the part again.
    ready_[k] = false;
    timeline_->play(anim("Placed"), false);
    scene_.playEffect(parts_.placeSound, false);
    scene_.later(parts_.nextDelay, [this] { next(); });
    return true;
}

void PetalFlower::next() {
    // With three parts the index goes 0, 1, 2 and stays at 2 when onDone_ runs.
    if (index_ < count() - 1) {
        ++index_;
        scene_.runAction(Sequence::create({
            CallFunc::create([this] { timeline_->play(anim("MovesIn"), false); }),
            DelayTime::create(0.6f),
            CallFunc::create([this] { blinkCurrent(); }),
        }));
        return;
    }
    if (onDone_) onDone_();
}

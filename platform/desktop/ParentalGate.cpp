/*
 * Holds back a request to open an address until someone has kept a button pressed for the set
 * time. request() stores the address and puts a panel on the active scene; the panel's touch and
 * key listeners end in finish(), which calls passed() or closed() on the gate. Both release the
 * panel, and only passed() delivers the address. Gate and panel point at each other, so whichever
 * goes first cuts the link.
 */
#include "platform/desktop/ParentalGate.h"

#include "engine/action/Actions.h"
#include "engine/core/Log.h"
#include "engine/director/Director.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "engine/scene/Hit.h"
#include "engine/scene/Layer.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

using namespace eng;

namespace platform {

// The panel over the game. It lives in the scene graph like any screen's popup and tells
// its gate when the check passed, was closed, or left with its screen.
class GatePanel : public Layer {
public:
    // build() must run before the panel enters a scene, because the listeners set up in onEnter()
    // use the buttons and bar it creates.
    static GatePanel* create(ParentalGate* gate) {
        GatePanel* p = createAndInit<GatePanel>();
        p->gate_ = gate;
        p->build();
        return p;
    }
    // For a gate that is being destroyed: finish() then has nobody to report to.
    void detach() { gate_ = nullptr; }

    void onEnter() override {
        Layer::onEnter();
        EventDispatcher& ed = Director::get().eventDispatcher();
        auto* touch = EventListenerTouchOneByOne::create();
        touch->setSwallowTouches(true);
        touch->onTouchBegan = [this](Touch* t, Event*) {
            Vec2 p = t->getLocation();
            if (hits(hold_, p)) startHolding();
            else if (hits(close_, p)) finish(false, "closed");
            return true;  // the game below sees nothing while the panel is up
        };
        touch->onTouchMoved = [this](Touch* t, Event*) {
            // Sliding off the button cancels the hold, and sliding back does not resume it; only a
            // new touch starts one.
            if (holding_ && !hits(hold_, t->getLocation())) stopHolding();
        };
        touch->onTouchEnded = [this](Touch*, Event*) { stopHolding(); };
        touch->onTouchCancelled = [this](Touch*, Event*) { stopHolding(); };
        ed.addEventListenerWithFixedPriority(touch, -ParentalGate::kZOrder, this);
        auto* keys = EventListenerKeyboard::create();
        // The press is stopped here and the release closes the panel, so both halves of the key
        // are consumed.
        keys->onKeyPressed = [](KeyCode k, Event* e) {
            if (k == KeyCode::BACK) e->stopPropagation();
        };
        keys->onKeyReleased = [this](KeyCode k, Event* e) {
            if (k != KeyCode::BACK) return;
            e->stopPropagation();
            finish(false, "closed with the back key");
        };
        ed.addEventListenerWithFixedPriority(keys, -ParentalGate::kZOrder, this);
    }

    void onExit() override {
        Layer::onExit();
        // Covers a screen that goes away under the panel. When finish() itself removed the panel,
        // done_ is already set and nothing is reported twice.
        if (!done_) finish(false, "gone with its screen");
    }

private:
    void build() {
        setName("gatePanel");
        auto place = [this](const char* picture, const char* name, Vec2 at, int z) {
            Sprite* s = Sprite::create(picture);
            s->setName(name);
            s->setPosition(at);
            addChild(s, z);
            return s;
        };
        Sprite* dim = place("desktop/gateDim.png", "gateDim", {0, 0}, 0);
        dim->setAnchorPoint({0, 0});
        place("desktop/gatePanel.png", "gateCard", {480, 330}, 1);
        place("desktop/gateText.png", "gateText", {480, 385}, 2);
        place("desktop/gateText2.png", "gateText2", {480, 345}, 2);
        hold_ = place("desktop/gateHold.png", "gateHold", {360, 272}, 2);
        close_ = place("desktop/gateClose.png", "gateClose", {600, 272}, 2);
        place("desktop/gateBarBack.png", "gateBarBack", {480, 210}, 2);
        bar_ = ProgressTimer::create(Sprite::create("desktop/gateBar.png"));
        bar_->setName("gateBar");
        bar_->setType(ProgressTimer::Type::Bar);
        // Midpoint and change rate make the bar grow from its left edge in width only.
        bar_->setMidpoint({0, 0.5f});
        bar_->setBarChangeRate({1, 0});
        bar_->setPercentage(0);
        bar_->setPosition({480, 210});
        addChild(bar_, 3);
    }

    void startHolding() {
        // Without a gate there is no hold time to read and nobody to tell.
        if (done_ || !gate_) return;
        holding_ = true;
        bar_->stopAllActions();
        bar_->setPercentage(0);
        // finish() comes only after the bar has filled. With holdSeconds at 3, letting go after 2
        // stops the sequence, and the next hold starts again from 0.
        bar_->runAction(Sequence::create({ProgressTo::create(float(gate_->settings().holdSeconds), 100.f),
                                          CallFunc::create([this] { finish(true, "passed"); })}));
    }

    void stopHolding() {
        if (!holding_ || done_) return;
        holding_ = false;
        bar_->stopAllActions();
        bar_->setPercentage(0);
    }

    // Once: the gate hears it, the panel leaves the screen.
    void finish(bool passed, const char* why) {
        if (done_) return;
        // Set before anything else, since the removal below can come back here through onExit().
        done_ = true;
        holding_ = false;
        bar_->stopAllActions();
        // The gate drops its reference to the panel during passed() or closed(); this one keeps
        // the object alive until the function ends.
        RefPtr<GatePanel> keep(this);
        if (ParentalGate* g = gate_) {
            gate_ = nullptr;
            if (passed) g->passed();
            else g->closed(why);
        }
        // Skipped when the panel is no longer on a running screen, as when onExit() led here.
        if (getParent() && isRunning()) removeFromParent();
    }

    ParentalGate* gate_ = nullptr;
    Sprite* hold_ = nullptr;
    Sprite* close_ = nullptr;
    ProgressTimer* bar_ = nullptr;
    bool holding_ = false;
    bool done_ = false;
};

ParentalGate::ParentalGate(ParentalGateSettings settings) : settings_(settings) {}

// Detaches before removing, so that the panel's onExit() does not call back into a gate being
// destroyed. A pending address is dropped unopened.
ParentalGate::~ParentalGate() {
    if (!panel_) return;
    panel_->detach();
    if (panel_->getParent()) panel_->removeFromParent();
    panel_.reset();
}

bool ParentalGate::isShowing() const { return static_cast<bool>(panel_); }

void ParentalGate::request(const std::string& url) {
    double now = Director::get().getTotalTime();
    // A new run restarts the clock; an earlier request from before it is not recent.
    bool recent = lastRequestAt_ >= 0 && now >= lastRequestAt_ && now - lastRequestAt_ < settings_.mergeSeconds;
    // With mergeSeconds at 1, a request at 10.0 absorbs one at 10.4 but not one at 11.2, unless
    // the panel is still up. Merged requests do not extend the time.
    if (panel_ || recent) {
        Log::line("open: merged a repeated request for " + url);
        return;
    }
    // Noted before the checks below, so repeats are merged even when the panel is disabled.
    lastRequestAt_ = now;
    if (!settings_.enabled) {
        Director::get().deliverURL(url);
        return;
    }
    Scene* scene = Director::get().getActiveScene();
    // The request is dropped, not kept for a later screen.
    if (!scene) {
        Log::line("open: no screen to ask a grown-up on; " + url + " not opened");
        return;
    }
    pending_ = url;
    panel_ = GatePanel::create(this);
    scene->addChild(panel_.get(), kZOrder);
    Log::line("open: asking a grown-up before opening " + url);
}

void ParentalGate::passed() {
    std::string url = std::move(pending_);
    // The gate is idle again before the address goes out. deliverURL() is used because openURL
    // would lead back to this gate.
    release();
    Log::line("open: the grown-up check passed");
    Director::get().deliverURL(url);
}

// `why` completes the log sentence, as in "was closed with the back key".
void ParentalGate::closed(const char* why) {
    std::string url = std::move(pending_);
    release();
    Log::line(std::string("open: the grown-up check was ") + why + "; " + url + " not opened");
}

void ParentalGate::release() {
    // A moved-from string has no guaranteed content, so it is emptied explicitly.
    pending_.clear();
    panel_.reset();  // the panel keeps itself alive until it is off the screen
}

}  // namespace platform

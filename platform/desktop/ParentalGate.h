// The grown-up check in front of every link out on the desktop (store pages, the
// more-games button, web pages): the platform side's way of opening an address, so the
// game's side of the bridge does not change.
//
// A request shows a panel drawn over the game ("gatePanel", on top of the active scene):
// a grown-up holds the "gateHold" button until its bar is full (holdSeconds); then the
// panel closes and the address goes out through the backend (Director::deliverURL). The
// "gateClose" button or the back key closes it and nothing opens. While it is up it takes
// every touch and the back key, so a child's taps reach neither the game nor a second
// browser.
//
// Requests are merged: one that comes while the panel is up, or within mergeSeconds of
// the last one (on the game's clock), is dropped with a log line. A panel that leaves
// with its screen (the game switched screens) takes its request with it.
//
// With `enabled` false the check is skipped (the merging still applies).
#pragma once

#include <string>

#include "engine/core/Ref.h"

namespace eng {
class Node;
}

namespace platform {

class GatePanel;

struct ParentalGateSettings {
    bool enabled = true;
    double holdSeconds = 3.0;
    double mergeSeconds = 1.0;
};

class ParentalGate {
public:
    explicit ParentalGate(ParentalGateSettings settings = {});
    ~ParentalGate();
    ParentalGate(const ParentalGate&) = delete;
    ParentalGate& operator=(const ParentalGate&) = delete;

    // What the director's gate calls for every address the game opens.
    void request(const std::string& url);

    bool isShowing() const;
    // The address waiting for the check ("" when none).
    const std::string& pending() const { return pending_; }
    const ParentalGateSettings& settings() const { return settings_; }

    static constexpr int kZOrder = 100000;  // over everything a screen puts up

private:
    friend class GatePanel;
    void passed();
    void closed(const char* why);
    void release();

    ParentalGateSettings settings_;
    eng::RefPtr<GatePanel> panel_;
    std::string pending_;
    double lastRequestAt_ = -1;
};

}  // namespace platform

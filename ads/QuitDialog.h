// The quit dialog that both back-key popups build, and the ways out they share: the store
// pages and ending the game.
//
// Two scene files: "exitMenu.csb" (child "text" holding "yes" and "no") and, when the
// cross-promotion picture is on disk, "exitMenuLand.csb" ("text" holding "rateus",
// "yes", "no", "exitAd_0", "exitAd_1"). The dialog is placed at (480, 320), anchor
// (0.5, 0.5), global z 20, with its timeline run on it and paused at frame 0, where the
// scene files rest it outside the screen; "exitIn" slides it in, "exitOut" out again.
//
// The promotion variant shows one row of the exit picture's 2 x 2 icons (200 x 200 each)
// on its two app icons, drawn at random each time it opens, and links them to the exit
// feed's ids of that row.
#pragma once

#include <string>
#include <vector>

#include "ads/PromotionFeeds.h"
#include "engine/core/Math.h"

namespace eng {
class Node;
class Sprite;
class Timeline;
}  // namespace eng

class QuitDialog {
public:
    enum class Button { No, RateUs, App0, App1, Yes };

    // Builds the default variant on `parent` (z 0).
    void buildDefault(eng::Node* parent);
    // Builds the promotion variant from the downloaded exit picture and the stored exit
    // feed; false, with nothing built, when either cannot be used.
    bool buildPromotion(eng::Node* parent);

    bool isBuilt() const { return node != nullptr; }
    bool isPromotion() const { return promotion_; }

    // Draws the row (0 or 1) and shows its icons.
    void drawRow();
    int row() const { return row_; }
    // The store page of the app under icon 0 or 1 in the row shown ("" when its id is
    // not a store id).
    std::string appPage(int icon) const;

    void playIn();
    void playOut();

    // The buttons whose box holds the point (world coordinates, tested in the space of
    // "text"), in the order the popups act on them.
    std::vector<Button> buttonsAt(eng::Vec2 world) const;

    eng::Node* node = nullptr;  // the dialog's root
    eng::Timeline* timeline = nullptr;
    eng::Node* text = nullptr;
    eng::Node* yes = nullptr;
    eng::Node* no = nullptr;
    eng::Node* rateUs = nullptr;
    eng::Sprite* app0 = nullptr;
    eng::Sprite* app1 = nullptr;

private:
    void build(eng::Node* parent, const char* file);
    void showRow();

    bool promotion_ = false;
    int row_ = 0;
    promo::ExitFeed feed_;
};

// This app's own store page (rate us).
std::string ownStorePage();
// The maker's privacy page on the feed server; "" offline.
std::string privacyPage();
// Opens an address through the platform; an empty one (an id that is not a store id, no
// server) opens nothing and says so in the log.
void openAddress(const std::string& url, const char* what);
// "yes": ends the game once every setting is on disk (status 0); when the settings store
// cannot make its values durable the game still ends, with status 1 and a log line.
void quitGame();

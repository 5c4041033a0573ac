// mainAd: the more-apps popup of the main menu, which owns the back key there. It holds
// a promotion panel for one of the maker's apps ("ad" with its close "cross"), a cycling
// icon of four new apps ("newImg"), a privacy button with its page ("privacyBtn",
// "modal" with "cross", "link" and "btnOk"), and a quit dialog of its own. What shows is
// steered by the rules feed and the pictures the promotion downloader left on disk;
// without them (offline) the privacy page slides in by itself and the back key closes
// it, then opens and closes the quit dialog.
//
// Like the exit popup it never claims a touch, and its listeners come back when it
// enters the stage.
#pragma once

#include "ads/PopupListeners.h"

#include <array>
#include <functional>
#include <string>

#include "ads/QuitDialog.h"
#include "ads/loadAd.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/input/Event.h"

namespace eng {
class Event;
class EventListenerKeyboard;
class EventListenerTouchOneByOne;
class Menu;
class Node;
class Sprite;
class Timeline;
class Touch;
struct HttpResponse;
}  // namespace eng

class mainAd : public loadAd {
public:
    // The popup for the main menu `layer` (its menu may be null); the caller adds it.
    static mainAd* createmainAd(eng::Menu* menu, eng::Node* layer);

    void onEnter() override;

    // The panel, icon and privacy parts: without usable rules (the privacy page comes in
    // by itself), and from the stored rules once the feed server answered.
    void loadDefault();
    void onHttpRequestCompleted(const eng::HttpResponse& response);
    // The quit dialog: default, and the promotion one once the feed server answered.
    void loadDefault2();
    void onHttpRequestCompleted2(const eng::HttpResponse& response);
    // Starts the new-apps icon cycle (a cell every 0.7 s).
    void animateNewApps();

    bool isQuitDialogOpen() const { return quitOpen; }
    bool isPrivacyOpen() const { return privacyOpen; }
    bool switchA() const { return switchOn[0]; }
    bool switchB() const { return switchOn[1]; }
    int shownCell() const { return cellShown; }
    const QuitDialog& dialog() const { return quit; }

private:
    mainAd() = default;
    bool initWithHost(eng::Menu* menu, eng::Node* layer);
    void applyStoredRules();
    void listen();
    bool onTouchBegan(eng::Touch* touch, eng::Event* event);
    void onKeyReleased(eng::KeyCode key, eng::Event* event);
    bool panelOpaque() const;
    // The touch rules, one each.
    void closePanel(bool openPromotedApp);
    void openNewApp();
    void openPrivacy();
    void closePrivacy();
    void followPrivacyLink();
    void restorePrivacyButton();
    void quitDialogRules(eng::Vec2 world);
    void openQuitDialog();
    void closeQuitDialog(bool byKey);
    void buildQuitDialog(bool promotion);
    // After `delay`: open the gate, enable the host menu and run `then`.
    void afterDelay(float delay, std::function<void()> then);
    void fitPanelPicture();
    void showCell(int cell);

    QuitDialog quit;
    eng::Menu* buttons = nullptr;  // the host's menu
    eng::Node* host = nullptr;
    eng::Node* root = nullptr;  // "mainAd.csb"
    eng::Timeline* timeline = nullptr;
    eng::Sprite* ad = nullptr;
    eng::Node* adCross = nullptr;
    eng::Sprite* newImg = nullptr;
    eng::Node* newAppImages = nullptr;
    eng::Node* privacyBtn = nullptr;
    eng::Node* modal = nullptr;
    eng::Node* modalCross = nullptr;
    eng::Node* link = nullptr;
    eng::Node* btnOk = nullptr;
    PopupListeners listeners;

    std::array<bool, 2> switchOn{false, true};  // rules feed fields 0 (A) and 1 (B)
    std::string promotedId;
    std::array<std::string, 4> newAppIds;
    eng::Size panelSlot;  // the panel's size in the scene file
    float cellSize = 150;
    int cellIndex = 0;
    int cellShown = 2;  // the icon shows the sheet's (0, 150) cell until the cycle starts
    bool onMainMenu = false;
    bool adReady = false, exitReady = false, thumbReady = false;
    bool quitOpen = false;
    bool privacyOpen = false;
    bool defaultDialogPending = true;
    bool privacyClosedOnce = false;
};

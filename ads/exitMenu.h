// exitMenu: the back-key popup of the story scenes, the selection map and the photo
// screen. The back key slides the quit dialog in (closing the touch gate and hiding the
// banner) and out again (the banner state comes back, touches return 0.5 s later). With
// the cross-promotion picture on disk and the feed server answering, the dialog also has
// a rate-us button and two of the maker's apps. Creating it asks the promotion
// downloader for what is still missing and runs the banner step on the host.
//
// The popup never claims a touch: the screen below gets every touch as well.
//
// Its listeners come back when it enters the stage: a screen is often built before the
// screen it replaces removes every listener (home, next), and the back key must work
// on the new one.
#pragma once

#include "ads/PopupListeners.h"

#include "ads/QuitDialog.h"
#include "ads/loadAd.h"
#include "engine/core/Ref.h"
#include "engine/input/Event.h"

namespace eng {
class Event;
class EventListenerKeyboard;
class EventListenerTouchOneByOne;
class Menu;
class Node;
class Touch;
struct HttpResponse;
}  // namespace eng

class exitMenu : public loadAd {
public:
    // The popup for the host `layer` (and its button menu, may be null), or null when
    // it cannot be made. The caller adds it.
    static exitMenu* createExitMenu(eng::Menu* menu, eng::Node* layer);

    void onEnter() override;

    // Build the default / the promotion dialog (the latter on the feed's answer).
    void loadDefault();
    void onHttpRequestCompleted(const eng::HttpResponse& response);

    bool isDialogOpen() const { return dialogOpen; }
    bool isTouchBlocked() const { return touchBlocked; }
    const QuitDialog& dialog() const { return quit; }

private:
    exitMenu() = default;
    bool initWithHost(eng::Menu* menu, eng::Node* layer);
    void buildDialog(bool promotion);
    void listen();
    bool onTouchBegan(eng::Touch* touch, eng::Event* event);
    void onKeyReleased(eng::KeyCode key, eng::Event* event);
    void openDialog();
    void closeDialog();
    // Opens the gate after `delay`, unless the dialog opened again meanwhile.
    void openGateLater(float delay);
    void bannerStep();

    QuitDialog quit;
    eng::Menu* buttons = nullptr;  // the host's menu
    eng::Node* host = nullptr;
    PopupListeners listeners;
    bool dialogOpen = false;
    bool touchBlocked = true;
    bool onMainMenu = false;
    bool onLoading = false;
    bool pictureReady = false;
    unsigned gateRequests = 0;  // counts the dialog's openings, so a stale delayed opening of the gate does nothing
};

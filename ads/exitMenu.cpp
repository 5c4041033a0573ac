/*
 * Runs the popup layer that opens and closes the quit dialog on the back key and acts on touches
 * of its buttons. initWithHost either builds the default dialog at once or waits for the feed
 * server's answer; until buildDialog has run, touchBlocked keeps both input handlers idle.
 * openDialog and closeDialog switch the ad, the host's scale, the menu and the scene's touch gate
 * together. Closing opens the gate after a delay, and gateRequests tells whether that opening
 * still applies.
 */
#include "ads/exitMenu.h"

#include <new>

#include "ads/Promotion.h"
#include "app/Keys.h"
#include "app/Store.h"
#include "bridge/NDKHelper.h"
#include "engine/action/Composite.h"
#include "engine/action/InstantActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/director/Director.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "engine/net/HttpClient.h"
#include "engine/net/NetConfig.h"
#include "engine/ui/Menu.h"

using namespace eng;

namespace {
constexpr float kGateDelay = 0.5f;

bool isBackKey(KeyCode k) { return k == KeyCode::BACK || k == KeyCode::ESCAPE || k == KeyCode::BACKSPACE; }
}  // namespace

// Null when the allocation or the init fails, as it does for a null layer. A null menu is
// accepted, which is why `buttons` is tested before use.
exitMenu* exitMenu::createExitMenu(Menu* menu, Node* layer) {
    auto* popup = new (std::nothrow) exitMenu();
    if (!popup) return nullptr;
    if (!popup->initWithHost(menu, layer)) {
        popup->release();
        return nullptr;
    }
    popup->autorelease();
    return popup;
}

bool exitMenu::initWithHost(Menu* menu, Node* layer) {
    if (!Layer::init() || !layer) return false;
    buttons = menu;
    host = layer;
    onMainMenu = store::getBool(keys::isOnMain, false);
    onLoading = store::getBool(keys::isOnLoading, false);
    // Read once: a picture that arrives later does not change the dialog this popup builds.
    pictureReady = store::getBool(keys::downloadExitImageComplete, false);
    // No dialog exists yet, so this call registers only the touch listener; buildDialog calls
    // again to add the keys.
    listen();

    Promotion::instance()->callForLinks();
    bannerStep();

    // Must be set before loadDefault, which clears it again through buildDialog.
    touchBlocked = true;
    if (!pictureReady) {
        loadDefault();
        return true;
    }
    // The picture is on disk; the dialog that shows it needs the feed server to answer.
    HttpRequest request;
    request.url = NetConfig::feedUrl(promo::kExitFeedPath);
    request.tag = "Get Response";
    request.connectTimeout = 4.0;
    // The answer may come after the popup is gone; the weak reference then gives null and the
    // answer is dropped.
    request.callback = [self = WeakRef<exitMenu>(this)](const HttpResponse& r) {
        if (exitMenu* popup = self.get()) popup->onHttpRequestCompleted(r);
    };
    HttpClient::getInstance().send(std::move(request));
    return true;
}

void exitMenu::onEnter() {
    loadAd::onEnter();
    listen();
}

void exitMenu::listen() {
    listeners.listen(this, quit.isBuilt(), [this](Touch* t, Event* e) { return onTouchBegan(t, e); },
                     [this](KeyCode k, Event* e) { onKeyReleased(k, e); });
}

// The ad is asked for first; on the main menu or loading screen the second part takes it back and
// returns the host to full height.
void exitMenu::bannerStep() {
    NDKHelper::SendMessageWithParams("showAd");
    setSceneScale(host);
    if (onMainMenu || onLoading) {
        NDKHelper::SendMessageWithParams("hideAd");
        host->setScaleY(1.0f);
    }
}

// --- the dialog ----------------------------------------------------------------------------

void exitMenu::loadDefault() { buildDialog(false); }

// Only the status counts here. The body is not read: the promotion dialog is built from the feed
// text already in the settings store, and any other status leads to the default dialog.
void exitMenu::onHttpRequestCompleted(const HttpResponse& response) { buildDialog(response.responseCode == 200); }

void exitMenu::buildDialog(bool promotion) {
    if (quit.isBuilt()) return;
    // A false from buildPromotion means nothing was built, so the default dialog can follow in the
    // same call.
    if (!promotion || !quit.buildPromotion(this)) quit.buildDefault(this);
    touchBlocked = false;
    dialogOpen = false;
    listen();
}

void exitMenu::openDialog() {
    quit.drawRow();
    dialogOpen = true;
    // Makes any gate opening still waiting from an earlier close out of date.
    ++gateRequests;
    NDKHelper::SendMessageWithParams("hideAd");
    host->setScaleY(1.0f);
    disableSceneTouch();
    quit.playIn();
    if (buttons) buttons->setEnabled(false);
}

void exitMenu::closeDialog() {
    dialogOpen = false;
    // The loading state may have changed since the popup was made, and bannerStep depends on it;
    // onMainMenu keeps its first value.
    onLoading = store::getBool(keys::isOnLoading, false);
    bannerStep();
    openGateLater(kGateDelay);
    quit.playOut();
    if (buttons) buttons->setEnabled(true);
}

// The count is captured when the delay starts. Closing at count 1 and reopening within 0.5 seconds
// makes it 2, so the delayed call finds 1 != 2 and the scene under the open dialog stays blocked.
void exitMenu::openGateLater(float delay) {
    unsigned request = gateRequests;
    runAction(Sequence::create({DelayTime::create(delay), CallFunc::create([this, request] {
                                    if (request == gateRequests) enableSceneTouch();
                                })}));
}

// --- input ---------------------------------------------------------------------------------

void exitMenu::onKeyReleased(KeyCode key, Event*) {
    if (!isBackKey(key) || touchBlocked) return;
    if (dialogOpen) {
        closeDialog();
    } else {
        openDialog();
    }
}

bool exitMenu::onTouchBegan(Touch* touch, Event*) {
    // A dialog sliding away (or resting out of sight) takes no touches: a second tap on
    // "no" must not bring it back, a late one on "yes" must not end the game.
    if (touchBlocked || !dialogOpen) return false;
    // `break` leaves only the switch, so with overlapping boxes each button under the point acts
    // in turn, in the order buttonsAt gives.
    for (QuitDialog::Button b : quit.buttonsAt(touch->getLocation())) {
        switch (b) {
            case QuitDialog::Button::No: closeDialog(); break;
            case QuitDialog::Button::RateUs:
                closeDialog();
                openAddress(ownStorePage(), "rate us");
                break;
            case QuitDialog::Button::App0:
            case QuitDialog::Button::App1: {
                std::string page = quit.appPage(b == QuitDialog::Button::App0 ? 0 : 1);
                closeDialog();
                openAddress(page, "the app");
                openGateLater(kGateDelay);
                break;
            }
            // Returns at once, so nothing more is handled after the game was told to end.
            case QuitDialog::Button::Yes: quitGame(); return false;
        }
    }
    return false;
}

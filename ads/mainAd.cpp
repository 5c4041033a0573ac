/*
 * Runs the main menu popup: it loads the scene file, fills it from stored rules and downloaded
 * pictures, and turns touches and the back key into slides of the panel, the privacy page and the
 * quit dialog. initWithHost starts two separate paths, one for panel, icon and privacy page, one
 * for the quit dialog, and each ends in a default or a promotion build. quitOpen and privacyOpen
 * record what is in view and decide which rule a touch or key press meets. Moves that shut the
 * touch gate rely on afterDelay to open it again, except the opening of the quit dialog, which
 * leaves that to its closing.
 */
#include "ads/mainAd.h"

#include <algorithm>
#include <new>

#include "ads/Promotion.h"
#include "app/Keys.h"
#include "app/Store.h"
#include "bridge/NDKHelper.h"
#include "engine/action/Composite.h"
#include "engine/action/InstantActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/assets/FileUtils.h"
#include "engine/assets/Texture.h"
#include "engine/assets/TextureCache.h"
#include "engine/director/Director.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "engine/net/HttpClient.h"
#include "engine/net/NetConfig.h"
#include "engine/ui/Menu.h"
#include "engine/scene/Sprite.h"
#include "engine/timeline/SceneFiles.h"
#include "engine/timeline/Timeline.h"

using namespace eng;

namespace {

// How long the touch gate stays shut after a panel, page or dialog starts to move, so that touches
// during the slide do not reach the scene.
constexpr float kGateDelay = 0.5f;
constexpr float kSlideInDelay = 0.1f;
constexpr float kCycleStep = 0.7f;
// "ad" counts as showing from this opacity on.
constexpr uint8_t kShowingOpacity = 251;

bool isBackKey(KeyCode k) { return k == KeyCode::BACK || k == KeyCode::ESCAPE || k == KeyCode::BACKSPACE; }

// The child's box (in its parent's space) holds the world point.
bool hitIn(const Node* child, Vec2 world) {
    // Visibility is not looked at here, so callers test it themselves where a hidden node must not
    // react.
    if (!child || !child->getParent()) return false;
    return child->getBoundingBox().containsPoint(child->getParent()->convertToNodeSpace(world));
}

// A downloaded picture that is on disk and decodes, at least `minW` x `minH`; else null.
Texture* pictureOnDisk(const char* pathKey, int minW = 1, int minH = 1) {
    // "NULL" is the stored mark for no path, and also the default when the key is absent.
    std::string path = store::getString(pathKey, "NULL");
    if (path == "NULL" || !FileUtils::get().isFileExist(path)) return nullptr;
    Texture* t = TextureCache::get().addImage(path);
    return t && t->width() >= minW && t->height() >= minH ? t : nullptr;
}

// Opacity drops along with visibility, so a hidden panel fails both tests of panelOpaque.
void hide(Node* n) {
    if (!n) return;
    n->setVisible(false);
    n->setOpacity(0);
}

void show(Node* n) {
    if (!n) return;
    n->setVisible(true);
    n->setOpacity(255);
}

bool visible(const Node* n) { return n && n->isVisible(); }

}  // namespace

mainAd* mainAd::createmainAd(Menu* menu, Node* layer) {
    auto* popup = new (std::nothrow) mainAd();
    if (!popup) return nullptr;
    // The new object starts with one reference. A failed init releases it here; otherwise
    // autorelease takes it over, and the caller must add the popup to keep it.
    if (!popup->initWithHost(menu, layer)) {
        popup->release();
        return nullptr;
    }
    popup->autorelease();
    return popup;
}

bool mainAd::initWithHost(Menu* menu, Node* layer) {
    // A null host is refused here because opening and closing the quit dialog use it without a
    // test.
    if (!Layer::init() || !layer) return false;
    buttons = menu;
    host = layer;
    cellSize = 150;
    onMainMenu = store::getBool(keys::isOnMain, false);
    // These flags are read once. A download that finishes later does not change this popup, just
    // the next one created.
    adReady = store::getBool(keys::downloadAdImageComplete, false);
    exitReady = store::getBool(keys::downloadExitImageComplete, false);
    thumbReady = store::getBool(keys::downloadThumbImageComplete, false);

    listen();
    store::setBool(keys::isAdShowing, false);
    defaultDialogPending = true;
    quitOpen = privacyOpen = privacyClosedOnce = false;
    switchOn = {false, true};

    root = SceneFiles::loadNode("mainAd.csb");
    timeline = SceneFiles::loadTimeline("mainAd.csb");
    root->setPosition({480, 320});
    root->setAnchorPoint({0.5f, 0.5f});
    root->setGlobalZOrder(20);
    addChild(root, 0);
    root->runAction(timeline);
    // Held at frame 0, the parts stay at their starting places until one of the named animations
    // is played.
    timeline->gotoFrameAndPause(0);
    // A part missing from the scene file, or of another type, leaves a null pointer, which the
    // helpers and rules below test for.
    ad = dynamic_cast<Sprite*>(root->getChildByName("ad"));
    adCross = ad ? ad->getChildByName("cross") : nullptr;
    // The size must be taken now, because a downloaded picture set as the texture later changes
    // the content size.
    if (ad) panelSlot = ad->getContentSize();
    newImg = dynamic_cast<Sprite*>(root->getChildByName("newImg"));
    newAppImages = newImg ? newImg->getChildByName("newAppImages") : nullptr;
    privacyBtn = root->getChildByName("privacyBtn");
    modal = root->getChildByName("modal");
    if (modal) {
        modalCross = modal->getChildByName("cross");
        link = modal->getChildByName("link");
        btnOk = modal->getChildByName("btnOk");
    }
    if (link) {
        link->setPosition({13, 220});
        link->setAnchorPoint({0, 0});
    }
    if (!adReady) hide(ad);
    if (!thumbReady) hide(newImg);

    // Opens the gate after a second even if the feed server has not answered by then.
    runAction(Sequence::create({DelayTime::create(1.0f), CallFunc::create([] { enableSceneTouch(); })}));

    // Sends a request and routes its result: status 200 goes to `answered`, anything else to
    // `fallback`. The callback holds a weak reference, so an answer that arrives after the popup
    // is gone is dropped and does not keep it alive.
    auto check = [self = WeakRef<mainAd>(this)](const char* path, void (mainAd::*answered)(const HttpResponse&),
                                                 void (mainAd::*fallback)()) {
        HttpRequest request;
        request.url = NetConfig::feedUrl(path);
        request.tag = "Get Response";
        request.connectTimeout = 4.0;
        request.callback = [self, answered, fallback](const HttpResponse& r) {
            mainAd* popup = self.get();
            if (!popup) return;
            if (r.responseCode == 200) {
                (popup->*answered)(r);
            } else {
                (popup->*fallback)();
            }
        };
        HttpClient::getInstance().send(std::move(request));
    };
    // Without stored rules an answer would have nothing to apply, so the default comes at once and
    // no request is sent. The quit dialog below follows the same pattern with its picture flag.
    if (store::getString(keys::rulesMetaResponce, "NULL") == "NULL") {
        loadDefault();
    } else {
        check(promo::kRulesFeedPath, &mainAd::onHttpRequestCompleted, &mainAd::loadDefault);
    }
    if (!exitReady) {
        loadDefault2();
    } else {
        check(promo::kExitFeedPath, &mainAd::onHttpRequestCompleted2, &mainAd::loadDefault2);
    }
    return true;
}

void mainAd::onEnter() {
    loadAd::onEnter();
    listen();
}

void mainAd::listen() {
    // Called at the start, when the quit dialog is built and on entering the stage, so the
    // listeners are set up with the current state of the dialog.
    listeners.listen(this, quit.isBuilt(), [this](Touch* t, Event* e) { return onTouchBegan(t, e); },
                     [this](KeyCode k, Event* e) { onKeyReleased(k, e); });
}

// This just queues the work: code after the call runs first, as in closeQuitDialog, which starts
// its slide straight afterwards. When the time is up the gate opens first, then `then` runs, then
// the menu is enabled.
void mainAd::afterDelay(float delay, std::function<void()> then) {
    runAction(Sequence::create({DelayTime::create(delay), CallFunc::create([this, then = std::move(then)] {
                                    enableSceneTouch();
                                    if (then) then();
                                    if (buttons) buttons->setEnabled(true);
                                })}));
}

// --- panel, icon and privacy parts ---------------------------------------------------------

void mainAd::loadDefault() {
    // Without usable rules the icon never gets its sheet: no placeholder is shown.
    hide(newImg);
    // A hidden button is also what lets onTouchBegan accept the page's cross and its OK button.
    if (privacyBtn) privacyBtn->setVisible(false);
    enableSceneTouch();
    setScaleY(1.0f);
    store::setBool(keys::isAdShowing, true);
    // Set before the slide starts, so a back key within that 0.1 s already treats the page as
    // open.
    privacyOpen = true;
    runAction(Sequence::create({DelayTime::create(kSlideInDelay), CallFunc::create([this] {
                                    timeline->play("policyInComing", false);
                                })}));
}

// The body of the answer is not read. Status 200 just shows that the server can be reached; the
// rules come from the store.
void mainAd::onHttpRequestCompleted(const HttpResponse&) { applyStoredRules(); }

void mainAd::applyStoredRules() {
    auto rules = promo::parseRulesFeed(store::getString(keys::rulesMetaResponce, "NULL"));
    if (!rules) {  // also "", "NULL" and text that is not a rules feed
        loadDefault();
        return;
    }
    switchOn = {rules->switchA, rules->switchB};
    Promotion::applyTimings(*rules);
    promotedId = rules->promotedId;
    newAppIds = rules->newAppIds;
    const bool a = switchOn[0], b = switchOn[1];

    // The sheet holds two by two cells of 150, so a picture under 300 x 300 is turned down and the
    // icon stays as it was.
    Texture* sheet = thumbReady ? pictureOnDisk(keys::newImagePath, 2 * int(cellSize), 2 * int(cellSize)) : nullptr;
    if (sheet && newImg) {
        newImg->setTexture(sheet);
        showCell(2);
        show(newImg);
        if (newAppImages) {
            newAppImages->setPosition({75.9f, 85.76f});
            show(newAppImages);
        }
        animateNewApps();
    }

    // With A off the button is hidden, with A on and B off it is shown, and with both on it keeps
    // the state from the scene file.
    if (privacyBtn && !a) privacyBtn->setVisible(false);
    if (privacyBtn && a && !b) privacyBtn->setVisible(true);
    if (!(a && b)) store::setBool(keys::isAdShowing, true);

    Texture* panel = adReady ? pictureOnDisk(keys::adImagePath) : nullptr;
    if (panel && ad) {
        ad->setTexture(panel);
        fitPanelPicture();
        enableSceneTouch();
        // B off slides the panel in, B on with A off slides the privacy page in, and both on
        // slides in neither. This is reached just when the panel picture could be loaded.
        runAction(Sequence::create({DelayTime::create(kSlideInDelay), CallFunc::create([this, a, b] {
                                        if (!b) {
                                            timeline->play("adIncoming", false);
                                        } else if (!a) {
                                            privacyOpen = true;
                                            timeline->play("policyInComing", false);
                                        }
                                    })}));
    }
}

// A panel picture of any size is shown within the place the scene file gives the panel,
// with its close cross kept at the picture's corner and at its own size.
void mainAd::fitPanelPicture() {
    // For a slot of 400 x 300 and a picture of 800 x 500, s is min(1, 0.5, 0.6) = 0.5, so the
    // picture shows at 400 x 250. The 1 in the minimum keeps small pictures from being enlarged.
    Size slot = panelSlot;
    Size pic = ad->getContentSize();
    if (pic.width <= 0 || pic.height <= 0 || slot.width <= 0 || slot.height <= 0) return;
    float s = std::min({1.f, slot.width / pic.width, slot.height / pic.height});
    ad->setScale(s);
    if (adCross) {
        // The cross is a child of the panel and shrinks with it, so its distance and scale are
        // divided by s. A cross 20 from the slot's corner goes 40 from the picture's corner, which
        // shows as 20 again at s = 0.5. The sums start from the cross's present place and scale,
        // so a second call could move it again.
        Vec2 fromCorner{slot.width - adCross->getPositionX(), slot.height - adCross->getPositionY()};
        adCross->setPosition({pic.width - fromCorner.x / s, pic.height - fromCorner.y / s});
        adCross->setScale(adCross->getScaleX() / s, adCross->getScaleY() / s);
    }
}

void mainAd::animateNewApps() {
    // cellIndex starts at 0 and is raised before use, so the icon goes from its first cell 2 to 1,
    // 2, 3, 0 and round again.
    runAction(RepeatForever::create(Sequence::create({DelayTime::create(kCycleStep), CallFunc::create([this] {
                                                          cellIndex = (cellIndex + 1) % 4;
                                                          showCell(cellIndex);
                                                      })})));
}

void mainAd::showCell(int cell) {
    // Kept for openNewApp, which uses it as an index into the four app ids, so it must stay within
    // 0 to 3. Column is the remainder and row the quotient by 2: cell 3 gives the corner (150,
    // 150).
    cellShown = cell;
    Rect r{cellSize * float(cell % 2), cellSize * float(cell / 2), cellSize, cellSize};
    Texture* t = newImg ? newImg->getTexture() : nullptr;
    // Never a rectangle outside the picture.
    if (t && r.origin.x + r.size.width <= float(t->width()) && r.origin.y + r.size.height <= float(t->height()))
        newImg->setTextureRect(r);
}

// --- the quit dialog ------------------------------------------------------------------------

void mainAd::loadDefault2() { buildQuitDialog(false); }

void mainAd::onHttpRequestCompleted2(const HttpResponse&) { buildQuitDialog(true); }

void mainAd::buildQuitDialog(bool promotion) {
    // The first build wins; a later call leaves the dialog as it is.
    if (quit.isBuilt()) return;
    // A promotion dialog that cannot be built falls back to the default one. defaultDialogPending
    // is cleared just in that case, and onKeyReleased depends on it.
    if (!promotion || !quit.buildPromotion(this)) {
        quit.buildDefault(this);
        defaultDialogPending = false;
    }
    listen();
}

void mainAd::openQuitDialog() {
    quit.playIn();
    quitOpen = true;
    NDKHelper::SendMessageWithParams("hideAd");
    // Undoes the banner squeeze while the dialog is up, since the banner is hidden too.
    host->setScaleY(1.0f);
    restorePrivacyButton();
    privacyOpen = false;
    // No reopening is queued here: the gate and the menu stay shut until closeQuitDialog hands
    // them to afterDelay.
    disableSceneTouch();
    if (buttons) buttons->setEnabled(false);
}

void mainAd::closeQuitDialog(bool byKey) {
    quitOpen = false;
    bool loading = store::getBool(keys::isOnLoading, false);
    // A close by key outside the main menu and with no loading screen up leaves the banner and the
    // host's scale untouched; the other closes hide the banner and reset the scale.
    if (!byKey || onMainMenu || loading) {
        NDKHelper::SendMessageWithParams("hideAd");
        host->setScaleY(1.0f);
    }
    afterDelay(kGateDelay, nullptr);
    quit.playOut();
}

void mainAd::quitDialogRules(Vec2 world) {
    // Closed (resting out of sight or sliding away), the dialog takes no touches.
    if (!quitOpen) return;
    // The touch may lie on more than one button, and they are handled in the order given. Yes ends
    // the handling at once.
    for (QuitDialog::Button b : quit.buttonsAt(world)) {
        switch (b) {
            case QuitDialog::Button::No: closeQuitDialog(false); break;
            case QuitDialog::Button::RateUs:
                closeQuitDialog(false);
                openAddress(ownStorePage(), "rate us");
                break;
            case QuitDialog::Button::App0:
            case QuitDialog::Button::App1: {
                std::string page = quit.appPage(b == QuitDialog::Button::App0 ? 0 : 1);
                closeQuitDialog(false);
                openAddress(page, "the app");
                break;
            }
            case QuitDialog::Button::Yes: quitGame(); return;
        }
    }
}

// --- touch rules ------------------------------------------------------------------------------

bool mainAd::panelOpaque() const { return visible(ad) && ad->getOpacity() >= kShowingOpacity; }

void mainAd::closePanel(bool openPromotedApp) {
    disableSceneTouch();
    timeline->play("adOutGoing", false);
    // The address is worked out now and copied into the delayed step, so the store page opens
    // after the panel has had its half second to slide out.
    std::string page = openPromotedApp ? promo::storePage(promotedId) : "";
    afterDelay(kGateDelay, [this, openPromotedApp, page] {
        quitOpen = false;
        if (openPromotedApp) openAddress(page, "the promoted app");
        store::setBool(keys::isAdShowing, false);
    });
}

void mainAd::openNewApp() {
    disableSceneTouch();
    // cellShown follows the icon, so the page opened belongs to the app in view at the moment of
    // the touch.
    openAddress(promo::storePage(newAppIds[size_t(cellShown)]), "the new app");
    afterDelay(kGateDelay, nullptr);
}

void mainAd::openPrivacy() {
    disableSceneTouch();
    // No null test is needed: onTouchBegan gets here after finding the button visible.
    privacyBtn->setVisible(false);
    if (link) link->setVisible(true);
    timeline->play("policyInComing", false);
    store::setBool(keys::isAdShowing, true);
    privacyOpen = true;
    afterDelay(kGateDelay, nullptr);
}

void mainAd::restorePrivacyButton() {
    // Hidden just for A off and B on, the setting in which the privacy page comes in by itself.
    // That is also the starting value, so without rules the button stays hidden.
    if (privacyBtn) privacyBtn->setVisible(!(!switchOn[0] && switchOn[1]));
}

void mainAd::closePrivacy() {
    disableSceneTouch();
    restorePrivacyButton();
    if (link) link->setVisible(false);
    // A page that is not open is not slid out again: it would cross the screen.
    if (privacyOpen) timeline->play("policyOutGoing", false);
    privacyOpen = false;
    afterDelay(kGateDelay, [] { store::setBool(keys::isAdShowing, false); });
}

void mainAd::followPrivacyLink() {
    // A hidden link fails the test in onTouchBegan, so a second touch cannot follow it again;
    // openPrivacy brings it back.
    link->setVisible(false);
    disableSceneTouch();
    openAddress(privacyPage(), "the privacy page");
    afterDelay(0.2f, nullptr);
    if (privacyOpen) timeline->play("policyOutGoing", false);
    privacyOpen = false;
    restorePrivacyButton();
}

bool mainAd::onTouchBegan(Touch* touch, Event*) {
    Vec2 world = touch->getLocation();
    // The order decides where areas overlap. The cross lies at the panel's corner, so it is tested
    // before the panel, or closing could open the store page instead. An open quit dialog comes
    // next and keeps touches from the icon and the privacy parts.
    if (panelOpaque() && hitIn(adCross, world)) {
        closePanel(false);
    } else if (panelOpaque() && hitIn(ad, world)) {
        closePanel(true);
    } else if (quitOpen) {
        quitDialogRules(world);
    } else if (visible(newImg) && !privacyOpen && hitIn(newImg, world)) {
        openNewApp();
    } else if (visible(privacyBtn) && hitIn(privacyBtn, world)) {
        openPrivacy();
    } else if (privacyBtn && !privacyBtn->isVisible() && (hitIn(modalCross, world) || hitIn(btnOk, world))) {
        closePrivacy();
    } else if (privacyBtn && !privacyBtn->isVisible() && visible(link) && hitIn(link, world)) {
        followPrivacyLink();
    } else {
        quitDialogRules(world);
    }
    return false;
}

// --- back key ----------------------------------------------------------------------------------

void mainAd::onKeyReleased(KeyCode key, Event*) {
    if (!isBackKey(key)) return;
    const bool promotionOnDisk = adReady || thumbReady;
    const bool buttonShown = visible(privacyBtn);
    // The panel goes first. With no pictures and a hidden button, the first press closes the
    // privacy page, the second opens the quit dialog and the third closes it, provided the default
    // dialog has been built.
    if (panelOpaque() && promotionOnDisk) {
        closePanel(false);
    } else if (!buttonShown && !promotionOnDisk && !privacyClosedOnce) {
        privacyClosedOnce = true;
        closePrivacy();
    } else if (buttonShown || promotionOnDisk || !defaultDialogPending) {
        if (quitOpen) {
            closeQuitDialog(true);
        } else if (privacyOpen) {
            // The page closes first; the menu must not be left with its gate shut.
            closePrivacy();
        } else {
            quit.drawRow();
            openQuitDialog();
        }
    } else {
        // Reached with the button hidden, no picture, the page closed once before and no default
        // dialog built. Clearing the flag lets the next press go on to the quit dialog.
        defaultDialogPending = false;
        closePrivacy();
    }
}

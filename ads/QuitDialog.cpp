/*
 * Builds the quit dialog from a scene file, plays its slides and finds the buttons under a point.
 * buildDefault and buildPromotion both go through build, which looks up the children by name; the
 * later methods test these pointers, since the default variant leaves some of them null. In the
 * promotion variant row_ ties the icons on show to the ids that appPage links to, so both change
 * together.
 */
#include "ads/QuitDialog.h"

#include "app/Keys.h"
#include "app/Store.h"
#include "engine/assets/FileUtils.h"
#include "engine/assets/Texture.h"
#include "engine/assets/TextureCache.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/director/Director.h"
#include "engine/net/NetConfig.h"
#include "engine/scene/Sprite.h"
#include "engine/store/SettingsStore.h"
#include "engine/timeline/SceneFiles.h"
#include "engine/timeline/Timeline.h"

using namespace eng;

namespace {

constexpr float kIcon = 200.f;  // one icon of the exit picture

// Edges may touch the border: on a 400 x 400 texture the cell at (200, 200) fits, because 200 +
// 200 <= 400.
bool inside(const Texture* t, const Rect& r) {
    return t && r.origin.x >= 0 && r.origin.y >= 0 && r.origin.x + r.size.width <= float(t->width()) &&
           r.origin.y + r.size.height <= float(t->height());
}

}  // namespace

void QuitDialog::build(Node* parent, const char* file) {
    node = SceneFiles::loadNode(file);
    timeline = SceneFiles::loadTimeline(file);
    node->setPosition({480, 320});
    node->setAnchorPoint({0.5f, 0.5f});
    node->setGlobalZOrder(20);
    parent->addChild(node, 0);
    node->runAction(timeline);
    timeline->gotoFrameAndPause(0);
    // Without "text" the dialog still counts as built, but buttonsAt finds nothing in it.
    text = node->getChildByName("text");
    if (!text) return;
    yes = text->getChildByName("yes");
    no = text->getChildByName("no");
}

void QuitDialog::buildDefault(Node* parent) {
    promotion_ = false;
    build(parent, "exitMenu.csb");
}

bool QuitDialog::buildPromotion(Node* parent) {
    // All checks come before the first change to this object, so after a false return the caller
    // can still build the default variant.
    if (!store::getBool(keys::downloadExitImageComplete, false)) return false;
    std::string picture = store::getString(keys::exitImagePath, "NULL");
    auto feed = promo::parseExitFeed(store::getString(keys::rulesExitMetaResponce, "NULL"));
    if (picture == "NULL" || !feed) return false;
    // Only a picture that is really there: a missing one would count as a missing asset.
    if (!FileUtils::get().isFileExist(picture)) return false;
    Texture* sheet = TextureCache::get().addImage(picture);
    // The cell farthest from the origin is tested; when it fits, the other three do too.
    if (!inside(sheet, {kIcon, kIcon, kIcon, kIcon})) return false;

    promotion_ = true;
    feed_ = *feed;
    build(parent, "exitMenuLand.csb");
    if (text) {
        rateUs = text->getChildByName("rateus");
        // The cast gives null when the child is missing or is not a Sprite, and the icon is then
        // skipped everywhere.
        app0 = dynamic_cast<Sprite*>(text->getChildByName("exitAd_0"));
        app1 = dynamic_cast<Sprite*>(text->getChildByName("exitAd_1"));
    }
    for (Sprite* icon : {app0, app1})
        if (icon) icon->setTexture(sheet);
    row_ = 0;
    showRow();
    return true;
}

// Does nothing in the default variant, so callers need not ask which one was built.
void QuitDialog::drawRow() {
    if (!promotion_) return;
    row_ = Random::shared().nextInt() % 2;
    showRow();
}

void QuitDialog::showRow() {
    // The row picks the vertical offset and the icon the horizontal one: row 1, icon 0 shows the
    // cell at (0, 200).
    float y = kIcon * float(row_);
    Sprite* icons[2] = {app0, app1};
    for (int i = 0; i < 2; ++i) {
        Rect r{kIcon * float(i), y, kIcon, kIcon};
        // Never a rectangle outside the picture, whatever is on disk.
        if (icons[i] && inside(icons[i]->getTexture(), r)) icons[i]->setTextureRect(r);
    }
}

std::string QuitDialog::appPage(int icon) const {
    if (!promotion_ || icon < 0 || icon > 1) return "";
    // Row 1, icon 0 links to ids[2]; this must match the cell order in showRow.
    return promo::storePage(feed_.ids[size_t(row_ * 2 + icon)]);
}

void QuitDialog::playIn() {
    if (timeline) timeline->play("exitIn", false);
}

void QuitDialog::playOut() {
    if (timeline) timeline->play("exitOut", false);
}

// The point is converted once, into the space of "text", because the buttons are its direct
// children and their boxes are given in that space. Overlapping boxes give several entries.
std::vector<QuitDialog::Button> QuitDialog::buttonsAt(Vec2 world) const {
    std::vector<Button> out;
    if (!text) return out;
    Vec2 p = text->convertToNodeSpace(world);
    auto hit = [&](const Node* n) { return n && n->getBoundingBox().containsPoint(p); };
    if (hit(no)) out.push_back(Button::No);
    if (hit(rateUs)) out.push_back(Button::RateUs);
    if (hit(app0)) out.push_back(Button::App0);
    if (hit(app1)) out.push_back(Button::App1);
    if (hit(yes)) out.push_back(Button::Yes);
    return out;
}

std::string ownStorePage() { return promo::storePage(promo::kOwnAppId); }

std::string privacyPage() { return NetConfig::feedUrl(promo::kPrivacyPath); }

void openAddress(const std::string& url, const char* what) {
    if (url.empty()) {
        Log::line(std::string("no address for ") + what + ": nothing opened");
        return;
    }
    Director::get().openURL(url);
}

// The flush must come before end(), because its result decides the exit status.
void quitGame() {
    bool durable = SettingsStore::shared().flush();
    if (!durable) Log::line("settings store: not every setting is on disk; the game ends with status 1");
    Director::get().end(durable ? 0 : 1);
}

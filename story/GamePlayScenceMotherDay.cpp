/*
 * Plays the Mother's Day order from the customer's request to the hand-over, with a camera that
 * works alongside. Timers bring three items one after another, each waiting for a tap; then the
 * close-up opens and the category buttons, grid and arrows let the child dress the bouquet. Each
 * choice goes on both the close-up and the shop's own bouquet, so the one handed over matches. The
 * cross starts a timed farewell, after which the controls are armed again. sceneTouchBegan()
 * routes the taps, guided by the ready flags and by what is visible.
 */
#include "story/GamePlayScenceMotherDay.h"

#include "bridge/NDKHelper.h"
#include "engine/action/Composite.h"
#include "engine/action/InstantActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/core/Ref.h"
#include "engine/render/Capture.h"
#include "engine/scene/Hit.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Sprite.h"
#include "engine/timeline/SceneFiles.h"
#include "engine/timeline/Timeline.h"

using namespace eng;

namespace {
const char* kSelection = "sounds/selection.mp3";
// Each girl keeps one y in all her stops, so her moves are level. Pelora stands at 450 for the
// greeting, at 140 while the child works and at 550 for the hand-over.
constexpr Vec2 kPeloraIn{450.f, 320.f};
constexpr Vec2 kPeloraAside{140.f, 320.f};
constexpr Vec2 kPeloraHandOver{550.f, 320.f};
constexpr Vec2 kCustomerIn{1300.f, 307.69f};
constexpr Vec2 kCustomerAside{1700.f, 307.69f};
constexpr Vec2 kCustomerOut{1750.f, 307.69f};
constexpr int kBlinkFrom = 0, kBlinkTo = 100;  // the category buttons' blink

// Per category (cover, ribbon, tag): the grid's pictures, what a choice puts on the
// bouquet, and the grid sprites' names (for scripts and tests).
const char* const kGridFolder[3] = {"motherDay1/gridBoket/", "motherDay1/gridRibbbons/", "motherDay1/gridTags/"};
const char* const kAppliedFolder[3] = {"motherDay1/bukahCover/", "motherDay1/ribbon/", "motherDay1/Tags/"};
const char* const kChoiceName[3] = {"coverChoice", "ribbonChoice", "tagChoice"};
// The places of one grid page. Choice n takes slot (n - 1) % 3, so choice 5 sits in slot 1, at x
// 469.5.
constexpr Vec2 kSlot[3] = {{268.5f, 41.5f}, {469.5f, 41.5f}, {670.5f, 41.5f}};

// Builds the timeline's animation names, for instance item1Blinks for k = 1. They must match the
// names stored in the scene file.
std::string itemAnimation(int k, const char* what) { return "item" + std::to_string(k) + what; }
}  // namespace

GamePlayScenceMotherDay::GamePlayScenceMotherDay() : StoryScene("GamePlayScenceMotherDay") {}

// n counts from 1, as the picture files do, while the array counts from 0. A number out of range
// gives null.
Sprite* GamePlayScenceMotherDay::choice(Category category, int n) const {
    return n >= 1 && n <= kChoices ? choices[category][n - 1] : nullptr;
}

// --- set-up ------------------------------------------------------------------------------------

void GamePlayScenceMotherDay::resetSceneState() {
    itemReady.fill(false);
    categoryButtonsActive = false;
    crossActive = false;
    firstChoiceMade = false;
    currentItem = 0;
    gridPage = 0;
    gridCategory = 0;
    photoPending = false;
}

void GamePlayScenceMotherDay::buildSceneContent() {
    mainNode = keep(SceneFiles::loadNode("construction/Construction_1.csb"));

    girlNode = mainNode->getChildByName("girl");
    customerNode = mainNode->getChildByName("girl2");
    girlTimeline = runTimeline(girlNode, "skeleton/pelora/peloraAnim_0.csb");
    customerTimeline = runTimeline(customerNode, "skeleton/girl2/girl2Anim_1.csb");
    findPeloraLens();
    customerLensNode = childAt(customerNode, {"centreBone", "faceBone", "lensBone", "lenses"});
    if (customerLensNode) customerLensRest = customerLensNode->getPosition();
    addEyeLens(customerLensNode);

    dressTheShop();
    // Must come before the cross is looked up, since it loads closeUp.
    findShopAndCloseUp();

    bouquetPanel = mainNode->getChildByName("boketMaking");
    bouquetPanelTimeline = runTimeline(bouquetPanel, "shopMaking2/itemsPlacing/boketMaking.csb");
    crossButton = closeUp->getChildByName("cross");
    for (int k = 0; k < kItems; ++k) bouquetItems[k] = bouquetPanel->getChildByName("item" + std::to_string(k));

    needBouquetNode = mainNode->getChildByName("needBoket");
    needBouquetTimeline = runTimeline(needBouquetNode, "shopMaking2/1/giveMeBoket.csb");

    // Needs the girls, the bouquet panel and the request popup found above. The choice panel and
    // comeNode may follow, because they are used only after the child's taps.
    startIntro();

    choicePanel = mainNode->getChildByName("btns");
    choicePanelTimeline = runTimeline(choicePanel, "mothersDay/btnsAnimation_0.csb");
    // The button's number is the category's row in choices: btn0 opens the covers.
    for (int i = 0; i < 3; ++i) categoryButtons[i] = choicePanel->getChildByName("btn" + std::to_string(i));

    makeTheGrid();

    comeNode = mainNode->getChildByName("come");
    comeTimeline = runTimeline(comeNode, "castleDecoration/2/comeToDecorate.csb");
}

// The shop as chapter 6 left it: the picture small on the wall, coloured, and three
// flowers in the vase.
void GamePlayScenceMotherDay::dressTheShop() {
    Node* painting = mainNode->getChildByName("painting");
    painting->setScale(0.4f);
    painting->setPosition({53.05f, 245.05f});
    for (int i = 0; i < 2; ++i) painting->getChildByName("colored" + std::to_string(i))->setOpacity(255);
    painting->getChildByName("sketch")->setOpacity(0);
    Node* vase = childAt(mainNode, {"almirah", "vase"});
    for (int i = 1; i <= 3; ++i) vase->getChildByName("f" + std::to_string(i))->setVisible(true);
}

void GamePlayScenceMotherDay::findShopAndCloseUp() {
    closeUp = keep(SceneFiles::loadNode("mothersDay/motherDay.csb"));
    // The ribbon and tag are children of the shop bouquet, so they show and hide with it. The cast
    // result is used on the next line, so guldasta1 has to be a sprite.
    shopBouquet = dynamic_cast<Sprite*>(mainNode->getChildByName("guldasta1"));
    shopRibbon = dynamic_cast<Sprite*>(shopBouquet->getChildByName("ribbon1"));
    shopTag = dynamic_cast<Sprite*>(shopBouquet->getChildByName("tag1"));
    closeUpCover = dynamic_cast<Sprite*>(closeUp->getChildByName("bFront"));
    closeUpRibbon = dynamic_cast<Sprite*>(closeUp->getChildByName("ribbon"));
    closeUpTag = dynamic_cast<Sprite*>(closeUp->getChildByName("tag"));
    // Scale 0 keeps the close-up out of sight until openCloseUp() grows it.
    closeUp->setScale(0.f, 0.f);
}

// Makes all the pictures once, hidden; paging and opening only switch visibility. Choices 1 and 4
// share a slot, so pictures of different pages or categories must not be visible together.
void GamePlayScenceMotherDay::makeTheGrid() {
    auto make = [this](const std::string& file, Vec2 at, const std::string& name) {
        Sprite* s = keep(Sprite::create(file));
        s->setPosition(at);
        s->setName(name);
        s->setVisible(false);
        return s;
    };
    gridBackground = make("motherDay1/grid2.png", {478.5f, 59.5f}, "gridBackground");
    leftArrow = make("motherDay1/leftArrow.png", {159.f, 47.5f}, "leftArrow");
    rightArrow = make("motherDay1/rightArrow.png", {801.f, 47.5f}, "rightArrow");
    for (int c = 0; c < 3; ++c)
        for (int n = 1; n <= kChoices; ++n) {
            std::string number = std::to_string(n);
            choices[c][n - 1] = make(kGridFolder[c] + number + ".png", kSlot[(n - 1) % 3], kChoiceName[c] + number);
        }
}

// The close-up and the grid go on the stage above the shop.
void GamePlayScenceMotherDay::addMainNode() {
    StoryScene::addMainNode();
    // A node can have only one parent, so a repeated call must not add these again.
    if (!closeUp || closeUp->getParent()) return;
    addChild(closeUp);
    // The layers are background 3, pictures 4, arrows 5, so the pictures lie on the background and
    // the arrows stay on top.
    addChild(gridBackground, 3);
    addChild(leftArrow, 5);
    addChild(rightArrow, 5);
    for (auto& row : choices)
        for (Sprite* s : row) addChild(s, 4);
}

// --- the grid ----------------------------------------------------------------------------------

void GamePlayScenceMotherDay::gridFun() {
    // Hides every category first, as the last one shown may be another. Page 1 then shows indices
    // 3, 4 and 5, which are choices 4 to 6, so a row needs at least six entries.
    for (auto& row : choices)
        for (Sprite* s : row) s->setVisible(false);
    // This cuts off every effect, so a caller that wants a sound has to play it after gridFun(),
    // as openGrid() does.
    stopAllEffect();
    for (int slot = 0; slot < 3; ++slot) choices[gridCategory][3 * gridPage + slot]->setVisible(true);
}

// Hides the grid but keeps gridPage and gridCategory.
void GamePlayScenceMotherDay::gridFunOut() {
    for (auto& row : choices)
        for (Sprite* s : row) s->setVisible(false);
    gridBackground->setVisible(false);
    rightArrow->setVisible(false);
    leftArrow->setVisible(false);
}

// --- touches -----------------------------------------------------------------------------------

StoryScene::TouchResult GamePlayScenceMotherDay::sceneTouchBegan(Vec2 point) {
    // Each check runs unless an earlier one refused the touch.
    if (hits(cameraButton, point)) takePhoto();
    // currentItem stays on the last item once all are placed. The index remains valid, and the
    // cleared flag keeps the item from answering again.
    if (itemReady[currentItem] && hits(bouquetItems[currentItem], point)) placeItem();
    // finish() also disarms the category buttons and hides the grid, so the same touch finds
    // nothing more to hit below.
    if (crossActive && hits(crossButton, point)) finish();
    if (categoryButtonsActive)
        for (int i = 0; i < 3; ++i)
            if (hits(categoryButtons[i], point)) {
                // The grid becomes visible inside openGrid(). Without the return, the same touch
                // could go on to hit an arrow or a picture that has just appeared.
                openGrid(i);
                return TouchResult::TakenPass;
            }
    // Hidden arrows and choices hold nothing (eng::hits), so only what the grid shows counts.
    if (hits(leftArrow, point)) {
        turnPage(+1);
        return TouchResult::TakenPass;
    }
    if (hits(rightArrow, point)) {
        turnPage(-1);
        return TouchResult::TakenPass;
    }
    // The first hit hides all the pictures through applyChoice(), so the rest of the loop finds
    // nothing and one touch applies one choice.
    for (int n = 1; n <= kChoices; ++n)
        for (Category c : {Cover, Ribbon, Tag})
            if (hits(choice(c, n), point)) applyChoice(c, n);
    return TouchResult::NotTaken;
}

// --- the intro and the three items ---------------------------------------------------------------

void GamePlayScenceMotherDay::startIntro() {
    // The customer's request comes at 0.5 + 3.33 = 3.83 s. The panel has its own 9 s wait from the
    // start, so a longer greeting needs that number raised too. The first item enters at 9.5 s and
    // can be tapped at 10.1 s.
    girlNode->runAction(MoveTo::create(0.5f, kPeloraIn));
    customerNode->runAction(Sequence::create({
        MoveTo::create(0.5f, kCustomerIn),
        CallFunc::create([this] {
            girlTimeline->play("smellingFlowers", true);
            customerTimeline->play("waving", true);
            later(customerNode, 3.33f, [this] {
                needBouquetTimeline->play("giveMeBoket", false);
                playEffect("popups2/mother's day/customer-popups (1).mp3", false);
            });
        }),
    }));
    later(bouquetPanel, 9.f, [this] {
        customerNode->runAction(MoveTo::create(0.5f, kCustomerAside));
        girlNode->runAction(MoveTo::create(0.5f, kPeloraAside));
        bouquetPanel->runAction(Sequence::create({
            ScaleTo::create(0.5f, 1.f, 1.f),
            CallFunc::create([this] { bringItem(); }),
        }));
    });
}

void GamePlayScenceMotherDay::bringItem() {
    const int k = currentItem;
    bouquetPanelTimeline->play(itemAnimation(k, "MovesIn"), false);
    // The flag waits for the move-in, so a tap on an item still on its way does nothing. k is
    // copied so that the flag set belongs to the item that was brought.
    later(0.6f, [this, k] {
        bouquetPanelTimeline->play(itemAnimation(k, "Blinks"), true);
        itemReady[k] = true;
    });
}

void GamePlayScenceMotherDay::placeItem() {
    const int k = currentItem;
    // Cleared at once: a second tap during the 0.6 s below would otherwise schedule nextItem()
    // twice and skip an item.
    itemReady[k] = false;
    playEffect(kSelection, false);
    bouquetPanelTimeline->play(itemAnimation(k, "Placed"), false);
    later(0.6f, [this] { nextItem(); });
}

void GamePlayScenceMotherDay::nextItem() {
    if (currentItem < kItems - 1) {
        ++currentItem;
        bringItem();
        return;
    }
    openCloseUp();
}

// The panel goes, the category buttons and the close-up come.
void GamePlayScenceMotherDay::openCloseUp() {
    // The steps follow one another: 0.5 s wait, 0.5 s for the panel to shrink, 0.5 s for the
    // close-up to grow. The buttons are armed 1.5 s after this call.
    later(bouquetPanel, 0.5f, [this] {
        bouquetPanel->runAction(Sequence::create({
            ScaleTo::create(0.5f, 0.f, 0.f),
            CallFunc::create([this] {
                choicePanel->runAction(ScaleTo::create(0.5f, 1.f, 1.f));
                closeUp->runAction(Sequence::create({
                    ScaleTo::create(0.5f, 1.f, 1.f),
                    CallFunc::create([this] { armCategoryButtons(); }),
                }));
            }),
        }));
    });
}

void GamePlayScenceMotherDay::armCategoryButtons() {
    categoryButtonsActive = true;
    choicePanelTimeline->gotoFrameAndPlay(kBlinkFrom, kBlinkTo, true);
}

// --- dressing the bouquet ----------------------------------------------------------------------

void GamePlayScenceMotherDay::openGrid(int category) {
    gridCategory = category;
    // The page is not reset, so a category opens on the page the last one was left at.
    gridFun();
    leftArrow->setVisible(true);
    rightArrow->setVisible(true);
    gridBackground->setVisible(true);
    playEffect(kSelection, false);
    // With the close-up already at full size this is just a 0.5 s wait before the buttons blink
    // again. After a hand-over it stands at scale 0, and this brings it back.
    closeUp->runAction(Sequence::create({
        ScaleTo::create(0.5f, 1.f, 1.f),
        CallFunc::create([this] { armCategoryButtons(); }),
    }));
    playEffect("sounds/sel_0.mp3", false);
}

// Two pages: either arrow shows the other one.
void GamePlayScenceMotherDay::turnPage(int step) {
    // Page 0 is singled out when stepping back, because (0 - 1) % 2 is -1 in C++ and would index
    // before the row.
    gridPage = step > 0 ? (gridPage + 1) % 2 : (gridPage == 0 ? 1 : gridPage - 1);
    gridFun();
}

void GamePlayScenceMotherDay::applyChoice(Category category, int n) {
    Sprite* const closeUpPart[3] = {closeUpCover, closeUpRibbon, closeUpTag};
    // A cover dresses the whole shop bouquet; a ribbon or a tag only its part.
    Sprite* const shopPart[3] = {shopBouquet, shopRibbon, shopTag};
    // The number of the grid picture is also the file's number: ribbon 3 gives
    // motherDay1/ribbon/3.png.
    const std::string picture = kAppliedFolder[category] + std::to_string(n) + ".png";
    playEffect(kSelection, false);
    closeUpPart[category]->setTexture(picture);
    gridFunOut();
    shopPart[category]->setTexture(picture);
    // The cross stays dead until something has been chosen, so an undressed bouquet cannot be
    // handed over. Later choices skip this block and leave the blinking as it is.
    if (!firstChoiceMade) {
        firstChoiceMade = true;
        crossActive = true;
        choicePanelTimeline->gotoFrameAndPause(0);
    }
}

// --- the hand-over -----------------------------------------------------------------------------

void GamePlayScenceMotherDay::finish() {
    crossActive = false;
    categoryButtonsActive = false;
    choicePanelTimeline->gotoFrameAndPause(0);
    playEffect(kSelection, false);
    gridFunOut();
    girlNode->runAction(MoveTo::create(0.5f, kPeloraHandOver));
    later(customerNode, 0.5f, [this] {
        customerNode->runAction(Sequence::create({
            MoveTo::create(0.5f, kCustomerIn),
            CallFunc::create([this] { handOver(); }),
        }));
    });
    closeUp->runAction(ScaleTo::create(0.5f, 0.f, 0.f));
    // The wait matches the farewell chain: 0.5 + 0.5 s until handOver(), 3.33 s to invite(), 5 s
    // to leave() and 0.5 s for the walk off make 9.83 s. Change a delay in any of them and this
    // sum has to follow.
    later(closeUp, 0.5f + 9.33f, [this] { reArm(); });
}

void GamePlayScenceMotherDay::handOver() {
    // finish() has cleared this already, but a category tapped just before the cross still has its
    // 0.5 s arming under way, which can set the flag again.
    categoryButtonsActive = false;
    girlTimeline->play("smellingFlowers", true);
    customerTimeline->play("waving", true);
    // Shown only now, wearing the textures that applyChoice() put on it and its parts.
    shopBouquet->setVisible(true);
    later(customerNode, 3.33f, [this] { invite(); });
}

void GamePlayScenceMotherDay::invite() {
    comeTimeline->play("comeToDecorate", false);
    playEffect("popups2/mother's day/customer-popups (2).mp3", false);
    later(customerNode, 5.f, [this] { leave(); });
}

void GamePlayScenceMotherDay::leave() {
    girlNode->runAction(MoveTo::create(0.5f, kPeloraAside));
    customerNode->runAction(Sequence::create({
        MoveTo::create(0.5f, kCustomerOut),
        CallFunc::create([this] {
            categoryButtonsActive = true;
            customerNode->setVisible(false);
            girlNode->setVisible(false);
            comeNode->setVisible(false);
            choicePanelTimeline->gotoFrameAndPlay(kBlinkFrom, kBlinkTo, true);
        }),
    }));
}

// Free play: the child may dress the bouquet again and hand it over again.
void GamePlayScenceMotherDay::reArm() {
    // The cross is armed here directly, because firstChoiceMade stays true and applyChoice() will
    // not do it a second time.
    crossActive = true;
    categoryButtonsActive = true;
    choicePanelTimeline->gotoFrameAndPlay(kBlinkFrom, kBlinkTo, true);
}

// --- the camera --------------------------------------------------------------------------------

void GamePlayScenceMotherDay::takePhoto() {
    playEffect("sounds/camera.mp3", false);
    playEffect("sounds/completion.mp3", false);
    explosionParticle->setVisible(false);
    gridFunOut();
    // The photo shows the scene, not the camera that takes it. The camera comes back with
    // the capture's answer, whether the picture could be written or not.
    cameraButton->setVisible(false);
    // Set before the capture starts, so that onScreenShot() is sure to clear it afterwards.
    photoPending = true;
    // The answer may come after the scene has gone. The weak reference then gives null and the
    // answer is dropped, whereas a plain this would dangle.
    captureScreen(
        [self = WeakRef<GamePlayScenceMotherDay>(this)](bool succeeded, const std::string& path) {
            if (GamePlayScenceMotherDay* scene = self.get()) scene->onScreenShot(succeeded, path);
        },
        kPhotoFile);
}

// A failed capture still ends the pending state and brings the camera back, so the child can try
// again; only the save message is left out.
void GamePlayScenceMotherDay::onScreenShot(bool succeeded, const std::string&) {
    photoPending = false;
    cameraButton->setVisible(true);
    // Sent only now: the platform side copies the file, which exists from here on.
    if (succeeded) NDKHelper::SendMessageWithParams("savePhoto");
}

/*
 * Plays the decoration of the shop as a chain of stages, each opened by the end of the one before:
 * walls, vase, two flowers, picture, sofa, customer, bouquet. Two kinds of input drive it. Dragged
 * tools (the brush and two pens) are Rub objects that report progress from their move calls, while
 * tapped parts belong to step groups that call a handler when done. The touch methods offer each
 * point to these objects, and the handlers run timed sequences that bring in the next panel or
 * tool. buildSceneContent must find the nodes before setUpRubs and bringBrush use them.
 */
#include "story/GamePlaySceneShopDecoration.h"

#include <string>

#include "engine/action/Composite.h"
#include "engine/action/InstantActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/scene/Hit.h"
#include "engine/scene/Sprite.h"
#include "engine/timeline/SceneFiles.h"
#include "engine/timeline/Timeline.h"

using namespace eng;

namespace {

const char* kPlace = "cooking-cookies/put-in-basket.mp3";
const char* kRubbing = "shop-decoration-scene/Pencil Sounds.mp3";
// Used both as the rub's home and as the point wallDone sends the brush back to, so the two agree.
constexpr Vec2 kBrushRest{524.77f, 187.39f};
// One resting place serves both pens, because pen 1 is brought only after pen 0 has slid away.
constexpr Vec2 kPenRest{217.63f, 287.85f};
// Where the arrow points at wall k while the brush is held away from it.
constexpr Vec2 kWallArrows[GamePlaySceneShopDecoration::kWalls] = {
    {59.55f, 333.45f}, {889.19f, 377.12f}, {396.96f, 432.69f}, {408.87f, 127.04f}};
// The right-hand wall is painted with the brush turned round.
constexpr int kTurnedWall = 1;

// For example, numbered("wall", 2) gives "wall2", the name of a node in the scene file.
std::string numbered(const char* name, int k) { return name + std::to_string(k); }

}  // namespace

// The brush and both pens are handed the same rubSound. The handlers set here link the tapped
// stages: each group's end starts the sequence that leads to the next stage.
GamePlaySceneShopDecoration::GamePlaySceneShopDecoration()
    : StoryScene("GamePlaySceneShopDecoration"),
      flowerOne(*this, 6, {.placeSound = kPlace}),
      flowerTwo(*this, 10, {.placeSound = kPlace}),
      sofa(*this, 4, {.name = "part", .placeSound = kPlace, .nextDelay = 0.6f}),
      bouquet(*this, 3, {.name = "item", .placeSound = kPlace, .nextDelay = 0.6f}),
      rubSound(*this, kRubbing),
      brushRub(rubSound),
      penRubs{Rub(rubSound), Rub(rubSound)} {
    flowerOne.setOnDone([this] { flowerOneDone(); });
    flowerTwo.setOnDone([this] { flowerTwoDone(); });
    sofa.setOnDone([this] { sofaDone(); });
    // Put off through nextFrame, so the level is not completed from inside the group's own
    // callback.
    bouquet.setOnDone([this] { nextFrame([this] { levelComplete(); }); });
}

// --- set-up ------------------------------------------------------------------------------------

void GamePlaySceneShopDecoration::resetSceneState() {
    vaseReady = false;
    // bringBrush opens whichever wall this names, so a fresh scene has to start from 0.
    wallIndex = 0;
}

void GamePlaySceneShopDecoration::buildSceneContent() {
    mainNode = keep(SceneFiles::loadNode("construction/Construction_0.csb"));
    loadCompletionCard();

    girlNode = mainNode->getChildByName("girl");
    girlTimeline = runTimeline(girlNode, "skeleton/pelora/peloraAnim_0.csb");
    customerNode = mainNode->getChildByName("girl2");
    customerTimeline = runTimeline(customerNode, "skeleton/girl2/girl2Anim_1.csb");
    needBouquetNode = mainNode->getChildByName("needBoket");
    needBouquetTimeline = runTimeline(needBouquetNode, "shopMaking2/1/giveMeBoket_0.csb");
    bouquet.build(mainNode->getChildByName("boketMaking"), "shopMaking2/itemsPlacing/boketMaking.csb");
    findPeloraLens();
    customerLensNode = childAt(customerNode, {"centreBone", "faceBone", "lensBone", "lenses"});
    if (customerLensNode) customerLensRest = customerLensNode->getPosition();
    addEyeLens(customerLensNode);

    // This also sets backdropNode, which the wall lookup further down needs, so it has to come
    // first.
    poseFinishedShop();

    almirahNode = mainNode->getChildByName("almirah");
    almirahTimeline = runTimeline(almirahNode, "shopMaking2/itemsPlacing/flowerMaking.csb");
    paintingNode = mainNode->getChildByName("painting");
    runTimeline(paintingNode, "shopMaking2/painting/painting.csb");  // run, never played
    for (int k = 0; k < 2; ++k) {
        penNodes[k] = paintingNode->getChildByName(numbered("pen", k));
        coloredNodes[k] = paintingNode->getChildByName(numbered("colored", k));
    }
    sketchNode = paintingNode->getChildByName("sketch");
    vaseNode = almirahNode->getChildByName("vase");
    // The nodes are named from 1, the array counts from 0: f1 to f3 land at indices 0 to 2.
    // flowerTwoDone makes them visible.
    for (int k = 0; k < 3; ++k) vaseFlowers[k] = vaseNode->getChildByName(numbered("f", k + 1));
    flowerOne.build(mainNode->getChildByName("flower1Making"), "shopMaking2/flower1/flower1Making.csb");
    flowerTwo.build(mainNode->getChildByName("flower2Making"), "shopMaking2/flower2/flower2Making.csb");
    sofa.build(mainNode->getChildByName("sofaMaking"), "shopMaking2/soafMakng/sofaMaking.csb");
    sofaNode = mainNode->getChildByName("sofa");
    for (int k = 0; k < kWalls; ++k) wallNodes[k] = backdropNode->getChildByName(numbered("wall", k));

    paintingBrushNode = mainNode->getChildByName("paintingBrush");
    brushTimeline = runTimeline(paintingBrushNode, "shopMaking2/paintingBrush.csb");
    // The outer node carries the timeline that moves the brush in and out; this inner one is what
    // the finger drags and what rubWall turns.
    brushNode = paintingBrushNode->getChildByName("brush");
    // Needs the brush, pen, coloured layer and sketch nodes found above, since it passes them to
    // the rubs.
    setUpRubs();
    bringBrush();

    addArrowHint({1100.f, 1100.f});
}

// The shop as chapter 3 left it: its own timelines held at the frames of the finished building.
void GamePlaySceneShopDecoration::poseFinishedShop() {
    backdropNode = mainNode->getChildByName("constructionBg");
    Node* floor = backdropNode->getChildByName("construction");
    runTimeline(floor, "shopMaking/pastingTiles_1.csb")->gotoFrameAndPause(480);
    runTimeline(backdropNode->getChildByName("upperChunk"), "shopMaking/workstuff/upperChunkANim.csb")
        ->gotoFrameAndPause(140);
    runTimeline(backdropNode->getChildByName("rightChunk"), "shopMaking/workstuff/rightChunkAnim.csb")
        ->gotoFrameAndPause(180);
    runTimeline(backdropNode->getChildByName("leftChunk"), "shopMaking/workstuff/leftChunkAnim.csb")
        ->gotoFrameAndPause(110);
    Node* trowel = floor->getChildByName("toolMoveMent");
    runTimeline(trowel, "shopMaking/toolMoveMent.csb")->gotoFrameAndPause(0);
    // The building tool belongs to the loaded floor, so it is hidden here and does not show in the
    // finished shop.
    trowel->setVisible(false);
}

void GamePlaySceneShopDecoration::setUpRubs() {
    // Only the tool and its home are set for the brush; its target changes from wall to wall and
    // comes from openWall.
    brushRub.setTool(brushNode, kBrushRest);
    // Holding one frame ends the blinking while the brush is in the hand; the handler below starts
    // it again.
    brushRub.setOnPick([this] { brushTimeline->gotoFrameAndPause(20); });
    brushRub.setOnHome([this] {
        brushNode->setRotation(0.f);  // let go on the turned wall, it rests upright again
        brushTimeline->play("brushBlinks", true);
    });
    for (int k = 0; k < 2; ++k) {
        Node* pen = penNodes[k];
        penRubs[k].setTool(pen, kPenRest);
        penRubs[k].setOnPick([pen] {
            // The pen bounces while it waits. Stopping that may leave it at an in-between size, so
            // the scale goes back to 1 for the drag.
            pen->stopAllActions();
            pen->setScale(1.f);
        });
        penRubs[k].setOnHome([this, pen] { ScalingWithBounce(pen); });
    }
    // Pen 0 colours the picture's first layer over the sketch; pen 1 its second, while the
    // sketch fades away.
    penRubs[0].setTarget(sketchNode, {{coloredNodes[0], +1}});
    // The sketch is both the area to rub and a layer that fades: +1 brings a layer in, -1 takes it
    // out.
    penRubs[1].setTarget(sketchNode, {{coloredNodes[1], +1}, {sketchNode, -1}});
}

void GamePlaySceneShopDecoration::bringBrush() {
    paintingBrushNode->runAction(Sequence::create({
        DelayTime::create(0.5f),
        CallFunc::create([this] { brushTimeline->play("brushMovesIn", false); }),
        DelayTime::create(0.6f),
        CallFunc::create([this] {
            brushTimeline->play("brushBlinks", true);
            // The first wall opens only after 0.5 + 0.6 = 1.1 seconds, when the brush has had its
            // time to move in, so it cannot be picked up on the way.
            openWall(wallIndex);
        }),
    }));
}

// --- touches -----------------------------------------------------------------------------------------

StoryScene::TouchResult GamePlaySceneShopDecoration::sceneTouchBegan(Vec2 point) {
    const int finger = touchFinger();
    // Picking up the brush or a pen takes the touch without a sparkle.
    if (brushRub.pick(point, finger)) return TouchResult::TakenClaim;
    // A tap does not end the search: after the vase the same point still goes to the groups and
    // pens below. Only a picked-up tool returns early.
    if (vaseReady && hits(vaseNode, point)) tapVase();
    flowerOne.tap(point);
    flowerTwo.tap(point);
    // The test for a pen already in the hand keeps a second finger from taking the other one.
    for (Rub& pen : penRubs)
        if (!isPenDragging() && pen.pick(point, finger)) return TouchResult::TakenClaim;
    sofa.tap(point);
    bouquet.tap(point);
    return TouchResult::NotTaken;
}

void GamePlaySceneShopDecoration::sceneTouchMoved(Vec2 point) {
    // The move goes to all three tools whatever the stage; rubWall and rubPen act on what their
    // own Rub answers.
    rubWall(point);
    rubPen(0, point);
    rubPen(1, point);
}

void GamePlaySceneShopDecoration::sceneTouchEnded(Vec2) {
    const int finger = touchFinger();
    brushRub.release(finger);
    for (Rub& pen : penRubs) pen.release(finger);
}

// --- stage 1: the walls ---------------------------------------------------------------------------------

void GamePlaySceneShopDecoration::openWall(int k) {
    // Stored first, because rubWall and wallDone read it to choose the arrow's point, the brush's
    // turn and the next wall.
    wallIndex = k;
    // The wall is both the area to rub and the layer that fades in, so it appears under the brush.
    brushRub.setTarget(wallNodes[k], {{wallNodes[k], +1}});
    brushRub.arm();
}

void GamePlaySceneShopDecoration::rubWall(Vec2 point) {
    const Rub::Move moved = brushRub.move(point, touchFinger());
    // Leaving here keeps moves that are not the brush's from shifting the arrow or turning the
    // brush.
    if (moved == Rub::Move::Ignored) return;
    if (moved == Rub::Move::Off) {
        pointArrowAt(kWallArrows[wallIndex]);
        return;
    }
    parkArrow();
    // Set again on each move over that wall. If the same move finishes it, wallDone runs
    // afterwards and turns the brush back, so this must stay ahead of the Done test.
    if (wallIndex == kTurnedWall) brushNode->setRotation(180.f);
    if (moved == Rub::Move::Done) wallDone();
}

void GamePlaySceneShopDecoration::wallDone() {
    // Upright again for the next wall (turning it by -180 degrees would leave it as it was).
    brushNode->setRotation(0.f);
    brushNode->runAction(Sequence::create({
        MoveTo::create(Rub::kHomeSeconds, kBrushRest),
        CallFunc::create([this] {
            brushTimeline->play("brushBlinks", true);
            // After wall 0 this opens wall 1 and returns, and so on. At the last wall no index is
            // left, so the brush goes out, replacing the blink just started, and the vase follows.
            if (wallIndex < kWalls - 1) {
                openWall(wallIndex + 1);
                return;
            }
            brushTimeline->play("brushMovesOut", false);
            showVase();
        }),
    }));
}

void GamePlaySceneShopDecoration::showVase() {
    // The cupboard grows by its own action, so the second 0.5 here has to match that action's
    // length. The vase can be tapped 1.1 seconds after the brush starts to leave.
    runAction(Sequence::create({
        DelayTime::create(0.6f),
        CallFunc::create([this] { almirahNode->runAction(ScaleTo::create(0.5f, 1.f, 1.f)); }),
        DelayTime::create(0.5f),
        CallFunc::create([this] {
            almirahTimeline->play("vaseBlink", true);
            vaseReady = true;
        }),
    }));
}

// --- stages 2 to 4: the vase and the two flowers ----------------------------------------------------

void GamePlaySceneShopDecoration::tapVase() {
    // Cleared at once, so a second tap cannot start the flower's panel again.
    vaseReady = false;
    almirahTimeline->gotoFrameAndPause(0);
    flowerOne.panel()->runAction(Sequence::create({
        ScaleTo::create(0.5f, 1.f, 1.f),
        CallFunc::create([this] { flowerOne.moveInCurrent(); }),
    }));
}

void GamePlaySceneShopDecoration::flowerOneDone() {
    // The sequence keeps running on the first panel after that has shrunk to nothing. Its second
    // delay covers the other panel's 0.5 second growth, so the blink begins 1.5 seconds after the
    // flower is finished.
    flowerOne.panel()->runAction(Sequence::create({
        DelayTime::create(0.5f),
        ScaleTo::create(0.5f, 0.f, 0.f),
        CallFunc::create([this] { flowerTwo.panel()->runAction(ScaleTo::create(0.5f, 1.f, 1.f)); }),
        DelayTime::create(0.5f),
        // The second flower's first petal is there already: it only blinks.
        CallFunc::create([this] { flowerTwo.blinkCurrent(); }),
    }));
}

void GamePlaySceneShopDecoration::flowerTwoDone() {
    flowerTwo.panel()->runAction(Sequence::create({
        ScaleTo::create(0.5f, 0.f, 0.f),
        CallFunc::create([this] {
            // The vase gets its flowers once the second panel has closed, just before the picture
            // grows in.
            for (Node* f : vaseFlowers) f->setVisible(true);
            paintingNode->runAction(Sequence::create({
                ScaleTo::create(0.5f, 1.f, 1.f),
                CallFunc::create([this] { bringPen(0); }),
            }));
        }),
    }));
}

// --- stage 5: the picture ------------------------------------------------------------------------------

void GamePlaySceneShopDecoration::bringPen(int k) {
    MoveInWithElasticity(penNodes[k], kPenRest.x, kPenRest.y, 0.5f);
    // Waits as long as the move takes, so the pen bounces and can be picked only once it has
    // reached its resting place.
    later(0.5f, [this, k] {
        ScalingWithBounce(penNodes[k]);
        penRubs[k].arm();
    });
}

void GamePlaySceneShopDecoration::rubPen(int k, Vec2 point) {
    if (penRubs[k].move(point, touchFinger()) == Rub::Move::Done) penDone(k);
}

void GamePlaySceneShopDecoration::penDone(int k) {
    // The slide is relative to where the pen stands: from its resting x of 217.63 it would end at
    // -482.37.
    penNodes[k]->runAction(Sequence::create({
        MoveBy::create(0.5f, {-700.f, 0.f}),
        CallFunc::create([this, k] {
            if (k == 0) bringPen(1);
            else hangPicture();
        }),
    }));
}

// The finished picture shrinks onto the wall, and the sofa's parts come.
void GamePlaySceneShopDecoration::hangPicture() {
    // Shrinking and moving run together for 1 second, and the sofa's panel starts to grow only
    // when both are over.
    paintingNode->runAction(Sequence::create({
        Spawn::create({ScaleTo::create(1.f, 0.4f), MoveTo::create(1.f, {53.05f, 245.05f})}),
        CallFunc::create([this] {
            sofa.panel()->runAction(Sequence::create({
                ScaleTo::create(0.5f, 1.f, 1.f),
                CallFunc::create([this] { sofa.moveInCurrent(); }),
            }));
        }),
    }));
}

// --- stages 6 to 8: the sofa, the customer, the bouquet -----------------------------------------

void GamePlaySceneShopDecoration::sofaDone() {
    // The panel closes before customerVisit shows the finished sofa in the room.
    sofa.panel()->runAction(Sequence::create({
        DelayTime::create(0.5f),
        ScaleTo::create(0.5f, 0.f, 0.f),
        CallFunc::create([this] { customerVisit(); }),
    }));
}

void GamePlaySceneShopDecoration::customerVisit() {
    sofaNode->setVisible(true);
    // Takes as long as the customer's walk, so both have arrived when the callback below changes
    // their animations.
    girlNode->runAction(MoveTo::create(0.5f, {450.f, 320.f}));
    customerNode->runAction(Sequence::create({
        MoveTo::create(0.5f, {1300.f, 307.69f}),
        CallFunc::create([this] {
            girlTimeline->play("smellingFlowers", true);
            customerTimeline->play("waving", true);
        }),
        DelayTime::create(3.33f),
        CallFunc::create([this] {
            needBouquetTimeline->play("giveMeBoket2", false);
            playEffect("popups2/mother's day/customer-popups (1).mp3", false);
        }),
        DelayTime::create(5.f),
        CallFunc::create([this] {
            customerNode->runAction(MoveTo::create(0.5f, {1700.f, 307.69f}));
            girlNode->runAction(MoveTo::create(0.5f, {140.f, 320.f}));
            // The first delay lets both figures finish their 0.5 second walks. Counted from the
            // start of the visit, the request comes at 3.83 seconds, they part at 8.83, and the
            // first bouquet item moves in at 9.83.
            bouquet.panel()->runAction(Sequence::create({
                DelayTime::create(0.5f),
                ScaleTo::create(0.5f, 1.f, 1.f),
                CallFunc::create([this] { bouquet.moveInCurrent(); }),
            }));
        }),
    }));
}

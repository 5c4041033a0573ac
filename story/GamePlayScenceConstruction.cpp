/*
 * Runs the building chapter as a chain of timed sequences gated by flags. Building the content
 * loads the nodes and starts an intro that ends by making the pen ready. From then on an accepted
 * touch clears its own flag, plays its animation, and a delayed callback opens the next step:
 * signing, a round of mortar and tile for each floor tile, the upper, right and left wall parts,
 * then levelComplete. The mortar and tile steps share tileIndex, which picks the flag, the touch
 * target and the animation name. Because a flag is cleared at once, taps made during an animation
 * have no effect.
 */
#include "story/GamePlayScenceConstruction.h"

#include <string>

#include "engine/action/Composite.h"
#include "engine/action/Ease.h"
#include "engine/action/InstantActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/scene/Sprite.h"
#include "engine/timeline/SceneFiles.h"
#include "engine/timeline/Timeline.h"

using namespace eng;

namespace {

const char* kTap = "selection.mp3";
// Shared by openSite, for the first tile, and nextTile, for the later ones, so the arrow marks the
// same spot in each round.
constexpr Vec2 kToolArrow{851.79f, 151.66f};


// Builds a clip name from the tile number and a suffix: 2 and "Pasted" give "tile2Pasted". Each
// tile goes through Moves, Pasted and Added in that order.
std::string tileAnim(int k, const char* what) { return "tile" + std::to_string(k) + what; }

}  // namespace

// --- set-up ------------------------------------------------------------------------------------

void GamePlayScenceConstruction::resetSceneState() {
    // The index has to be reset together with the flags: left at 3, a new run would lay one tile
    // and go straight to the wall.
    toolReady = wallReady = rightReady = leftReady = signReady = false;
    tileReady.fill(false);
    tileIndex = 0;
}

void GamePlayScenceConstruction::buildSceneContent() {
    mainNode = keep(SceneFiles::loadNode("construction/Construction.csb"));
    mainTimeline = keep(SceneFiles::loadTimeline("construction/Construction.csb"));
    mainNode->runAction(mainTimeline);
    mainTimeline->play("eyeBlink", true);
    machineNode = mainNode->getChildByName("machineWorking");
    machineTimeline = runTimeline(machineNode, "construction/machineWorking.csb");
    machineTimeline->play("machineAnimation", true);

    contractPopup = mainNode->getChildByName("popUp");
    contractTimeline = runTimeline(contractPopup, "construction/contract/contractPopUpAnim.csb");
    signatureNode = mainNode->getChildByName("signature");
    signatureTimeline = runTimeline(signatureNode, "construction/contract/contracSign.csb");
    girlNode = mainNode->getChildByName("girl");
    girlTimeline = runTimeline(girlNode, "skeleton/pelora/peloraAnim_0.csb");
    siteNode = mainNode->getChildByName("constructionBg");
    // The pen is a child of the signature node, so that node must be looked up first. The chunks
    // and the tool holder follow the same parent-first order.
    penNode = signatureNode->getChildByName("pen");
    upperChunk = siteNode->getChildByName("upperChunk");
    upperChunkTimeline = runTimeline(upperChunk, "shopMaking/workstuff/upperChunkANim.csb");
    wallTarget = upperChunk->getChildByName("wallUpperPortion");
    rightChunk = siteNode->getChildByName("rightChunk");
    rightChunkTimeline = runTimeline(rightChunk, "shopMaking/workstuff/rightChunkAnim.csb");
    rightChunkTarget = rightChunk->getChildByName("rightChunk");
    leftChunk = siteNode->getChildByName("leftChunk");
    leftChunkTimeline = runTimeline(leftChunk, "shopMaking/workstuff/leftChunkAnim.csb");
    // The left part's touch area carries the right part's name in the scene file.
    leftChunkTarget = leftChunk->getChildByName("rightChunk");
    floorNode = siteNode->getChildByName("construction");
    tilesTimeline = runTimeline(floorNode, "shopMaking/pastingTiles.csb");
    toolHolder = floorNode->getChildByName("toolMoveMent");
    toolTimeline = runTimeline(toolHolder, "shopMaking/toolMoveMent.csb");
    // Holds the tool at its first frame until spreadMortar plays frames 0 to 30 and then 30 to 60.
    toolTimeline->gotoFrameAndPause(0);
    // Nodes t0 to t3 line up with the slots of tileReady, so one index selects both the flag and
    // the touch target.
    for (int k = 0; k < kTiles; ++k) tiles[k] = floorNode->getChildByName("t" + std::to_string(k));
    toolNode = toolHolder->getChildByName("tool");
    shopPopup = mainNode->getChildByName("popUp2");
    shopPopupTimeline = runTimeline(shopPopup, "construction/2/buildMyShop.csb");

    findPeloraLens();

    // The waits and the move add up to about 10.6 seconds (0.5 + 0.5 + 3.33 + 6 + 0.3) before
    // signReady is set, and until then no touch is accepted.
    girlNode->runAction(Sequence::create({
        DelayTime::create(0.5f),
        MoveTo::create(0.5f, {550.f, 270.f}),
        CallFunc::create([this] { girlTimeline->play("smellingFlowers", false); }),
        DelayTime::create(3.33f),
        CallFunc::create([this] {
            contractTimeline->play("contractPopUpAnim", false);
            playEffect("popups2/land-buy/popup.mp3", false);
        }),
        DelayTime::create(6.f),
        CallFunc::create([this] { signatureTimeline->gotoFrameAndPlay(0, 10, false); }),
        DelayTime::create(0.3f),
        CallFunc::create([this] {
            signReady = true;
            playEffect("construction/speaking/sign-there.mp3", false);
            ScalingWithBounce(penNode);
        }),
    }));

    // The signing step uses no arrow, since the pen's own bounce draws the eye; openSite is the
    // first to point it at a target.
    addArrowHint({1100.f, 1100.f});
}


// --- touches ---------------------------------------------------------------------------------------

StoryScene::TouchResult GamePlayScenceConstruction::sceneTouchBegan(Vec2 point) {
    // Each accepted touch first parks the arrow; the steps run in the story's order and
    // only one flag is ever set, so at most one of them takes a touch.
    if (signReady && hits(penNode, point)) {
        sign();
    } else if (toolReady && hits(toolNode, point)) {
        parkArrow();
        spreadMortar();
    } else if (tileReady[tileIndex] && hits(tiles[tileIndex], point)) {
        parkArrow();
        layTile();
    } else if (wallReady && hits(wallTarget, point)) {
        parkArrow();
        placeWall();
    } else if (rightReady && hits(rightChunkTarget, point)) {
        parkArrow();
        placeRightPart();
    } else if (leftReady && hits(leftChunkTarget, point)) {
        parkArrow();
        placeLeftPart();
    }
    // The sparkle answers every touch here, taken or not.
    return TouchResult::NotTaken;
}

// --- the steps -----------------------------------------------------------------------------------------

void GamePlayScenceConstruction::sign() {
    signReady = false;
    // The bounce must stop before the scale is reset, or the running action would go on changing
    // the scale.
    penNode->stopAllActions();
    penNode->setScale(1.f);
    runAction(Sequence::create({
        CallFunc::create([this] {
            signatureTimeline->gotoFrameAndPlay(10, 300, false);
            // This sound loops, so it lasts until the stopAllEffect call 9.6 seconds later.
            playEffect("construction/Pencil Sounds.mp3", true);
        }),
        DelayTime::create(9.6f),
        CallFunc::create([this] { stopAllEffect(); }),
        CallFunc::create([this] { girlTimeline->play("smellingFlowers", true); }),
        DelayTime::create(0.5f),
        CallFunc::create([this] { openSite(); }),
    }));
}

// Brings the site in, plays the shop popup and moves in tile 0. The tool becomes ready after 0.5 +
// 0.5 + 4.1 + 0.66 = 5.76 seconds.
void GamePlayScenceConstruction::openSite() {
    siteNode->runAction(Sequence::create({
        EaseBounceInOut::create(ScaleTo::create(0.5f, 1.f)),
        DelayTime::create(0.5f),
        CallFunc::create([this] {
            shopPopupTimeline->play("buildMyShop", false);
            playEffect("construction/speaking/popups (2).mp3", false);
        }),
        DelayTime::create(4.1f),
        CallFunc::create([this] { tilesTimeline->play(tileAnim(tileIndex, "Moves"), false); }),
        DelayTime::create(0.66f),
        CallFunc::create([this] {
            pointArrowAt(kToolArrow);
            toolReady = true;
        }),
    }));
}

// The tool's two halves are played one second apart, and the tile's "Pasted" clip starts with the
// second. The tile can be tapped two seconds after that, three seconds from the touch.
void GamePlayScenceConstruction::spreadMortar() {
    toolReady = false;
    toolTimeline->gotoFrameAndPlay(0, 30, false);
    playEffect(kTap, false);
    runAction(Sequence::create({
        DelayTime::create(1.f),
        CallFunc::create([this] {
            toolTimeline->gotoFrameAndPlay(30, 60, false);
            tilesTimeline->play(tileAnim(tileIndex, "Pasted"), false);
            playEffect("construction/mud-drop.mp3", false);
        }),
        DelayTime::create(2.f),
        CallFunc::create([this] {
            pointArrowAt({250.11f, 150.47f});
            tileReady[tileIndex] = true;
        }),
    }));
}

void GamePlayScenceConstruction::layTile() {
    playEffect(kTap, false);
    // Must happen before nextTile raises the index 0.66 seconds later, otherwise the wrong slot
    // would be cleared.
    tileReady[tileIndex] = false;
    tilesTimeline->play(tileAnim(tileIndex, "Added"), false);
    later(0.66f, [this] { nextTile(); });
}

void GamePlayScenceConstruction::nextTile() {
    // With four tiles the index runs 0, 1, 2, 3. The call after the last tile finds 3 and brings
    // in the upper wall part instead of counting on, so tileReady[tileIndex] in sceneTouchBegan
    // stays within bounds.
    if (tileIndex == kTiles - 1) {
        upperChunkTimeline->play("ChunkMoves", false);
        later(1.33f, [this] {
            pointArrowAt({589.25f, 578.98f});
            wallReady = true;
        });
        return;
    }
    ++tileIndex;
    tilesTimeline->play(tileAnim(tileIndex, "Moves"), false);
    playEffect("construction/put-on-place.mp3", false);
    later(0.66f, [this] {
        pointArrowAt(kToolArrow);
        toolReady = true;
    });
}

void GamePlayScenceConstruction::placeWall() {
    wallReady = false;
    upperChunkTimeline->play("upperChunkAnim", false);
    playEffect(kTap, false);
    runAction(Sequence::create({
        DelayTime::create(3.33f),
        CallFunc::create([this] { rightChunkTimeline->play("rightChunkMoves", false); }),
        DelayTime::create(1.33f),
        CallFunc::create([this] { rightChunkTimeline->play("rotation", false); }),
        DelayTime::create(1.33f),
        CallFunc::create([this] {
            pointArrowAt({812.14f, 549.2f});
            rightReady = true;
        }),
    }));
}

// The left part starts to move one second after this tap and can be tapped 1.33 seconds later,
// 2.33 seconds in all.
void GamePlayScenceConstruction::placeRightPart() {
    rightReady = false;
    playEffect(kTap, false);
    rightChunkTimeline->play("animation0", false);
    runAction(Sequence::create({
        DelayTime::create(1.f),
        CallFunc::create([this] { leftChunkTimeline->play("leftChunkMoves", false); }),
        DelayTime::create(1.33f),
        CallFunc::create([this] {
            playEffect(kTap, false);
            pointArrowAt({138.61f, 452.66f});
            leftReady = true;
        }),
    }));
}

// Last step of the chain: it sets no further flag, so touches start nothing more while the machine
// clip plays and levelComplete follows after 2.83 seconds.
void GamePlayScenceConstruction::placeLeftPart() {
    leftReady = false;
    leftChunkTimeline->play("chunkPlaced", false);
    playEffect(kTap, false);
    runAction(Sequence::create({
        DelayTime::create(1.33f),
        CallFunc::create([this] {
            playEffect(kTap, false);
            leftChunkTimeline->play("machineMoves", false);
        }),
        DelayTime::create(1.5f),
        CallFunc::create([this] { levelComplete(); }),
    }));
}

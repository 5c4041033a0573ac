"""Chapter 3, construction: Pelora buys her land, signs the contract and her shop is built.

The game adds the root ("mainNode") at the origin with anchor (0, 0), so the root's space
is the screen's, and it tests every touch against a node's box in its parent's space
without converting the point. So every touchable node hangs from parents that sit at the
origin, unturned and unscaled, and is drawn where it is tested:

    root / signature / pen                                         the pencil
    root / constructionBg / construction / toolMoveMent / tool     the trowel
    root / constructionBg / construction / t0 .. t3                the floor tiles
    root / constructionBg / upperChunk / wallUpperPortion          the front wall
    root / constructionBg / rightChunk / rightChunk                the right wall
    root / constructionBg / leftChunk / rightChunk                 the left wall (the game's name)

"constructionBg" is at scale 0 in the file (the game grows it to 1 after the signing)
with anchor (0, 0) at the origin, so at scale 1 its space is the screen's. The timelines
move only the targets themselves (and, while the mortar is spread, "toolMoveMent", which
is back at the origin before the trowel can be touched again).

Where each target is when it may be touched (its box contains the game's arrow point and
lies just below it, where the arrow's tip points):
    pen          point at (410, 250), 40 x 100 upward     arrow parked (not used)
    trowel       (851.79, 118), 80 x 110                  arrow (851.79, 151.66)
    tile k       (250.11, 118), 84 x 84 (the ready spot)   arrow (250.11, 150.47)
    front wall   (589.25, 530), 300 x 200 at scale 0.6     arrow (589.25, 578.98)
    right wall   (812.14, 450), 60 x 220                  arrow (812.14, 549.2)
    left wall    (138.61, 400), 60 x 220                  arrow (138.61, 452.66)

The tiles wait on a pallet at the left; "tile<k>Moves" brings tile k to the ready spot,
"tile<k>Pasted" has the trowel spread mortar on floor slot k, "tile<k>Added" lays the
tile there. The four slots make the shop's floor (x 296 .. 632); the walls stand on it
and "machineMoves" drops the roof and the sign on top.

Pelora: the game moves her node to (550, 270). Her drawing is scaled to 0.45 and offset so
that she stands on the grass right of the shop (feet at (715, 150)), out of the way of
every target; the file starts her node 700 further right, so she walks in.
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import cast  # noqa: E402
from scenelib import anim, key, node, scene, sprite, track  # noqa: E402

FPS = 30

GIRL_AT = (550.0, 270.0)
GIRL_SCALE = 0.45
GIRL_FEET = (715.0, 150.0)

TOOL_REST = (851.79, 118.0)
TOOL_SPOT = (464.0, 150.0)          # over the middle of the floor while spreading
TILE_READY = (250.11, 118.0)
SLOTS = [(338.0 + 84 * k, 118.0) for k in range(4)]
STACK = [(110.0, 130.0 - 10 * k) for k in range(4)]   # t0 on top

WALL_WAIT = (589.25, 530.0)
WALL_WAIT_SCALE = 0.6
WALL_PLACED = (464.0, 258.0)
RIGHT_WAIT = (812.14, 450.0)
RIGHT_PLACED = (612.0, 268.0)
LEFT_WAIT = (138.61, 400.0)
LEFT_PLACED = (316.0, 268.0)

PAPER_AT = (470.0, 330.0)
PEN_REST = (410.0, 250.0)           # the pencil's point on the line, right of "sign here:"


def p(x, y):
    return [round(x, 2), round(y, 2)]


# --- Pelora ----------------------------------------------------------------------------------

def girl():
    off = ((GIRL_FEET[0] - GIRL_AT[0]) / GIRL_SCALE, (GIRL_FEET[1] - GIRL_AT[1]) / GIRL_SCALE)
    g = cast.eye_geometry(cast.PELORA_SIZE)
    eyes = (GIRL_FEET[0], GIRL_FEET[1] + GIRL_SCALE * g["eyes_y"])
    return cast.pelora("girl", (GIRL_AT[0] + 700, GIRL_AT[1]), offset=(round(off[0], 3), round(off[1], 3)),
                       eye_world=eyes, blink_lids=True,
                       note="the game moves her node to (550, 270); her drawing is scaled 0.45 and "
                            "offset so that she stands right of the shop, feet at (715, 150)") | {"scale": GIRL_SCALE}


# --- the machine -----------------------------------------------------------------------------

def machine(name="machineWorking"):
    return node(name, (880, 250), children=[
        sprite("wheel0", "construction/wheel.png", (-38, -40)),
        sprite("wheel1", "construction/wheel.png", (38, -40)),
        sprite("body", "construction/mixerBody.png", (0, -14)),
        sprite("drum", "construction/mixerDrum.png", (-6, 34)),
        sprite("smoke0", "construction/smoke.png", (50, 20), scale=0),
        sprite("smoke1", "construction/smoke.png", (50, 20), scale=0),
    ])


def machine_timeline():
    tracks = [
        track("drum", "rotation", key(0, 0), key(59, 354)),
        track("body", "position", key(0, [0, -14], "inout"), key(8, [0, -11], "inout"), key(16, [0, -14], "inout"),
              key(24, [0, -11], "inout"), key(32, [0, -14], "inout"), key(40, [0, -11], "inout"),
              key(48, [0, -14], "inout"), key(59, [0, -14])),
    ]
    for i, start in enumerate((0, 30)):
        tracks.append(track(f"smoke{i}", "position", key(start, [50, 20]), key(start + 29, [70, 90])))
        tracks.append(track(f"smoke{i}", "scale", key(0, 0), key(start, 0.3), key(start + 14, 1.0),
                            key(start + 29, 0.0)) if start else
                      track(f"smoke{i}", "scale", key(0, 0.3), key(14, 1.0), key(29, 0.0), key(59, 0.0)))
    return dict(length=60, animations=[anim("machineAnimation", 0, 59)], tracks=tracks)


# --- the two speech bubbles ------------------------------------------------------------------

def bubble(name, position, contents):
    dots = [sprite(f"dot{i}", "cookieTaste/bubbleDot.png", d, scale=0)
            for i, d in enumerate([(150, -110), (175, -140), (200, -165)])]
    return node(name, position, children=[
        node("tail", (0, 0), children=dots),
        node("bubble", (0, 0), scale=0, children=[sprite("cloud", "construction/bubble.png", (0, 0)), *contents]),
    ])


def bubble_tracks(open_at, close_at, end):
    tracks = [track("bubble", "scale", key(0, 0), key(open_at, 0, "out"), key(open_at + 10, 1.08, "inout"),
                    key(open_at + 14, 1.0), key(close_at, 1.0, "in"), key(end, 0))]
    for i in range(3):
        tracks.append(track(f"tail/dot{i}", "scale", key(0, 0), key(2 * i + 1, 0, "out"), key(2 * i + 7, 1.0),
                            key(close_at + 2 * (2 - i), 1.0, "in"), key(close_at + 6 + 2 * (2 - i), 0)))
    return tracks


def contract_popup(name="popUp"):
    return bubble(name, (470, 470), [
        sprite("text", "construction/landText.png", (0, 50)),
        sprite("land", "construction/miniPlot.png", (-40, -30)),
        sprite("sign", "construction/saleSign.png", (-40, 0), scale=0.5),
        sprite("coin", "cookieTaste/coin.png", (90, -30), scale=0),
    ])


def contract_popup_timeline():
    """Opens as Pelora wishes for the land, a coin pops, and closes before the contract
    comes (the game gives it 6 s)."""
    tracks = bubble_tracks(4, 150, 165)
    tracks.append(track("bubble/coin", "scale", key(0, 0), key(40, 0, "out"), key(50, 1.2, "inout"), key(56, 1.0)))
    tracks.append(track("bubble/coin", "rotation", key(0, 0), key(60, 0, "inout"), key(70, -10, "inout"),
                        key(80, 10, "inout"), key(90, 0)))
    return dict(length=176, animations=[anim("contractPopUpAnim", 0, 175)], tracks=tracks)


def shop_popup(name="popUp2"):
    return bubble(name, (470, 480), [
        sprite("text", "construction/buildText.png", (0, 50)),
        node("shop", (0, -35), scale=0, children=[
            sprite("wall", "cookieTaste/shopWall.png", (0, 0)),
            sprite("roof", "cookieTaste/shopRoof.png", (0, 48)),
        ]),
    ])


def shop_popup_timeline():
    tracks = bubble_tracks(2, 104, 118)
    tracks.append(track("bubble/shop", "scale", key(0, 0), key(24, 0, "out"), key(34, 1.15, "inout"), key(40, 1.0)))
    return dict(length=120, animations=[anim("buildMyShop", 0, 119)], tracks=tracks)


# --- the contract and the pencil --------------------------------------------------------------

def signature_path(n=36):
    """Points of Pelora's signature relative to the paper: a cursive wave along the line."""
    pts = []
    for i in range(n):
        t = i / (n - 1)
        x = -140 + 270 * t
        y = -92 + 16 * math.sin(t * math.pi * 7) * (1 - 0.4 * t) + 6 * math.sin(t * math.pi * 2)
        pts.append((round(x, 1), round(y, 1)))
    return pts


WRITE_FROM, WRITE_TO = 24, 224


def signature(name="signature"):
    ink = [sprite(f"ink{i}", "construction/ink.png", pt, visible=False) for i, pt in enumerate(signature_path())]
    pen = sprite("pen", "construction/pencil.png", PEN_REST, anchor=[0.5, 0.0], opacity=0, children=[
        sprite("tip", "construction/pencilTip.png", (20, -13), rotation=180),
        sprite("eraser", "construction/pencilEraser.png", (20, 109)),
    ])
    return node(name, (0, 0), children=[
        node("paper", PAPER_AT, scale=0, children=[
            sprite("page", "construction/contract.png", (0, 0)),
            sprite("text", "construction/contractText.png", (0, 40)),
            sprite("signHere", "construction/signHere.png", (-150, -66)),
            sprite("line", "construction/signLine.png", (0, -104)),
            node("ink", (0, 0), children=ink),
        ]),
        pen,
        sprite("sold", "construction/sold.png", (150, 270), scale=0, rotation=-12),
    ])


def signature_timeline():
    """0..10 the contract opens and the pencil appears at the start of the line (the game
    holds frame 10 while the pencil pulses); 24..224 the pencil writes the signature;
    240..275 the signed contract folds away and a "SOLD" sticker lands on the sign. The pencil's scale is the game's."""
    path = signature_path()
    tip = lambda pt: p(PAPER_AT[0] + pt[0], PAPER_AT[1] + pt[1] - 4)  # noqa: E731
    step = (WRITE_TO - WRITE_FROM) / (len(path) - 1)
    pen_keys = [key(0, p(*PEN_REST)), key(WRITE_FROM - 8, p(*PEN_REST))]
    ink_tracks = []
    for i, pt in enumerate(path):
        f = round(WRITE_FROM + i * step)
        pen_keys.append(key(f, tip(pt)))
        ink_tracks.append(track(f"paper/ink/ink{i}", "visible", key(0, False), key(f, True)))
    end = tip(path[-1])
    pen_keys += [key(WRITE_TO + 10, [end[0] + 20, end[1] + 30], "in"), key(280, [end[0] + 60, end[1] + 120])]
    tracks = [
        track("paper", "scale", key(0, 0, "out"), key(8, 1.05, "inout"), key(10, 1.0), key(240, 1.0, "in"),
              key(270, 0)),
        track("paper", "rotation", key(0, 0), key(240, 0), key(270, -20)),
        track("pen", "opacity", key(0, 0), key(10, 255), key(250, 255), key(275, 0)),
        track("pen", "visible", key(0, True), key(276, False)),
        track("pen", "position", *pen_keys),
        track("pen", "rotation", key(0, 0), key(WRITE_FROM, 0, "inout"), key(WRITE_FROM + 10, 14),
              key(WRITE_TO, 14, "inout"), key(WRITE_TO + 10, 0)),
        # the land is hers: a "SOLD" sticker lands on the for-sale sign
        track("sold", "scale", key(0, 0), key(262, 0, "out"), key(274, 1.2, "inout"), key(280, 1.0)),
        *ink_tracks,
    ]
    return dict(length=301, animations=[anim("sign", 10, 300)], tracks=tracks)


# --- the building site ---------------------------------------------------------------------------

def tool_holder(name="toolMoveMent"):
    tool = node("tool", TOOL_REST, size=[80, 110], anchor=[0.5, 0.5], children=[
        sprite("blade", "construction/trowelBlade.png", (40, 30), rotation=180),
        sprite("neck", "construction/trowelNeck.png", (40, 66)),
        sprite("handle", "construction/trowelHandle.png", (40, 92)),
    ])
    return node(name, (0, 0), z=20, children=[tool])


def tool_timeline():
    """0..30 the trowel comes out of the bucket to the floor, 30..50 it spreads, 50..60 it
    goes back into the bucket (where it is touched again)."""
    sx, sy = TOOL_SPOT
    lift = p(720, 280)
    return dict(length=61, animations=[anim("spread", 0, 60)], tracks=[
        track("tool", "position", key(0, p(*TOOL_REST), "out"), key(14, lift, "inout"), key(30, p(sx, sy)),
              key(35, p(sx - 26, sy - 4)), key(40, p(sx + 26, sy - 4)), key(45, p(sx - 26, sy - 4)),
              key(50, p(sx, sy), "inout"), key(60, p(*TOOL_REST))),
        track("tool", "rotation", key(0, 0, "inout"), key(24, -35), key(50, -35, "inout"), key(60, 0)),
    ])


def floor(name="construction"):
    mortar = [sprite(f"mortar{k}", "construction/mortar.png", SLOTS[k], scale=0) for k in range(4)]
    tiles = [sprite(f"t{k}", f"construction/tile{k}.png", STACK[k], z=10 - k) for k in range(4)]
    return node(name, (0, 0), children=[*mortar, *tiles, tool_holder()])


TILE_SECTION = 90


def tile_frames(k):
    b = TILE_SECTION * k
    return {"Moves": (b, b + 18), "Pasted": (b + 24, b + 54), "Added": (b + 60, b + 80)}


def tiles_timeline():
    anims, tracks, holder = [], [], [key(0, [0, 0])]
    for k in range(4):
        f = tile_frames(k)
        for what, (a, b) in f.items():
            anims.append(anim(f"tile{k}{what}", a, b))
        m0, _ = f["Moves"]
        m1 = f["Moves"][1]
        a0, a1 = f["Added"]
        sx, sy = SLOTS[k]
        rx, ry = TILE_READY
        tracks.append(track(f"t{k}", "position", *([key(0, p(*STACK[k]))] if m0 else []), key(m0, p(*STACK[k]), "out"),
                            key(m1, p(rx, ry)), key(a0, p(rx, ry), "out"), key(a0 + 9, p((rx + sx) / 2, ry + 50), "in"),
                            key(a1 - 4, p(sx, sy))))
        # lands with a little squash, and is square again when the animation ends
        tracks.append(track(f"t{k}", "scale", key(0, 1), key(a1 - 4, 1), key(a1 - 2, [1.06, 0.92]), key(a1, 1)))
        p0, p1 = f["Pasted"]
        tracks.append(track(f"mortar{k}", "scale", key(0, 0), key(p0 + 12, 0, "out"), key(p0 + 24, 1.0)))
        d = p(SLOTS[k][0] - TOOL_SPOT[0], 0)
        holder += [key(p0, [0, 0], "inout"), key(p0 + 8, d), key(p0 + 24, d, "inout"), key(p1, [0, 0])]
    tracks.append(track("toolMoveMent", "position", *holder))
    return dict(length=TILE_SECTION * 3 + 84, animations=anims, tracks=tracks)


def upper_chunk(name="upperChunk"):
    wall = sprite("wallUpperPortion", "construction/frontWall.png", (WALL_WAIT[0], 780), scale=WALL_WAIT_SCALE,
                  children=[
                      sprite("window", "construction/shopWindow.png", (80, 120)),
                      sprite("door", "construction/shopDoor.png", (215, 62), children=[
                          sprite("knob", "construction/doorKnob.png", (56, 58))]),
                  ])
    return node(name, (0, 0), children=[wall])


# Chapter 6 shows the finished shop by holding these timelines at frames of its own: the
# front wall at 140, the right wall at 180, the left wall with the roof at 110 and the
# floor ("shopMaking/pastingTiles_1.csb") at 480. Each timeline reaches that frame, and
# there every part is where chapter 3 leaves it.
FINISHED_FRAMES = {"upper": 140, "right": 180, "left": 110, "tiles": 480}


def upper_chunk_timeline():
    """ChunkMoves 0..36 the front wall comes down to where it waits; upperChunkAnim
    40..100 it flies onto the floor and grows to its size."""
    w = "wallUpperPortion"
    return dict(length=FINISHED_FRAMES["upper"] + 1, animations=[anim("ChunkMoves", 0, 36), anim("upperChunkAnim", 40, 100)], tracks=[
        track(w, "position", key(0, p(WALL_WAIT[0], 780), "out"), key(36, p(*WALL_WAIT)), key(40, p(*WALL_WAIT), "inout"),
              key(80, p(WALL_PLACED[0], WALL_PLACED[1] + 30), "in"), key(96, p(*WALL_PLACED))),
        track(w, "scale", key(0, WALL_WAIT_SCALE), key(40, WALL_WAIT_SCALE, "inout"), key(80, 1.0), key(96, [1.04, 0.96]),
              key(100, 1.0)),
    ])


def bricks():
    return [sprite(f"brick{i}", "construction/brickLine.png", (30, 30 + 40 * i)) for i in range(5)]


def right_chunk(name="rightChunk"):
    part = sprite("rightChunk", "construction/wallRight.png", (1100, RIGHT_WAIT[1]), rotation=90, children=bricks())
    return node(name, (0, 0), children=[part])


def right_chunk_timeline():
    """rightChunkMoves 0..36 the right wall slides in lying down; rotation 40..76 it stands
    up where it waits; animation0 80..108 it jumps onto the floor's right edge."""
    c = "rightChunk"
    return dict(length=FINISHED_FRAMES["right"] + 1, animations=[anim("rightChunkMoves", 0, 36), anim("rotation", 40, 76),
                                        anim("animation0", 80, 108)], tracks=[
        track(c, "position", key(0, p(1100, RIGHT_WAIT[1]), "out"), key(36, p(*RIGHT_WAIT)), key(80, p(*RIGHT_WAIT), "inout"),
              key(94, p((RIGHT_WAIT[0] + RIGHT_PLACED[0]) / 2, RIGHT_WAIT[1] + 40), "in"), key(108, p(*RIGHT_PLACED))),
        track(c, "rotation", key(0, 90), key(40, 90, "out"), key(68, -8, "inout"), key(76, 0)),
    ])


def left_chunk(name="leftChunk"):
    part = sprite("rightChunk", "construction/wallLeft.png", (-120, LEFT_WAIT[1]), children=bricks())
    sparkles = [sprite(f"sparkle{i}", "construction/sparkle.png", sp, scale=0)
                for i, sp in enumerate([(250, 470), (680, 470), (464, 560)])]
    return node(name, (0, 0), children=[
        part,
        sprite("roof", "construction/roof.png", (464, 700)),
        sprite("shopSign", "construction/shopSign.png", (464, 420), scale=0),
        *sparkles,
    ])


def left_chunk_timeline():
    """leftChunkMoves 0..36 the left wall slides in from the left; chunkPlaced 40..76 it
    jumps onto the floor's left edge; machineMoves 80..130 the roof drops on, the sign
    pops up and the shop sparkles, all over by frame 110 (the finished shop)."""
    c = "rightChunk"
    tracks = [
        track(c, "position", key(0, p(-120, LEFT_WAIT[1]), "out"), key(36, p(*LEFT_WAIT)), key(40, p(*LEFT_WAIT), "inout"),
              key(58, p((LEFT_WAIT[0] + LEFT_PLACED[0]) / 2, LEFT_WAIT[1] + 60), "in"), key(76, p(*LEFT_PLACED))),
        track("roof", "position", key(0, p(464, 700)), key(80, p(464, 700), "in"), key(94, p(464, 428)),
              key(97, p(464, 436), "out"), key(100, p(464, 430))),
        track("shopSign", "scale", key(0, 0), key(98, 0, "out"), key(104, 1.15, "inout"), key(108, 1.0)),
    ]
    for i in range(3):
        f = 96 + 2 * i
        tracks.append(track(f"sparkle{i}", "scale", key(0, 0), key(f, 0, "out"), key(f + 5, 1.2, "in"), key(f + 10, 0)))
        tracks.append(track(f"sparkle{i}", "rotation", key(0, 0), key(f, 0), key(f + 10, 120)))
    return dict(length=131, animations=[anim("leftChunkMoves", 0, 36), anim("chunkPlaced", 40, 76),
                                        anim("machineMoves", 80, 130)], tracks=tracks)


def site(name="constructionBg"):
    return node(name, (0, 0), size=[960, 640], anchor=[0, 0], scale=0, children=[
        sprite("plot", "construction/plot.png", (470, 110)),
        sprite("slab", "construction/slab.png", (464, 66)),
        sprite("pallet", "construction/pallet.png", (110, 74)),
        sprite("bucket", "construction/bucket.png", (TOOL_REST[0], 46), z=30, children=[
            sprite("mud", "construction/bucketMud.png", (52, 62))]),
        floor(),
        upper_chunk(),
        right_chunk(),
        left_chunk(),
    ])


# --- the whole scene -------------------------------------------------------------------------------

def main_scene():
    root = node("root", size=[960, 640], children=[
        sprite("sky", "construction/sky.png", (480, 320)),
        sprite("sun", "construction/sun.png", (370, 585)),
        sprite("cloud0", "construction/cloud.png", (120, 470)),
        sprite("cloud1", "construction/cloud.png", (760, 600)),
        sprite("ground", "construction/ground.png", (480, 125)),
        sprite("fence", "construction/fence.png", (480, 235)),
        sprite("post", "construction/signPost.png", (150, 215)),
        sprite("saleSign", "construction/saleSign.png", (150, 270)),
        site(),
        machine(),
        girl(),
        contract_popup(),
        signature(),
        shop_popup(),
    ])
    tracks = [
        cast.blink_tracks("girl/centrBone", [70], lids="blinkLids"),
        track("cloud0", "position", key(0, [120, 470], "inout"), key(45, [150, 474], "inout"), key(89, [120, 470])),
        track("cloud1", "position", key(0, [760, 600], "inout"), key(45, [730, 596], "inout"), key(89, [760, 600])),
        track("sun", "scale", key(0, 1.0, "inout"), key(45, 1.08, "inout"), key(89, 1.0)),
    ]
    return scene(root, fps=FPS, length=90, animations=[anim("eyeBlink", 0, 89)], tracks=tracks)


SCENES = {
    "construction/Construction.csb": main_scene(),
    "construction/machineWorking.csb": scene(machine(), fps=FPS, **machine_timeline()),
    "construction/contract/contractPopUpAnim.csb": scene(contract_popup(), fps=FPS, **contract_popup_timeline()),
    "construction/contract/contracSign.csb": scene(signature(), fps=FPS, **signature_timeline()),
    "construction/2/buildMyShop.csb": scene(shop_popup(), fps=FPS, **shop_popup_timeline()),
    "shopMaking/toolMoveMent.csb": scene(tool_holder(), fps=FPS, **tool_timeline()),
    "shopMaking/pastingTiles.csb": scene(floor(), fps=FPS, **tiles_timeline()),
    "shopMaking/workstuff/upperChunkANim.csb": scene(upper_chunk(), fps=FPS, **upper_chunk_timeline()),
    "shopMaking/workstuff/rightChunkAnim.csb": scene(right_chunk(), fps=FPS, **right_chunk_timeline()),
    "shopMaking/workstuff/leftChunkAnim.csb": scene(left_chunk(), fps=FPS, **left_chunk_timeline()),
}

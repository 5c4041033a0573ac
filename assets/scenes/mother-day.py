"""Chapter 7, the Mother's Day bouquet, in Pelora's finished shop. The customer asks for a
bouquet; the child taps three items (flowers, leaves, paper) into the bouquet panel, then
dresses the bouquet in a close-up: for paper, ribbon and tag a category button opens a grid
of pictures (the game makes the grid itself) and a choice shows at once on the close-up and
on the bouquet standing on the shop's counter. The "done" button of the close-up hands the
bouquet over; the customer invites Pelora to decorate her castle.

The game adds the shop's root ("mainNode") at the origin, unscaled, so its space is the
screen's, and the close-up's root above it. Touches are tested against a node's box in its
parent's space without converting the point, so every touchable node hangs from a parent
whose space is the screen's while it can be touched:

    root / boketMaking / item0..2   the items, at their tap place (360, 280) while they blink
    root / btns / btn0..2           the category buttons: paper, ribbon, tag
    closeUp / cross                 the done button (also while the close-up is shrunk:
                                    the game tests it in the close-up's own space)

"boketMaking", "btns" and the close-up grow from scale 0 (the game scales them to 1), each
about its own middle: each is a node the size of the screen whose anchor is at its position,
so at scale 1 its space is the screen's.

The shop looks as chapter 6 left it; the game poses the picture on the wall (scale 0.4 at
(53.05, 245.05)), shows both its colour layers, hides its sketch and shows the three vase
flowers. "guldasta1" (the bouquet on the counter) is hidden until the hand-over; it carries
the close-up's pictures at 0.45, so its paper, ribbon and tag sit where they sit on the
close-up's "bFront": the layout of both is one table below (BOUQUET).

The girls: the game walks Pelora's node to (450, 320), (140, 320) to make room for the panel,
(550, 320) for the hand-over; the customer's to (1300, 307.69), aside to (1700, 307.69) and
out to (1750, 307.69). Each drawing is offset inside its node so that it stands on the floor.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import cast  # noqa: E402
import construction  # noqa: E402
from scenelib import anim, key, node, scene, sprite, track  # noqa: E402

FPS = 30

PELORA_SCALE = 0.5
PELORA_AT, PELORA_FEET = (450.0, 320.0), (360.0, 40.0)
PELORA_START = (-150.0, 320.0)
HANDOVER_AT = (550.0, 320.0)
GIRL2_SCALE = 0.85
GIRL2_AT, GIRL2_FEET = (1300.0, 307.69), (755.0, 40.0)
GIRL2_START = (1750.0, 307.69)

# Where the close-up's bouquet stands; the shop's bouquet is the same drawing at SHOP_SCALE.
BFRONT_AT = (510.0, 300.0)
COVER_SIZE = (240, 300)
SHOP_BOUQUET_AT = (610.0, 205.0)
SHOP_SCALE = 0.45
# In the paper's own space (origin at its bottom left): the ribbon round the narrow part,
# the tag hanging from the knot, the flowers behind the top.
BOUQUET = {
    "ribbon": (120.0, 100.0),
    "tag": (200.0, 55.0),
    "blooms": [("motherDay/leaf.png", (40.0, 290.0), 30), ("motherDay/leaf.png", (200.0, 290.0), -30),
               ("motherDay/bloomPink.png", (60.0, 320.0), 0), ("motherDay/bloomYellow.png", (120.0, 345.0), 0),
               ("motherDay/bloomRed.png", (180.0, 320.0), 0), ("motherDay/bloomHeart.png", (95.0, 300.0), 0),
               ("motherDay/bloomPink.png", (150.0, 300.0), 0)],
}

CROSS_AT = (715.0, 575.0)
CATEGORY_AT = [(880.0, 430.0), (880.0, 325.0), (880.0, 220.0)]
CATEGORY_PICTURES = ["motherDay/btnPaper.png", "motherDay/btnRibbon.png", "motherDay/btnTag.png"]
CATEGORY_ICONS = [("motherDay1/bukahCover/1.png", 0.2), ("motherDay1/ribbon/2.png", 0.42),
                  ("motherDay1/Tags/1.png", 0.5)]

PANEL_AT = (500.0, 325.0)
ITEM_TAP = (360.0, 280.0)
ITEM_PLACED = [(610.0, 335.0), (610.0, 388.0), (610.0, 252.0)]
ITEM_PLACED_SCALE = [0.8, 1.0, 1.0]
ITEM_Z = [11, 10, 12]          # in the bouquet the leaves are behind the flowers, the paper in front
ITEM_PICTURES = ["motherDay/itemFlowers.png", "motherDay/itemLeaves.png", "motherDay/itemPaper.png"]
SECTION = 60                  # frames per item: MovesIn 0..15, Blinks 20..40, Placed 42..57
MOVES, BLINK_FROM, BLINK_TO, PLACE_FROM, PLACE_TO = (0, 15), 20, 40, 42, 57

BUBBLE_AT = (560.0, 460.0)    # the tail's dots run down to the customer's head

PAINTING_CONTENT = (480.0, 400.0)  # the picture's middle in its own space: on the wall at (245, 405) when posed


def p(x, y):
    return [round(x, 2), round(y, 2)]


def offset_for(at, feet, scale):
    return (round((feet[0] - at[0]) / scale, 3), round((feet[1] - at[1]) / scale, 3))


def grows_about(name, at, children, z=None, scale=0):
    """A node the size of the screen that grows about `at`; at scale 1 its space is the screen's."""
    return node(name, p(*at), size=[960, 640], anchor=[round(at[0] / 960, 6), round(at[1] / 640, 6)],
                scale=scale, z=z, children=children)


# --- the girls -----------------------------------------------------------------------------------

def pelora():
    off = offset_for(PELORA_AT, PELORA_FEET, PELORA_SCALE)
    n = cast.pelora("girl", PELORA_START, offset=off,
                    note="the game walks her node to (450, 320), (140, 320) and (550, 320): her drawing "
                         "stands on the floor, at the left edge while the panel and the close-up are out")
    n["scale"] = PELORA_SCALE
    return n


def girl2():
    g = cast.eye_geometry(cast.KID_SIZE)
    eyes = (GIRL2_FEET[0], GIRL2_FEET[1] + GIRL2_SCALE * g["eyes_y"])
    n = cast.girl2("girl2", GIRL2_START, eye_world=eyes)
    bone = n["children"][0]
    off = offset_for(GIRL2_AT, GIRL2_FEET, GIRL2_SCALE)
    bone["position"] = [off[0], off[1] + bone["position"][1]]
    n["scale"] = GIRL2_SCALE
    n["note"] = "the game walks her node to (1300, 307.69): her drawing then stands right of the counter"
    return n


# --- the bubbles ----------------------------------------------------------------------------------

def bubble(name, *lines):
    texts = [sprite(f"text{i}" if i else "text", line, (0, 22 - 44 * i)) for i, line in enumerate(lines)]
    return construction.bubble(name, BUBBLE_AT, texts)


def bubble_timeline(anim_name, close_at, end):
    return dict(length=end + 1, animations=[anim(anim_name, 0, end)],
                tracks=construction.bubble_tracks(2, close_at, end))


def need_bouquet():
    return bubble("needBoket", "motherDay/needBouquetText.png", "motherDay/needBouquetText2.png")


def come():
    return bubble("come", "motherDay/comeText.png", "motherDay/comeText2.png")


# --- the bouquet (close-up and shop) --------------------------------------------------------------

def blooms(z):
    return [sprite(f"bloom{i}", pic, at, rotation=rot or None, z=z) for i, (pic, at, rot) in enumerate(BOUQUET["blooms"])]


def shop_bouquet():
    """The paper is the node itself (the game gives it the chosen paper's picture); the
    flowers are drawn behind it."""
    return sprite("guldasta1", "motherDay/wrapPlain.png", SHOP_BOUQUET_AT, scale=SHOP_SCALE, visible=False, z=4,
                  children=[*blooms(-1),
                            sprite("ribbon1", "motherDay/ribbonPlain.png", BOUQUET["ribbon"]),
                            sprite("tag1", "motherDay/tagBlank.png", BOUQUET["tag"])])


def close_up():
    x0, y0 = BFRONT_AT[0] - COVER_SIZE[0] / 2, BFRONT_AT[1] - COVER_SIZE[1] / 2
    world = lambda at: p(x0 + at[0], y0 + at[1])  # noqa: E731
    flowers = [sprite(f"bloom{i}", pic, world(at), rotation=rot or None)
               for i, (pic, at, rot) in enumerate(BOUQUET["blooms"])]
    return grows_about("closeUp", (480.0, 320.0), scale=1, children=[
        sprite("card", "motherDay/closeUpCard.png", (510, 375)),
        sprite("title", "motherDay/closeUpTitle.png", (470, 585)),
        *flowers,
        sprite("bFront", "motherDay/wrapPlain.png", p(*BFRONT_AT)),
        sprite("ribbon", "motherDay/ribbonPlain.png", world(BOUQUET["ribbon"])),
        sprite("tag", "motherDay/tagBlank.png", world(BOUQUET["tag"])),
        sprite("cross", "motherDay/cross.png", p(*CROSS_AT)),
    ])


# --- the bouquet panel ----------------------------------------------------------------------------

def bouquet_panel():
    items = [sprite(f"item{k}", ITEM_PICTURES[k], p(*ITEM_TAP), scale=0, z=ITEM_Z[k]) for k in range(3)]
    return grows_about("boketMaking", PANEL_AT, z=10, children=[
        sprite("card", "motherDay/panel.png", p(*PANEL_AT)),
        sprite("title", "motherDay/panelTitle.png", (500, 485)),
        sprite("spot", "motherDay/bouquetSpot.png", (610, 290)),
        sprite("tapHere", "motherDay/tapSpot.png", (ITEM_TAP[0], ITEM_TAP[1] - 56)),
        *items,
    ])


def bouquet_panel_timeline():
    """Item k grows in at its tap place (MovesIn), pulses there (Blinks) and flies into the
    bouquet (Placed), where it stays: every item has tracks in every range, so earlier items
    stay in the bouquet and later ones are not there yet."""
    anims, tracks = [], []
    for k in range(3):
        b = SECTION * k
        name = f"item{k}"
        anims += [anim(f"{name}MovesIn", b + MOVES[0], b + MOVES[1]), anim(f"{name}Blinks", b + BLINK_FROM, b + BLINK_TO),
                  anim(f"{name}Placed", b + PLACE_FROM, b + PLACE_TO)]
        tracks.append(track(name, "position", *rising(
            key(0, p(*ITEM_TAP)), key(b + PLACE_FROM, p(*ITEM_TAP), "inout"), key(b + PLACE_TO, p(*ITEM_PLACED[k])))))
        tracks.append(track(name, "scale", *rising(
            key(0, 0), key(b + MOVES[0], 0, "out"), key(b + MOVES[1] - 3, 1.1, "inout"), key(b + MOVES[1], 1.0),
            key(b + BLINK_FROM, 1.0, "inout"), key(b + 30, 1.15, "inout"), key(b + BLINK_TO, 1.0),
            key(b + PLACE_FROM, 1.0, "inout"), key(b + PLACE_TO, ITEM_PLACED_SCALE[k]))))
    return dict(length=SECTION * 3, animations=anims, tracks=tracks)


def rising(*keys):
    """Keys by frame, the later of two on one frame kept (item 0's range starts at 0)."""
    by_frame = {}
    for k in keys:
        by_frame[k["frame"]] = k
    return [by_frame[f] for f in sorted(by_frame)]


# --- the category buttons -------------------------------------------------------------------------

def category_buttons():
    buttons = []
    for i in range(3):
        pic, s = CATEGORY_ICONS[i]
        buttons.append(sprite(f"btn{i}", CATEGORY_PICTURES[i], p(*CATEGORY_AT[i]), children=[
            sprite("icon", pic, (62, 58), scale=s)]))
    return grows_about("btns", CATEGORY_AT[1], z=10, children=buttons)


def category_timeline():
    """Frames 0 to 100: the three buttons pulse one after the other (the game loops the
    range and stops at frame 0, where all three are at rest)."""
    tracks = []
    for i in range(3):
        b = 33 * i
        tracks.append(track(f"btn{i}", "scale", *rising(
            key(0, 1), key(b, 1, "inout"), key(b + 12, 1.15, "inout"), key(b + 24, 1.0), key(100, 1.0))))
    return dict(length=101, animations=[anim("btnsBlink", 0, 100)], tracks=tracks)


# --- the shop ---------------------------------------------------------------------------------------

def painting():
    """Chapter 6's picture: posed by the game at scale 0.4 on the wall."""
    cx, cy = PAINTING_CONTENT
    return node("painting", (0, 0), z=1, children=[
        sprite("frame", "motherDay/paintingFrame.png", p(cx, cy)),
        sprite("colored0", "motherDay/paintingSky.png", p(cx, cy + 62.5), opacity=0),
        sprite("colored1", "motherDay/paintingMeadow.png", p(cx, cy - 62.5), opacity=0),
        sprite("sketch", "motherDay/paintingSketch.png", p(cx, cy)),
    ])


def almirah():
    flowers = [sprite(f"f{k}", f"castle/vaseFlower{k}.png", (20 + 15 * (k - 1), 88 + 6 * (k % 2)), visible=False)
               for k in (1, 2, 3)]
    vase = sprite("vase", "castle/vase.png", (100, 335), children=flowers)
    return sprite("almirah", "castle/almirah.png", (130, 195), z=2, children=[vase])


def main_scene():
    root = node("root", size=[960, 640], children=[
        sprite("wall", "motherDay/shopWall.png", (480, 380)),
        sprite("floor", "motherDay/shopFloor.png", (480, 65)),
        sprite("sign", "motherDay/shopSign.png", (480, 590)),
        sprite("window", "motherDay/window.png", (500, 430), children=[
            sprite("bar", "motherDay/windowBar.png", (100, 70))]),
        painting(),
        almirah(),
        sprite("sofa", "motherDay/sofa.png", (330, 95), z=2),
        sprite("counter", "motherDay/counter.png", (610, 85), z=3),
        shop_bouquet(),
        {**pelora(), "z": 5},
        {**girl2(), "z": 5},
        {**need_bouquet(), "z": 8},
        {**come(), "z": 8},
        bouquet_panel(),
        category_buttons(),
    ])
    return scene(root)


SCENES = {
    "construction/Construction_1.csb": main_scene(),
    "mothersDay/motherDay.csb": scene(close_up()),
    "mothersDay/btnsAnimation_0.csb": scene(category_buttons(), fps=FPS, **category_timeline()),
    # "shopMaking2/itemsPlacing/boketMaking.csb" is chapter 6's bouquet panel (shop-decoration.py):
    # its tracks move only item0..2, which is all this shop's copy of the panel shows.
    "shopMaking2/1/giveMeBoket.csb": scene(need_bouquet(), fps=FPS, **bubble_timeline("giveMeBoket", 135, 150)),
    "castleDecoration/2/comeToDecorate.csb": scene(come(), fps=FPS, **bubble_timeline("comeToDecorate", 130, 145)),
}

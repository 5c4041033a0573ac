"""Chapter 6, shop decoration: Pelora furnishes the shop she built in chapter 3. The child
paints the four walls with a brush, taps the vase and builds two flowers petal by petal
(chapter 9's panels), colours a picture with two pens (it shrinks onto the wall), builds a
sofa from four parts and, when a customer has asked for one, a bouquet from three items.

The room is the inside of chapter 3's shop: its own parts, held by the game at the frames
of the finished building (construction.FINISHED_FRAMES), each drawn where a wall of the
room is. The front wall with its window and door is the back wall (turned round, so the
window is on the right, seen from inside), the two side walls stand at the screen's
edges, the four tiles lie in the middle of the floor; the roof and the shop sign are out
of sight behind the ceiling. Over each wall lies its coat of paint ("wall0".."wall3"),
faint in the file; the brush brings it up.

The game adds the root ("mainNode") at the origin, unscaled, and tests a touch against a
node's box in its parent's space, a rub by two such boxes overlapping. So every parent of
a target sits at the origin, unturned and unscaled, or at scale 0 until the game grows it
to 1 (the panels, the cupboard, the picture):

    constructionBg / wall0..3           the paint: left wall, right wall, back wall, floor;
                                        each just below the game's arrow for it
    paintingBrush / brush               the brush; rests at (524.77, 187.39)
    almirah / vase                      the vase on the cupboard (f1..f3: its flowers)
    flower1Making, flower2Making        the petal panels of chapter 9
    painting / sketch, colored0..1      the picture, pen0..1 resting at (217.63, 287.85)
    sofaMaking / part0..3               the sofa's parts
    boketMaking / item0..2              the bouquet's items

The picture: the game shrinks "painting" to 0.4 at (53.05, 245.05), so a point (x, y) of
it ends at (53.05 + 0.4 x, 245.05 + 0.4 y); the picture is drawn where it then hangs on
the back wall, above the door and left of the window.

The girls: the game walks Pelora's node between (140, 320) and (450, 320) and the
customer's to (1300, 307.69) and away to (1700, 307.69); their drawings are offset inside
their nodes so that they stand on the floor.
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import cast  # noqa: E402
import competition  # noqa: E402
import construction  # noqa: E402
from scenelib import anim, key, node, scene, sprite, track  # noqa: E402

FPS = 30

# --- the room ---------------------------------------------------------------------------------
# Rectangles (x, y, w, h). The walls end below the home and next buttons (532) and the
# ceiling hides their tops; the floor's target stops short of the sound button (858..942, 18..102).
FLOOR_TOP = 110
WALL_TOP = 520
CEILING_FROM = 512
LEFT_WALL = (0, FLOOR_TOP, 140, WALL_TOP - FLOOR_TOP)
RIGHT_WALL = (820, FLOOR_TOP, 140, WALL_TOP - FLOOR_TOP)
BACK_WALL = (140, FLOOR_TOP, 680, WALL_TOP - FLOOR_TOP)
FLOOR = (0, 0, 850, FLOOR_TOP)
WALLS = [LEFT_WALL, RIGHT_WALL, BACK_WALL, FLOOR]
WALL_ARROWS = [(59.55, 333.45), (889.19, 377.12), (396.96, 432.69), (408.87, 127.04)]
PAINT_START = 40          # opacity in the file: a faint coat where the paint will go

# chapter 3's parts, finished (construction.py)
PART_SIZE = (60, 220)
LEFT_PART_AT, RIGHT_PART_AT = (316.0, 268.0), (612.0, 268.0)
FRONT_SIZE, FRONT_AT = (300, 200), (464.0, 258.0)
TILE_ROW_AT, TILE_SCALE = (464.0, 118.0), 1.31   # the laid tiles' middle, and their size here
TILE_ROW_CENTRE = (425.0, 55.0)

BRUSH_REST = (524.77, 187.39)
PEN_REST = (217.63, 287.85)
PEN_WAIT = (-100.0, 287.85)

PICTURE_SHRINK, PICTURE_AT = 0.4, (53.05, 245.05)
SKETCH_AT, SKETCH_SIZE = (517.0, 462.0), (400, 240)

PELORA_AT, PELORA_FEET, PELORA_SCALE = (140.0, 320.0), (330.0, 22.0), 0.45
GIRL2_AT, GIRL2_FEET, GIRL2_SCALE = (1300.0, 307.69), (800.0, 22.0), 0.7
GIRL2_START = (1800.0, 307.69)

SOFA_AT, SOFA_SCALE = (662.0, 160.0), 0.8   # under the window, clear of the cupboard


def p(x, y):
    return [round(x, 2), round(y, 2)]


def centre(rect):
    x, y, w, h = rect
    return (x + w / 2, y + h / 2)


def onto(part_at, part_size, rect, mirror=False):
    """Position and scale for a chunk node so that its part (at `part_at`, `part_size` in
    the chunk's space) fills `rect` on the screen."""
    sx, sy = rect[2] / part_size[0], rect[3] / part_size[1]
    if mirror:
        sx = -sx
    cx, cy = centre(rect)
    return p(cx - sx * part_at[0], cy - sy * part_at[1]), [round(sx, 4), round(sy, 4)]


def chunk(made, part_at, part_size, rect, mirror=False):
    at, scale = onto(part_at, part_size, rect, mirror)
    made["position"] = at
    made["scale"] = scale
    return made


# --- the walls and their paint ------------------------------------------------------------------

def back_wall_holes():
    """The window and the door of the (turned) front wall, in the back wall's space."""
    sx, sy = BACK_WALL[2] / FRONT_SIZE[0], BACK_WALL[3] / FRONT_SIZE[1]

    def hole(at, size):
        x = (FRONT_SIZE[0] - at[0]) * sx  # turned round
        y = at[1] * sy
        return (x - size[0] * sx / 2, y - size[1] * sy / 2, x + size[0] * sx / 2, y + size[1] * sy / 2)
    return [hole((80, 120), (110, 70)), hole((215, 62), (70, 120))]


def paint_strips():
    """Rectangles covering the back wall but its window and door (x0, y0, x1, y1)."""
    w, h = BACK_WALL[2], BACK_WALL[3]
    holes = back_wall_holes()
    xs = sorted({0.0, float(w)} | {max(0.0, min(w, v)) for hx0, _, hx1, _ in holes for v in (hx0, hx1)})
    strips = []
    for x0, x1 in zip(xs, xs[1:]):
        mid = (x0 + x1) / 2
        cut = [(hy0, hy1) for hx0, hy0, hx1, hy1 in holes if hx0 <= mid <= hx1]
        y = 0.0
        for hy0, hy1 in sorted(cut):
            if hy0 > y + 0.5:
                strips.append((x0, y, x1, hy0))
            y = max(y, hy1)
        if y < h - 0.5:
            strips.append((x0, y, x1, h))
    return strips


def wall_paint(k):
    x, y, w, h = WALLS[k]
    if k == 2:
        pieces = [sprite(f"coat{i}", "shopDecor/paintBack.png", p(x0, y0), anchor=[0, 0],
                         scale=[round((x1 - x0) / 16, 4), round((y1 - y0) / 16, 4)])
                  for i, (x0, y0, x1, y1) in enumerate(paint_strips())]
        return node("wall2", p(x, y), size=[w, h], anchor=[0, 0], opacity=PAINT_START, z=5, children=pieces)
    picture = ["shopDecor/paintLeft.png", "shopDecor/paintRight.png", None, "shopDecor/paintFloor.png"][k]
    children = []
    if k == 3:
        # The floor's coat goes on under the sound button, which is no place to rub: the
        # target keeps its box, and this strip (its child) takes its paint as it fades in.
        rest = 960 - w
        children = [sprite("coatUnderSound", picture, p(w, 0), anchor=[0, 0], scale=[math.ceil(rest / w * 1e4) / 1e4, 1])]
    return sprite(f"wall{k}", picture, p(*centre(WALLS[k])), opacity=PAINT_START, z=5, children=children)


def backdrop():
    left = chunk(construction.left_chunk(), LEFT_PART_AT, PART_SIZE, LEFT_WALL)
    right = chunk(construction.right_chunk(), RIGHT_PART_AT, PART_SIZE, RIGHT_WALL)
    front = chunk(construction.upper_chunk(), FRONT_AT, FRONT_SIZE, BACK_WALL, mirror=True)
    tiles = construction.floor()
    tiles["position"] = p(TILE_ROW_CENTRE[0] - TILE_ROW_AT[0] * TILE_SCALE, TILE_ROW_CENTRE[1] - TILE_ROW_AT[1] * TILE_SCALE)
    tiles["scale"] = TILE_SCALE
    return node("constructionBg", (0, 0), size=[960, 640], anchor=[0, 0], children=[
        sprite("floorBase", "shopDecor/floorBase.png", (480, FLOOR_TOP / 2)),
        tiles, front, right, left,
        *[wall_paint(k) for k in range(4)],
    ])


# --- the brush --------------------------------------------------------------------------------

BRUSH_OUT = (1120.0, BRUSH_REST[1])
POT_AT, POT_OUT = (640.0, 145.0), (1240.0, 145.0)


def painting_brush():
    """The brush and its pot wait outside the screen until "brushMovesIn"."""
    brush = node("brush", p(*BRUSH_OUT), size=[120, 44], anchor=[0.5, 0.5], children=[
        sprite("bristles", "shopDecor/brushBristles.png", (17, 22)),
        sprite("ferrule", "shopDecor/brushFerrule.png", (42, 22)),
        sprite("handle", "shopDecor/brushHandle.png", (85, 22)),
    ])
    pot = sprite("pot", "shopDecor/paintPot.png", p(*POT_OUT))
    return node("paintingBrush", (0, 0), z=9, children=[pot, brush])


def brush_timeline():
    """brushMovesIn 0..20 the brush and its paint pot come in from the right; brushBlinks
    20..40 the brush pulses at its rest; brushMovesOut 42..60 both leave to the right.
    The game holds frame 20 while the brush is held, and moves the brush itself."""
    rest, out = p(*BRUSH_REST), p(*BRUSH_OUT)
    return dict(length=61, animations=[anim("brushMovesIn", 0, 20), anim("brushBlinks", 20, 40),
                                       anim("brushMovesOut", 42, 60)], tracks=[
        track("brush", "position", key(0, out, "out"), key(20, rest), key(42, rest, "in"), key(60, out)),
        track("brush", "scale", key(0, 1), key(20, 1, "inout"), key(30, 1.18, "inout"), key(40, 1)),
        track("pot", "position", key(0, p(*POT_OUT), "out"), key(20, p(*POT_AT)), key(42, p(*POT_AT), "in"),
              key(60, p(*POT_OUT))),
    ])


# --- the cupboard and its vase ----------------------------------------------------------------

# Right of the door: the pens rest left of it, the picture hangs above the door.
CUPBOARD_AT = (474.0, 170.0)
VASE_AT = (474.0, 278.0)


def almirah():
    flowers = [sprite(f"f{k}", f"castle/vaseFlower{k}.png", (15 + 15 * (k - 1), 88 + 8 * (k % 2)), visible=False)
               for k in (1, 2, 3)]
    return node("almirah", (0, 0), size=[960, 640], anchor=[0, 0], scale=0, z=2, children=[
        sprite("cupboard", "shopDecor/cupboard.png", p(*CUPBOARD_AT)),
        sprite("vase", "shopDecor/vase.png", p(*VASE_AT), children=flowers),
    ])


def almirah_timeline():
    return dict(length=30, animations=[anim("vaseBlink", 0, 29)], tracks=[
        track("vase", "scale", key(0, 1, "inout"), key(15, 1.15, "inout"), key(29, 1))])


# --- the picture ------------------------------------------------------------------------------

def sketch_lines():
    """The picture's pencil lines, in the sketch's space (400 x 240)."""
    return [
        sprite("frame", "shopDecor/sketchFrame.png", (200, 120)),
        sprite("house", "shopDecor/sketchHouse.png", (120, 75)),
        sprite("roof", "shopDecor/sketchRoof.png", (120, 160)),
        sprite("sun", "shopDecor/sketchSun.png", (320, 185)),
        sprite("flower", "shopDecor/sketchFlower.png", (290, 70)),
        sprite("stem", "shopDecor/sketchStem.png", (290, 30)),
    ]


def coloured_things():
    return [
        sprite("house", "shopDecor/colourHouse.png", (120, 75), children=[
            sprite("door", "shopDecor/colourDoor.png", (60, 25))]),
        sprite("roof", "shopDecor/colourRoof.png", (120, 160)),
        sprite("sun", "shopDecor/colourSun.png", (320, 185)),
        sprite("stem", "shopDecor/colourStem.png", (290, 30)),
        sprite("flower", "shopDecor/colourFlower.png", (290, 70)),
    ]


def pen(k):
    return sprite(f"pen{k}", f"shopDecor/pen{k}.png", p(*PEN_WAIT), z=5, children=[
        sprite("tip", f"shopDecor/penTip{k}.png", (20, -12), rotation=180)])


def painting():
    sw, sh = SKETCH_SIZE
    return node("painting", (0, 0), size=[960, 640], anchor=[0, 0], scale=0, z=3, children=[
        sprite("board", "shopDecor/pictureBoard.png", p(*SKETCH_AT)),
        sprite("colored0", "shopDecor/colourSky.png", p(*SKETCH_AT), opacity=30, z=1),
        node("sketch", p(*SKETCH_AT), size=[sw, sh], anchor=[0.5, 0.5], z=2, children=sketch_lines()),
        node("colored1", p(*SKETCH_AT), size=[sw, sh], anchor=[0.5, 0.5], opacity=30, z=3,
             children=coloured_things()),
        pen(0), pen(1),
    ])


def painting_file():
    # The game runs this timeline on the picture but never plays it.
    return scene(painting(), fps=FPS, length=1)


# --- the panels: the sofa's parts, the bouquet's items -----------------------------------------

TAP = (330.0, 250.0)
WAIT_X = -160.0                      # off the screen's left edge, where each part waits
PART_SECTION = 60                    # MovesIn 0..15, Blinks 20..40, Placed 42..57
MOVES, BLINK_FROM, BLINK_TO, PLACE_FROM, PLACE_TO = (0, 15), 20, 40, 42, 57

SOFA_PARTS = [  # name, picture, where it goes on the panel's sofa, z (the back behind the seat)
    ("part0", "shopDecor/sofaSeat.png", (620.0, 235.0), 12),
    ("part1", "shopDecor/sofaBack.png", (620.0, 300.0), 10),
    ("part2", "shopDecor/sofaArm.png", (488.0, 250.0), 13),
    ("part3", "shopDecor/sofaArm.png", (752.0, 250.0), 14),
]
BOUQUET_ITEMS = [  # the leaves first, the roses on them, the ribbon round the paper
    ("item0", "shopDecor/bouquetLeaves.png", (620.0, 312.0), 10),
    ("item1", "shopDecor/bouquetFlowers.png", (620.0, 336.0), 11),
    ("item2", "shopDecor/bouquetRibbon.png", (620.0, 226.0), 12),
]


def wait_place(i):
    return (WAIT_X, TAP[1] + 40 * (i % 2))


def part_tracks(name, i, spot):
    b = PART_SECTION * i
    rising = competition.rising
    return [
        track(name, "position", *rising(key(0, p(*wait_place(i))), key(b + MOVES[0], p(*wait_place(i)), "out"),
                                        key(b + MOVES[1], p(*TAP)), key(b + PLACE_FROM, p(*TAP), "inout"),
                                        key(b + PLACE_TO, p(*spot)))),
        track(name, "scale", key(0, 1), key(b + BLINK_FROM, 1, "inout"), key(b + 30, 1.15, "inout"),
              key(b + BLINK_TO, 1)),
    ]


def parts_panel(name, parts, title, ghost, ghost_at):
    kids = [
        sprite("card", "competition/panel.png", (480, 300)),
        sprite("title", title, (480, 478)),
        sprite("ghost", ghost, p(*ghost_at)),
        sprite("tapHere", "shopDecor/tapSpot.png", p(*TAP)),
    ]
    for i, (part, picture, _, z) in enumerate(parts):
        kids.append(sprite(part, picture, p(*wait_place(i)), z=z))
    return node(name, (0, 0), size=[960, 640], anchor=[0, 0], scale=0, z=12, children=kids)


def parts_timeline(parts, prefix):
    anims, tracks = [], []
    for i, (part, _, spot, _) in enumerate(parts):
        b = PART_SECTION * i
        anims += [anim(f"{prefix}{i}MovesIn", b + MOVES[0], b + MOVES[1]),
                  anim(f"{prefix}{i}Blinks", b + BLINK_FROM, b + BLINK_TO),
                  anim(f"{prefix}{i}Placed", b + PLACE_FROM, b + PLACE_TO)]
        tracks += part_tracks(part, i, spot)
    return dict(length=PART_SECTION * len(parts), animations=anims, tracks=tracks)


def sofa_panel():
    return parts_panel("sofaMaking", SOFA_PARTS, "shopDecor/sofaTitle.png", "shopDecor/sofaGhost.png", (620, 262))


def bouquet_panel():
    panel = parts_panel("boketMaking", BOUQUET_ITEMS, "shopDecor/bouquetTitle.png", "shopDecor/bouquetWrap.png",
                        (620, 235))
    panel["children"][2]["rotation"] = 180  # the paper cone, point down
    return panel


def sofa():
    """The finished sofa in the room, as the panel builds it."""
    cx, cy = 620.0, 262.0
    kids = []
    for part, picture, spot, z in SOFA_PARTS:
        kids.append(sprite(part, picture, p(spot[0] - cx, spot[1] - cy), z=z))
    return node("sofa", p(*SOFA_AT), scale=SOFA_SCALE, visible=False, z=4, children=kids)


# --- the customer's request ---------------------------------------------------------------------

def need_bouquet():
    dots = [sprite(f"dot{i}", "competition/bubbleDot.png", d, scale=0)
            for i, d in enumerate([(100, -80), (120, -102), (136, -122)])]
    return node("needBoket", (640, 440), z=8, children=[
        node("tail", (0, 0), children=dots),
        node("bubble", (0, 0), scale=0, children=[
            sprite("cloud", "competition/bubble.png", (0, 0)),
            sprite("text", "shopDecor/needBouquetText.png", (0, 18)),
            sprite("text2", "shopDecor/needBouquetText2.png", (0, -22)),
        ]),
    ])


def need_bouquet_timeline():
    """giveMeBoket2 0..156: opens, holds while the customer asks, closes before she goes
    (the game gives it 5 s)."""
    close_at, end = 140, 156
    tracks = [track("bubble", "scale", key(0, 0), key(4, 0, "out"), key(14, 1.08, "inout"), key(18, 1.0),
                    key(close_at, 1.0, "in"), key(end, 0))]
    for i in range(3):
        tracks.append(track(f"tail/dot{i}", "scale", key(0, 0), key(2 * i + 1, 0, "out"), key(2 * i + 7, 1.0),
                            key(close_at + 2 * i, 1.0, "in"), key(close_at + 6 + 2 * i, 0)))
    return dict(length=end + 1, animations=[anim("giveMeBoket2", 0, end)], tracks=tracks)


# --- the girls ----------------------------------------------------------------------------------

def offset_for(at, feet, scale):
    return (round((feet[0] - at[0]) / scale, 3), round((feet[1] - at[1]) / scale, 3))


def pelora():
    g = cast.eye_geometry(cast.PELORA_SIZE)
    # the eyes furthest right and up: when she stands by the customer
    eyes = (PELORA_FEET[0] + 310, PELORA_FEET[1] + PELORA_SCALE * g["eyes_y"])
    n = cast.pelora("girl", PELORA_AT, offset=offset_for(PELORA_AT, PELORA_FEET, PELORA_SCALE), eye_world=eyes,
                    note="the game walks her node between (140, 320) and (450, 320): she stands on the floor")
    n["scale"] = PELORA_SCALE
    n["z"] = 7
    return n


def girl2():
    g = cast.eye_geometry(cast.KID_SIZE)
    eyes = (GIRL2_FEET[0], GIRL2_FEET[1] + GIRL2_SCALE * g["eyes_y"])
    n = cast.girl2("girl2", GIRL2_START, eye_world=eyes)
    bone = n["children"][0]
    off = offset_for(GIRL2_AT, GIRL2_FEET, GIRL2_SCALE)
    bone["position"] = [off[0], off[1] + bone["position"][1]]
    n["scale"] = GIRL2_SCALE
    n["z"] = 7
    return n


# --- the whole scene ------------------------------------------------------------------------------

def main_scene():
    root = node("root", size=[960, 640], children=[
        backdrop(),
        sprite("ceiling", "shopDecor/ceiling.png", (480, (CEILING_FROM + 640) / 2), z=1),
        almirah(),
        painting(),
        sofa(),
        painting_brush(),
        pelora(),
        girl2(),
        need_bouquet(),
        competition.panel1(),
        competition.panel2(),
        sofa_panel(),
        bouquet_panel(),
    ])
    return scene(root)


def card():
    return node("card", (0, 0), size=[960, 640], children=[
        sprite("page", "shopDecor/card/page.png", (480, 320)),
        sprite("shop", "shopDecor/card/shop.png", (560, 300), scale=0),
        cast.pelora_main("pelora", (230, 140)),
        sprite("text", "shopDecor/card/text.png", (480, 80), opacity=0),
    ])


def card_timeline():
    return dict(length=80, animations=[anim("shopBook", 0, 79)], tracks=[
        track("shop", "scale", key(0, 0, "out"), key(20, 1.1, "inout"), key(28, 1.0)),
        track("pelora", "position", key(0, [110, 140], "out"), key(16, [230, 140])),
        track("text", "opacity", key(0, 0), key(30, 0), key(46, 255)),
    ])


def tiles_file():
    t = construction.tiles_timeline()
    t["length"] = construction.FINISHED_FRAMES["tiles"] + 1
    return scene(construction.floor(), fps=FPS, **t)


SCENES = {
    "construction/Construction_0.csb": main_scene(),
    "shopMaking/pastingTiles_1.csb": tiles_file(),
    "shopMaking2/paintingBrush.csb": scene(painting_brush(), fps=FPS, **brush_timeline()),
    "shopMaking2/itemsPlacing/flowerMaking.csb": scene(almirah(), fps=FPS, **almirah_timeline()),
    "shopMaking2/painting/painting.csb": painting_file(),
    "shopMaking2/soafMakng/sofaMaking.csb": scene(sofa_panel(), fps=FPS, **parts_timeline(SOFA_PARTS, "part")),
    "shopMaking2/itemsPlacing/boketMaking.csb": scene(bouquet_panel(), fps=FPS,
                                                       **parts_timeline(BOUQUET_ITEMS, "item")),
    "shopMaking2/1/giveMeBoket_0.csb": scene(need_bouquet(), fps=FPS, **need_bouquet_timeline()),
    "book-3/sceneShop.csb": scene(card(), fps=FPS, **card_timeline()),
}

"""Chapter 10, the party: Pelora phones her friends (the phone button, then the digits 1, 2
and 3 on the dialer), invites them in a bubble and sits down at the party table; the child
puts three flower pots on their stands, the two friends come and sit down, and the child
feeds each girl a piece of cake (dragged to her mouth) and a drink (a tap on her glass).
At the end the game shows "frame.png" over everything and takes the photo.

The game adds the root ("mainNode") at the origin, unscaled, so the root's space is the
screen's; a touch is tested against a node's box in its parent's space:

    root / btn                      the phone button (the game bounces its scale)
    root / dialer                   the phone's screen, at scale 0 until the game grows it;
                                    the whole dialer answers each of the three digit taps
    root / dialer / dial1..3        the digits; the game's arrow at (709.9, 411.07) points
                                    at digit 1 when the dialer has grown
    root / dialer / calling         "Calling...", shown while the phone rings
    root / applyPlant0..2           the pots the child places; each springs in to
                                    (806.94, 422.12) and the game moves it to its stand
    root / plant0..2                the pots standing on their stands (the game shows them)
    root / cake0..2                 tapped, then dragged to the mouth area "sprite" + i
    root / sprite0..2               the mouth areas (boxes only); the game's crossed table
                                    sends cake 0 to sprite0 (Mia), cake 1 to sprite2 (Rosa),
                                    cake 2 to sprite1 (Pelora)
    root / juiceSprite0..2          the tap areas of the three glasses (boxes only)
    root / glass0..2Back / juice0..2   the glasses and the juice in them

A pot's box is where its picture is, so each pot's anchor puts the picture beside the
point the game moves it to: at the stands the pots stand beside the girls' heads, not on
them (pot 0 left of Mia, pot 2 right of Rosa, pot 1 left of Pelora).

The girls sitting ("g" + i + "Sitting": 0 Pelora, 1 Rosa, 2 Mia) are placed so that each
mouth is at the point the game flies her cake to; their closed lips, open lips (Pelora
and Rosa) and eyelids ("blink" + i) are their direct children. The girls standing are the
skeletons of cast.py; the game walks Pelora's node to (700, 303.38), Rosa's to
(1200, 274.79) and Mia's to (700, 337.36), so each drawing is offset inside its node to
stand beside the seat she takes.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import cast  # noqa: E402
from scenelib import anim, key, node, scene, sprite, track  # noqa: E402

FPS = 30

# --- the game's numbers ------------------------------------------------------------------------

PLANT_SPOT = (806.94, 422.12)
PLANT_TARGETS = [(167.39, 456.39), (458.22, 385.39), (812.29, 458.63)]
PLANT_START = (1040.0, 422.12)           # off the right edge; the elastic ease pulls it further out first
PELORA_AT = (700.0, 303.38)
ROSA_AT = (1200.0, 274.79)               # guest 1, "girlStanding1", skeleton girl3
MIA_AT = (700.0, 337.36)                 # guest 2, "girlStanding2", skeleton girl2
DIGIT1_ARROW = (709.9, 411.07)
CAKE_HOMES = [(368.59, 202.39), (600.57, 188.14), (500.34, 229.98)]
GLASS_TABLE = [(415.9, 261.33), (430.43, 212.58), (627.82, 251.87)]
# Where cake i flies when eaten: the mouth of the girl it feeds.
MOUTH_MIA, MOUTH_ROSA, MOUTH_PELORA = (211.7, 400.41), (757.23, 385.03), (490.24, 393.91)

# --- the room ------------------------------------------------------------------------------------

TABLE_TOP = 320.0                        # the back edge of the table; the girls sit behind it
PELORA_SCALE = 0.38
KID_SCALE = 0.8
POT_SIZE = (50, 80)
# Each pot's anchor: the picture left of the point for pots 0 and 1, right of it for pot 2.
POT_ANCHORS = [[1.0, 0.5], [1.0, 0.5], [0.0, 0.5]]

# Standing: where the feet are while the game has the node at its place.
PELORA_FEET = (790.0, 40.0)
ROSA_FEET = (760.0, 40.0)
MIA_FEET = (150.0, 40.0)


def p(x, y):
    return [round(x, 2), round(y, 2)]


def offset_for(at, feet, scale):
    return (round((feet[0] - at[0]) / scale, 3), round((feet[1] - at[1]) / scale, 3))


def standing(rig, at, feet, start, scale):
    """A skeleton whose drawing stands at `feet` while the game has its node at `at`."""
    n = rig
    off = offset_for(at, feet, scale)
    bone = n["children"][0]
    bone["position"] = [off[0], off[1] + bone["position"][1]]
    n["position"] = [float(start[0]), float(start[1])]
    n["scale"] = scale
    n["z"] = 5  # in front of the table
    return n


def pelora_standing():
    return standing(cast.pelora("girlStanding0"), PELORA_AT, PELORA_FEET, (PELORA_AT[0] + 400, PELORA_AT[1]),
                    PELORA_SCALE)


def rosa_standing():
    return standing(cast.girl3("girlStanding1"), ROSA_AT, ROSA_FEET, (ROSA_AT[0] + 400, ROSA_AT[1]), KID_SCALE)


def mia_standing():
    return standing(cast.girl2("girlStanding2"), MIA_AT, MIA_FEET, (MIA_AT[0] - 700, MIA_AT[1]), KID_SCALE)


# --- the girls at the table ------------------------------------------------------------------------

def seated(i, picture, size, scale, mouth, lid, skin, open_lips):
    """Girl i sitting: the node is at her feet (hidden behind the table), scaled; her
    children are in the picture's units, y up from the feet."""
    w, h = size
    r = cast.head_radius(w, h)
    mouth_y = h - 1.71 * r            # the middle of the open mouth the picture draws
    eyes_y = h - 1.2 * r
    feet = (mouth[0], mouth[1] - scale * mouth_y)
    lips = sprite(f"g{i}LipsClose", skin, (0, mouth_y), scale=r / 45, children=[
        sprite("line", "party/lipsLine.png", (12, 6))])
    children = [sprite("body", picture, (0, 0), anchor=[0.5, 0.0]), lips]
    if open_lips:
        children.append(sprite(f"g{i}LipsOpen", "party/mouthOpen.png", (0, mouth_y - r * 0.04), scale=r / 45,
                               visible=False))
    children.append(node(f"blink{i}", (0, eyes_y), visible=False, children=[
        sprite("lidL", lid, (-0.38 * r, 0)),
        sprite("lidR", lid, (0.38 * r, 0)),
    ]))
    return node(f"g{i}Sitting", p(*feet), scale=scale, visible=False, z=3, children=children)


def girls_sitting():
    return [
        seated(0, "party/peloraSitting.png", cast.PELORA_SIZE, PELORA_SCALE, MOUTH_PELORA,
               "characters/peloraLid.png", "party/lipsSkin.png", True),
        seated(1, "party/rosaSitting.png", cast.KID_SIZE, KID_SCALE, MOUTH_ROSA,
               "characters/girl3Lid.png", "party/lipsSkinRosa.png", True),
        seated(2, "party/miaSitting.png", cast.KID_SIZE, KID_SCALE, MOUTH_MIA,
               "characters/girl2Lid.png", "party/lipsSkin.png", False),
    ]


def mouth_areas():
    """sprite0 at Mia's mouth, sprite1 at Pelora's, sprite2 at Rosa's (the game's crossed table)."""
    return [node(f"sprite{i}", p(*m), size=[60, 50], anchor=[0.5, 0.5])
            for i, m in enumerate([MOUTH_MIA, MOUTH_PELORA, MOUTH_ROSA])]


# --- the table: cakes and glasses ----------------------------------------------------------------

def cakes():
    return [sprite(f"cake{i}", f"party/cake{i}.png", p(*CAKE_HOMES[i]), z=6) for i in range(3)]


def glasses():
    out = []
    for i in range(3):
        out.append(sprite(f"glass{i}Back", "party/glass.png", p(*GLASS_TABLE[i]), z=6, children=[
            sprite(f"juice{i}", f"party/juice{i}.png", (18, 22))]))
    return out


def juice_areas():
    return [node(f"juiceSprite{i}", p(*GLASS_TABLE[i]), size=[50, 70], anchor=[0.5, 0.5]) for i in range(3)]


# --- the flower pots -----------------------------------------------------------------------------

def pot_box(i, at):
    w, h = POT_SIZE
    ax, ay = POT_ANCHORS[i]
    return (at[0] - ax * w, at[1] - ay * h, w, h)


def stands():
    """A stand under each pot's place, from the table's back edge up to the pot."""
    out = []
    for i, target in enumerate(PLANT_TARGETS):
        x0, y0, w, _ = pot_box(i, target)
        height = max(8.0, y0 - TABLE_TOP + 6)
        out.append(sprite(f"stand{i}", "party/stand.png", p(x0 + w / 2, TABLE_TOP - 6 + height / 2),
                          scale=[1, round(height / 100, 3)], z=1))
    return out


def pots():
    moving = [sprite(f"applyPlant{i}", f"party/pot{i}.png", p(*PLANT_START), anchor=POT_ANCHORS[i], z=7)
              for i in range(3)]
    placed = [sprite(f"plant{i}", f"party/pot{i}.png", p(*PLANT_TARGETS[i]), anchor=POT_ANCHORS[i], visible=False,
                     z=2) for i in range(3)]
    return moving + placed


# --- the phone -------------------------------------------------------------------------------------

DIALER_AT = (760.0, 380.0)
DIALER_SIZE = (220, 260)


def dialer():
    """The phone's screen; its children in the picture's units from its bottom left corner.
    Digit 1 sits just under the tip of the game's arrow (the arrow is 100 high, its tip 50
    below its centre)."""
    x0 = DIALER_AT[0] - DIALER_SIZE[0] / 2
    y0 = DIALER_AT[1] - DIALER_SIZE[1] / 2
    digit_y = DIGIT1_ARROW[1] - 65 - y0
    digits = [sprite(f"dial{d}", f"party/dial{d}.png", p(DIGIT1_ARROW[0] - x0 + 50 * (d - 1), digit_y))
              for d in (1, 2, 3)]
    return sprite("dialer", "party/dialer.png", p(*DIALER_AT), scale=0, z=8, children=[
        sprite("title", "party/dialTitle.png", (110, 215)),
        *digits,
        sprite("calling", "party/calling.png", (110, 160), visible=False),
    ])


def phone_button():
    # above and right of Pelora's seat, so her head does not cross the shelf
    return [sprite("shelf", "party/shelf.png", (620, 452), z=1), sprite("btn", "party/phoneButton.png", (620, 502), z=5)]


# --- the invitation bubble ---------------------------------------------------------------------------

def bubble(name="comeToParty"):
    """A thought bubble whose dots lead down to the right, to Pelora standing by the phone."""
    dots = [sprite(f"dot{i}", "party/bubbleDot.png", d, scale=0)
            for i, d in enumerate([(150, -80), (172, -115), (190, -150)])]
    return node(name, (600, 430), z=9, children=[
        node("tail", (0, 0), children=dots),
        node("bubble", (0, 0), scale=0, children=[
            sprite("cloud", "party/bubble.png", (0, 0)),
            sprite("text", "party/comeText.png", (0, 16)),
            sprite("text2", "party/comeText2.png", (0, -24)),
        ]),
    ])


def bubble_timeline():
    close_at, end = 180, 196
    tracks = [track("bubble", "scale", key(0, 0), key(4, 0, "out"), key(14, 1.08, "inout"), key(18, 1.0),
                    key(close_at, 1.0, "in"), key(end, 0))]
    for i in range(3):
        tracks.append(track(f"tail/dot{i}", "scale", key(0, 0), key(2 * i + 1, 0, "out"), key(2 * i + 7, 1.0),
                            key(close_at + 2 * i, 1.0, "in"), key(close_at + 6 + 2 * i, 0)))
    return dict(length=end + 1, animations=[anim("comeToParty", 0, end)], tracks=tracks)


# --- the whole scene -----------------------------------------------------------------------------------

def decorations():
    balloons = [sprite(f"balloon{i}", f"party/balloon{i % 3}.png", at, z=0)
                for i, at in enumerate([(250, 560), (330, 585), (660, 592), (720, 560)])]
    # the bunting stops short of the home and camera buttons' corners
    bunting = [sprite(f"flag{i}", "party/flag.png", (165 + 85 * i, 618), rotation=180, z=0) for i in range(8)]
    return [sprite("banner", "party/banner.png", (480, 585), z=0), *balloons, *bunting]


def main_scene():
    root = node("root", size=[960, 640], children=[
        sprite("wall", "party/wall.png", (480, 380)),
        sprite("floor", "party/floor.png", (480, 70)),
        *decorations(),
        *stands(),
        *girls_sitting(),
        sprite("table", "party/table.png", (480, TABLE_TOP - 90), z=4),
        *mouth_areas(),
        *juice_areas(),
        *cakes(),
        *glasses(),
        *pots(),
        *phone_button(),
        pelora_standing(),
        rosa_standing(),
        mia_standing(),
        dialer(),
        bubble(),
    ])
    # the game runs no timeline of its own on this file
    return scene(root)


SCENES = {
    "party/party.csb": main_scene(),
    "party/jashan/comeToParty.csb": scene(bubble(), fps=FPS, **bubble_timeline()),
}

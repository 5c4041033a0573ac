"""Chapter 9, competition: the flower contest. A news button opens a newspaper that
announces it, Pelora says she will take part, the child builds two flowers petal by petal
(6, then 10), the bouquet is shown, two judges raise their score boards and Pelora wins;
the three girls step onto the podium.

The game adds the root ("mainNode") at the origin, unscaled, so the root's space is the
screen's, and it tests a touch against a node's box in its parent's space without
converting the point:

    root / btn                          the news button (the game bounces its scale)
    root / j1, root / j2                the judges, under the game's arrow points
                                        (640, 580.18) and (836.52, 581.75), their
                                        boxes clear of the next button at (550, 580)
    root / flower1Making / pattle0..5   the first flower's petals
    root / flower2Making / pattle0..9   the second flower's petals

The two flower panels are at scale 0 in the file, at the origin with anchor (0, 0): the
game grows them to 1 with a scale-to, so they grow out of the screen's corner, and at
scale 1 their space is the screen's, which is what the petal test needs.

Each petal waits on a pile in a basket; "pattle<i>MovesIn" slides it to its tap place
left of the flower, "pattle<i>Blinks" pulses it there (the game loops it until the tap),
"pattle<i>Placed" puts it on the flower. A play writes every track, so every petal has
its tracks in every range: earlier petals are on the flower, later ones on the pile. The
second flower's first petal starts at its tap place (the game plays no "MovesIn" for it).

The girls: the game moves their nodes (Pelora to (500, 278), at the end the line-up:
Rosa to (520, 420), Mia to (750, 470), Pelora to (510, 460)), so each drawing is offset
inside its node: during the game they stand on the grass, after the line-up on the
podium's steps (Pelora on the top one).
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import cast  # noqa: E402
from scenelib import anim, key, node, scene, sprite, track  # noqa: E402

FPS = 30

PELORA_SCALE = 0.5
KID_SCALE = 0.85

# node position the game gives -> where the drawing's feet are then
PELORA_AT, PELORA_FEET = (500.0, 278.0), (330.0, 20.0)
PELORA_LINEUP_AT = (510.0, 460.0)                   # feet then at (340, 202), the top step
PELORA_START = (100.0, 278.0)                       # she walks in from the left
GIRL3_LINEUP_AT, GIRL3_LINEUP_FEET = (520.0, 420.0), (190.0, 180.0)
GIRL3_FEET = (100.0, 20.0)
GIRL2_LINEUP_AT, GIRL2_LINEUP_FEET = (750.0, 470.0), (480.0, 170.0)
GIRL2_FEET = (780.0, 20.0)                          # her name tag clear of the sound button

JUDGE_ARROWS = [(640.0, 580.18), (836.52, 581.75)]
JUDGE_AT = [(640.0, 530.0), (850.0, 530.0)]
JUDGE_SIZE = (60, 130)
# Raised (turned 9.17 and 3.16 degrees) the boards stand between the judges, apart.
BOARD_PIVOT = [(692.0, 485.0), (772.0, 485.0)]

# petals (in panel space = screen space at scale 1)
TAP = (330.0, 250.0)                 # the petal's base at its tap place
PILE = (215.0, 120.0)
CENTRE = (580.0, 300.0)
PETAL1_SIZE, PETAL2_SIZE = (60, 100), (46, 96)
SECTION = 60                         # frames per petal: MovesIn 0..15, Blinks 20..40, Placed 42..57
MOVES, BLINK_FROM, BLINK_TO, PLACE_FROM, PLACE_TO = (0, 15), 20, 40, 42, 57


def p(x, y):
    return [round(x, 2), round(y, 2)]


def offset_for(at, feet, scale):
    return (round((feet[0] - at[0]) / scale, 3), round((feet[1] - at[1]) / scale, 3))


def eye_world(at, feet, scale, size):
    g = cast.eye_geometry(size)
    return (feet[0], feet[1] + scale * g["eyes_y"])


# --- the girls -------------------------------------------------------------------------------

def pelora():
    off = offset_for(PELORA_AT, PELORA_FEET, PELORA_SCALE)
    top = (PELORA_FEET[0] + PELORA_LINEUP_AT[0] - PELORA_AT[0], PELORA_FEET[1] + PELORA_LINEUP_AT[1] - PELORA_AT[1])
    n = cast.pelora("girl1", PELORA_START, offset=off,
                    eye_world=eye_world(None, top, PELORA_SCALE, cast.PELORA_SIZE),
                    note="the game walks her node to (500, 278) and at the end to (510, 460): her drawing "
                         "stands on the grass, then on the podium's top step")
    n["scale"] = PELORA_SCALE
    return n


def girl3():
    off = offset_for(GIRL3_LINEUP_AT, GIRL3_LINEUP_FEET, KID_SCALE)
    start = (GIRL3_FEET[0] - off[0] * KID_SCALE, GIRL3_FEET[1] - off[1] * KID_SCALE)
    n = cast.girl3("girl3", p(*start), eye_world=eye_world(None, GIRL3_LINEUP_FEET, KID_SCALE, cast.KID_SIZE))
    n["children"][0]["position"] = [off[0], off[1] + n["children"][0]["position"][1]]
    n["scale"] = KID_SCALE
    return n


def girl2():
    off = offset_for(GIRL2_LINEUP_AT, GIRL2_LINEUP_FEET, KID_SCALE)
    start = (GIRL2_FEET[0] - off[0] * KID_SCALE, GIRL2_FEET[1] - off[1] * KID_SCALE)
    n = cast.girl2("girl2", p(*start), eye_world=eye_world(None, GIRL2_LINEUP_FEET, KID_SCALE, cast.KID_SIZE))
    n["children"][0]["position"] = [off[0], off[1] + n["children"][0]["position"][1]]
    n["scale"] = KID_SCALE
    return n


# --- the speech bubbles ----------------------------------------------------------------------

def bubble(name, *lines):
    dots = [sprite(f"dot{i}", "competition/bubbleDot.png", d, scale=0)
            for i, d in enumerate([(-90, -80), (-110, -100), (-126, -116)])]
    # over the judges' table, which its right end reaches
    return node(name, (440, 410), z=4, children=[
        node("tail", (0, 0), children=dots),
        node("bubble", (0, 0), scale=0, children=[
            sprite("cloud", "competition/bubble.png", (0, 0)),
            *[sprite(f"text{i}" if i else "text", line, (0, (len(lines) - 1) * 20 - 40 * i))
              for i, line in enumerate(lines)],
        ]),
    ])


def bubble_timeline(anim_name, close_at, end):
    tracks = [track("bubble", "scale", key(0, 0), key(4, 0, "out"), key(14, 1.08, "inout"), key(18, 1.0),
                    key(close_at, 1.0, "in"), key(end, 0))]
    for i in range(3):
        tracks.append(track(f"tail/dot{2 - i}", "scale", key(0, 0), key(2 * i + 1, 0, "out"), key(2 * i + 7, 1.0),
                            key(close_at + 2 * i, 1.0, "in"), key(close_at + 6 + 2 * i, 0)))
    return dict(length=end + 1, animations=[anim(anim_name, 0, end)], tracks=tracks)


# --- the judges and their score boards -------------------------------------------------------

def judge(i):
    return sprite(f"j{i + 1}", f"competition/judge{i + 1}.png", JUDGE_AT[i], z=1)


def score_board(i):
    """Hangs down behind the table (rotation 180) until the game swings it up."""
    return node(f"scoreBoard{i}", BOARD_PIVOT[i], rotation=180, z=2, children=[
        sprite("handle", "competition/boardHandle.png", (0, 0), anchor=[0.5, 0.0]),
        sprite("board", f"competition/scoreBoard{i}.png", (0, 95)),
    ])


# --- the flower panels -----------------------------------------------------------------------

def petal_angle(i, n):
    a = 360.0 * i / n
    return a - 360.0 if a > 180.0 else a


def pile_place(i):
    return (PILE[0] + (i % 3 - 1) * 14, PILE[1] + (i % 2) * 6), (i % 3 - 1) * 18.0


def rising(*keys):
    """Keys by frame, the later of two on one frame kept (the first petal's range starts at 0)."""
    by_frame = {}
    for k in keys:
        by_frame[k["frame"]] = k
    return [by_frame[f] for f in sorted(by_frame)]


def petal_tracks(i, first_at_tap, n):
    b = SECTION * i
    pile, tilt = pile_place(i)
    start = TAP if first_at_tap and i == 0 else pile
    start_tilt = 0.0 if first_at_tap and i == 0 else tilt
    name = f"pattle{i}"
    return [
        track(name, "position", *rising(key(0, p(*start)), key(b + MOVES[0], p(*start), "inout"), key(b + MOVES[1], p(*TAP)),
              key(b + PLACE_FROM, p(*TAP), "inout"), key(b + PLACE_TO, p(*CENTRE)))),
        track(name, "rotation", *rising(key(0, start_tilt), key(b + MOVES[0], start_tilt, "inout"), key(b + MOVES[1], 0),
              key(b + PLACE_FROM, 0, "inout"), key(b + PLACE_TO, petal_angle(i, n)))),
        track(name, "scale", key(0, 1), key(b + BLINK_FROM, 1, "inout"), key(b + 30, 1.18, "inout"),
              key(b + BLINK_TO, 1)),
    ]


def flower_panel(name, n, picture, first_at_tap, title):
    petals = []
    for i in range(n):
        pile, tilt = pile_place(i)
        at, rot = (TAP, 0.0) if first_at_tap and i == 0 else (pile, tilt)
        petals.append(sprite(f"pattle{i}", picture, p(*at), anchor=[0.5, 0.0], rotation=rot, z=10 + n - i))
    return node(name, (0, 0), size=[960, 640], anchor=[0, 0], scale=0, z=10, children=[
        sprite("card", "competition/panel.png", (480, 300)),
        sprite("title", title, (480, 478)),
        sprite("basket", "competition/basket.png", (PILE[0], PILE[1] + 10), z=50),
        sprite("stem", "competition/stem.png", (CENTRE[0], CENTRE[1] - 110)),
        sprite("leaf", "competition/leaf.png", (CENTRE[0] + 34, CENTRE[1] - 150), rotation=-30),
        sprite("tapHere", "competition/tapSpot.png", (TAP[0], TAP[1] + 48)),
        *petals,
        sprite("centre", "competition/flowerCentre.png", p(*CENTRE), z=40),
    ])


def flower_timeline(n, first_at_tap):
    anims, tracks = [], []
    for i in range(n):
        b = SECTION * i
        anims += [anim(f"pattle{i}MovesIn", b + MOVES[0], b + MOVES[1]),
                  anim(f"pattle{i}Blinks", b + BLINK_FROM, b + BLINK_TO),
                  anim(f"pattle{i}Placed", b + PLACE_FROM, b + PLACE_TO)]
        tracks += petal_tracks(i, first_at_tap, n)
    return dict(length=SECTION * n, animations=anims, tracks=tracks)


def panel1():
    return flower_panel("flower1Making", 6, "competition/petalPink.png", False, "competition/panelTitle1.png")


def panel2():
    return flower_panel("flower2Making", 10, "competition/petalYellow.png", True, "competition/panelTitle2.png")


# --- the finished entry, the newspaper, the news button -------------------------------------

def small_flower(name, at, n, picture, scale):
    petals = [sprite(f"petal{i}", picture, (0, 0), anchor=[0.5, 0.0], rotation=petal_angle(i, n)) for i in range(n)]
    return node(name, at, scale=scale, children=[*petals, sprite("centre", "competition/flowerCentre.png", (0, 0))])


def entry():
    return node("b2", (620, 230), visible=False, z=3, children=[
        sprite("stem0", "competition/stem.png", (-22, -20), rotation=-12, scale=[1, 0.8]),
        sprite("stem1", "competition/stem.png", (22, -20), rotation=12, scale=[1, 0.8]),
        small_flower("flower1", (-40, 70), 6, "competition/petalPink.png", 0.42),
        small_flower("flower2", (40, 80), 10, "competition/petalYellow.png", 0.42),
        sprite("wrap", "competition/wrap.png", (0, -60), rotation=180),
        sprite("ribbon", "competition/ribbon.png", (0, -40)),
    ])


def news_paper():
    return sprite("newsPaper", "competition/newsPaper.png", (480, 320), scale=0, z=20, children=[
        sprite("headline", "competition/newsHeadline.png", (300, 285)),
        small_flower("flower", (170, 170), 10, "competition/petalYellow.png", 0.5),
        sprite("text", "competition/newsText.png", (410, 150)),
    ])


def news_button():
    return sprite("btn", "competition/newsButton.png", (200, 470), z=5)


# --- the whole scene -------------------------------------------------------------------------

def podium():
    return node("podium", (0, 0), children=[
        sprite("second", "competition/podium2.png", (190, 140)),
        sprite("first", "competition/podium1.png", (340, 151)),
        sprite("third", "competition/podium3.png", (480, 135)),
    ])


def main_scene():
    root = node("root", size=[960, 640], children=[
        sprite("sky", "competition/sky.png", (480, 320)),
        sprite("ground", "competition/ground.png", (480, 110)),
        # top left: the frame's buttons take the middle of the top edge in this chapter
        sprite("banner", "competition/banner.png", (150, 598)),
        podium(),
        judge(0),
        judge(1),
        score_board(0),
        score_board(1),
        sprite("table", "competition/table.png", (720, 420), z=2),
        news_button(),
        entry(),
        girl3(),
        pelora(),
        girl2(),
        bubble("popup1", "competition/takePartText.png"),
        bubble("popup2", "competition/winnerText.png", "competition/winnerText2.png"),
        panel1(),
        panel2(),
        news_paper(),
    ])
    # the game runs no timeline of its own on this file
    return scene(root)


SCENES = {
    "judgeOpenion/competition.csb": main_scene(),
    "judgeOpenion/1/iWillTakePart.csb": scene(bubble("popup1", "competition/takePartText.png"), fps=FPS,
                                              **bubble_timeline("iWillTakePart", 140, 156)),
    "judgeOpenion/2/winnerPelora.csb": scene(bubble("popup2", "competition/winnerText.png", "competition/winnerText2.png"), fps=FPS,
                                             **bubble_timeline("winnerPelora", 190, 206)),
    "skeleton/pelora/peloraAnim_2.csb": cast.skeleton_scene(cast.pelora("girl"), **cast.pelora_timeline()),
    "skeleton/girl2/girl2Anim_1.csb": cast.skeleton_scene(cast.girl2("girl2"), **cast.girl2_timeline()),
    "mothersDay/flowerMaking3/flower1Making_0.csb": scene(panel1(), fps=FPS, **flower_timeline(6, False)),
    "mothersDay/flowerMaking3/flower2Making_0.csb": scene(panel2(), fps=FPS, **flower_timeline(10, True)),
}

"""The title screen: the flower town with Pelora, three girls and a boy, the title, a big
play button and the more-games button. The root is the screen (960 x 640, added at the
origin); the game looks its children up by name and runs one timeline on each animated
child (the skeletons come from cast.py).

Layout (screen points, feet of each child on the ground at y 40):
  the three girls whose eyes follow the finger stand in the lower left, left of x 480 and
  below y 320, where the game's eye step stays within 4 units (cast.py says why);
  the sound button (494, 60) stands in the gap between them and Pelora;
  the play button is a 200-point orange circle at (745, 455), in the open sky;
  the more-games button is at x 240 (the game sets that x), y 400;
  the title is at (300, 548), under the stars the game emits at (305, 614).
The screen's own timeline only drops the title in ("titleAnim"); each child's timeline
animates only that child's inside, never the child's own position or scale (the game sets
the more-games x and squashes the play button itself).
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import cast  # noqa: E402
from scenelib import anim, key, node, scene, sprite, track  # noqa: E402

GROUND = 40
TITLE = (300, 548)
PLAY = (745, 455)
MORE = (240, 400)
TRAY = (185, GROUND)
KIDS = {"girlWateringAnim": 75, "girlWavingAnim": 290, "girlPlayingWithHair": 400,
        "girlPelore": 640, "BoyProporsing": 860}


def eye_world(x):
    g = cast.eye_geometry(cast.KID_SIZE)
    return (x, GROUND + g["eyes_y"])


def town():
    houses = []
    for i, (x, y, wall, roof) in enumerate([(120, 236, 1, 1), (210, 250, 2, 2), (600, 262, 1, 2),
                                            (700, 246, 2, 1), (900, 238, 1, 1)]):
        wh = 54 if wall == 1 else 48
        houses.append(node(f"house{i}", (x, y), children=[
            sprite("wall", f"main/townWall{wall}.png", (0, wh / 2)),
            sprite("roof", f"main/townRoof{roof}.png", (0, wh + 18)),
            sprite("window", "main/townWindow.png", (0, wh / 2 + 4)),
        ]))
    return node("town", (0, 0), children=houses)


def play_button():
    return sprite("playBtn", "main/playBtn.png", PLAY, children=[
        sprite("glow", "main/playGlow.png", (100, 100), z=-1),
        sprite("shine", "main/shine.png", (160, 166), scale=0.6),
    ])


def more_fun():
    return sprite("moreFun", "main/moreFun.png", MORE, children=[
        sprite("twinkle", "main/shine.png", (166, 72), scale=0.5),
    ])


TRAY_FLOWERS = [(-42, "main/flowerRed.png"), (-14, "main/flowerYellow.png"),
                (14, "main/flowerBlue.png"), (42, "main/flowerRed.png")]


def flower_tray(name="flowerTray", position=TRAY):
    flowers = []
    for i, (x, pic) in enumerate(TRAY_FLOWERS):
        flowers.append(node(f"flower{i}", (x, 28), children=[
            sprite("stem", "main/trayStem.png", (0, 22)),
            sprite("leaf", "main/trayLeaf.png", (7, 18), rotation=-20),
            sprite("bloom", pic, (0, 46), children=[sprite("heart", "main/flowerHeart.png", (17, 17))]),
        ]))
    return node(name, position, children=[*flowers, sprite("tray", "main/tray.png", (0, 17))])


def flower_tray_timeline():
    tracks = []
    for i in range(len(TRAY_FLOWERS)):
        a = 6 if i % 2 else -6
        tracks.append(track(f"flower{i}", "rotation", key(0, a, "inout"), key(30, -a, "inout"),
                            key(59, a)))
        tracks.append(track(f"flower{i}/bloom", "scale", key(0, 1, "inout"), key(15 + i * 5, 1.15, "inout"),
                            key(45, 1, "inout"), key(59, 1)))
    return dict(length=60, animations=[anim("flowerTrayAnim", 0, 59)], tracks=tracks)


def root():
    return node("root", size=[960, 640], children=[
        sprite("sky", "main/sky.png", (480, 320)),
        sprite("sun", "main/sun.png", (905, 596), scale=0.8),
        sprite("hillL", "main/hill.png", (180, 150)),
        sprite("hillR", "main/hill.png", (800, 160)),
        town(),
        sprite("ground", "main/ground.png", (480, 75)),
        sprite("title", "main/title.png", TITLE),
        sprite("subtitle", "main/subtitle.png", (TITLE[0], TITLE[1] - 74)),
        more_fun(),
        play_button(),
        cast.girl4("girlWateringAnim", (KIDS["girlWateringAnim"], GROUND),
                   eye_world=eye_world(KIDS["girlWateringAnim"])),
        flower_tray(),
        cast.girl2("girlWavingAnim", (KIDS["girlWavingAnim"], GROUND),
                   eye_world=eye_world(KIDS["girlWavingAnim"])),
        cast.girl3("girlPlayingWithHair", (KIDS["girlPlayingWithHair"], GROUND),
                   eye_world=eye_world(KIDS["girlPlayingWithHair"])),
        cast.pelora_main("girlPelore", (KIDS["girlPelore"], GROUND)),
        cast.boy2("BoyProporsing", (KIDS["BoyProporsing"], GROUND)),
    ])


def main_scene():
    tracks = [
        track("title", "position", key(0, [TITLE[0], 760], "out"), key(22, [TITLE[0], TITLE[1] - 12], "inout"),
              key(30, list(TITLE))),
        track("title", "scale", key(0, 0.6), key(22, 1.0, "out"), key(26, [1.08, 0.92], "out"), key(32, 1.0)),
        track("subtitle", "opacity", key(0, 0), key(26, 0), key(44, 255)),
        track("sun", "rotation", key(0, -40, "out"), key(44, 0)),
    ]
    return scene(root(), fps=30, length=45, animations=[anim("titleAnim", 0, 44)], tracks=tracks)


def play_button_scene():
    tracks = [
        track("glow", "scale", key(0, 0.85, "inout"), key(20, 1.1, "inout"), key(40, 0.85)),
        track("glow", "opacity", key(0, 140, "inout"), key(20, 255, "inout"), key(40, 140)),
        track("shine", "rotation", key(0, 0), key(40, 144)),
        track("shine", "scale", key(0, 0.6, "inout"), key(10, 1.0, "inout"), key(20, 0.6), key(40, 0.6)),
    ]
    return scene(play_button(), fps=30, length=41, animations=[anim("playBtnAnim", 0, 40)], tracks=tracks)


def more_fun_scene():
    tracks = [
        track("twinkle", "rotation", key(0, 0), key(59, 216)),
        track("twinkle", "scale", key(0, 0.5, "inout"), key(15, 0.9, "inout"), key(30, 0.5), key(59, 0.5)),
    ]
    return scene(more_fun(), fps=30, length=60, animations=[anim("moreFunAnim", 0, 59)], tracks=tracks)


SCENES = {
    "main/MainScene.csb": main_scene(),
    "main/playButtonAnimate.csb": play_button_scene(),
    "main/moreFun.csb": more_fun_scene(),
    "main/flowerTray.csb": scene(flower_tray(), fps=30, **flower_tray_timeline()),
}

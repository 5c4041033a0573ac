"""The selection map: ten buildings in two rows, one per chapter, each over its touch area
("bg_1/btn0" .. "bg_1/btn9", widgets) and each with a signboard naming its chapter.

"bg_1" is the map picture (960 x 640) at the middle of the screen, so inside it the
coordinates are the screen's once the opening zoom is over. Buildings stand on two roads
(row 1..5 at y 380, row 6..10 at y 150), x 110, 295, 480, 665, 850; each touch area is
170 x 210 over its building and sign, so no two areas overlap and none reaches the home
button (80, 60) or the sound button (900, 60).

The map's timeline: "zoomOutAnim" (frames 0..40) shrinks bg_1 from 1.6 to 1; frames
40..380 (looped by the game from 1.33 s on) turn the sun. Each animated building, tree,
cloud, the arrow and the pigeons have their own timeline files; they animate only the
inside of their node (a cloud's puffs, a bird's body), so that one file can drive several
nodes placed in different spots.
"""

from scenelib import anim, key, node, scene, sprite, track, widget

ROW1, ROW2 = 380, 150
XS = [110, 295, 480, 665, 850]
AREA = (170, 210)


def spot(i):
    """Base (middle of the ground line) of building i (0..9)."""
    return (XS[i % 5], ROW1 if i < 5 else ROW2)


def sign(i):
    x, y = spot(i)
    return sprite(f"sign{i + 1}", f"selection/sign{i + 1}.png", (x, y - 20))


def walls(pic, w, h, roof, roof_h, door=True, windows=(), children_=()):
    kids = [sprite("walls", pic, (0, h / 2))]
    if roof:
        kids.append(sprite("roof", roof, (0, h + roof_h / 2 - 2)))
    for j, (wx, wy) in enumerate(windows):
        kids.append(sprite(f"window{j}", "selection/window.png", (wx, wy)))
    if door:
        kids.append(sprite("door", "selection/door.png", (0, 17)))
    kids.extend(children_)
    return kids


# --- the ten buildings ------------------------------------------------------------------

def house1():
    """Chapter 1, the cottage where Pelora tastes cookies; smoke rises from its chimney."""
    smoke = [sprite(f"puff{j}", "selection/smoke.png", (0, 0), opacity=0) for j in range(3)]
    cookie = sprite("cookie", "selection/cookie.png", (-30, 56), children=[
        sprite("chip0", "selection/chip.png", (10, 18)), sprite("chip1", "selection/chip.png", (20, 12)),
        sprite("chip2", "selection/chip.png", (14, 8))])
    return node("house1Anim", spot(0), children=[
        sprite("chimney", "selection/chimney.png", (36, 112)),
        node("smoke", (36, 130), children=smoke),
        *walls("selection/wall1.png", 110, 80, "selection/roof1.png", 60, windows=[(30, 52)],
               children_=[cookie]),
    ])


def house1_timeline():
    tracks = []
    for j in range(3):
        f0 = j * 20
        tracks += [
            track(f"smoke/puff{j}", "position", key(f0, [0, 0]), key(f0 + 58, [14, 60])),
            track(f"smoke/puff{j}", "opacity", key(f0, 0), key(f0 + 8, 230), key(f0 + 58, 0)),
            track(f"smoke/puff{j}", "scale", key(f0, 0.5), key(f0 + 58, 1.4)),
        ]
    return dict(length=120, animations=[anim("house1Animation", 0, 119)], tracks=tracks)


def house2():
    """Chapter 2, the bakery, with a big cookie on its roof."""
    return node("house2", spot(1), children=[
        *walls("selection/wall2.png", 120, 84, "selection/roof2.png", 56, windows=[(-34, 40), (34, 40)]),
        sprite("bigCookie", "selection/bigCookie.png", (0, 108), children=[
            sprite("chip0", "selection/chip.png", (14, 28)), sprite("chip1", "selection/chip.png", (28, 20)),
            sprite("chip2", "selection/chip.png", (20, 12))]),
    ])


def house3():
    """Chapter 3, the building site: half a house and a crane whose arm swings."""
    crane = node("crane", (44, 0), children=[
        sprite("mast", "selection/mast.png", (0, 70)),
        node("arm", (0, 136), children=[
            sprite("jib", "selection/jib.png", (-30, 0)),
            node("hook", (-70, -2), children=[
                sprite("cable", "selection/cable.png", (0, -20)),
                sprite("block", "selection/hook.png", (0, -44)),
            ]),
        ]),
    ])
    return node("house3Anim", spot(2), children=[
        crane, *walls("selection/wall3.png", 104, 56, None, 0, windows=[(-30, 30)]),
    ])


def house3_timeline():
    return dict(length=120, animations=[anim("house3Anim", 0, 119)], tracks=[
        track("crane/arm", "rotation", key(0, 0, "inout"), key(60, -12, "inout"), key(119, 0)),
        track("crane/arm/hook", "position", key(0, [-70, -2], "inout"), key(60, [-40, -2], "inout"),
              key(119, [-70, -2])),
    ])


def house4():
    """Chapter 4, the seed shop, with pots of flowers that grow at its door."""
    pots = []
    for j, x in enumerate([-44, 44]):
        pots.append(node(f"pot{j}", (x, 8), children=[
            sprite("pot", "selection/pot.png", (0, 0)),
            sprite("flower", "selection/potFlower.png", (0, 14)),
        ]))
    return node("house4Anim", spot(3), children=[
        *walls("selection/wall4.png", 110, 76, "selection/roof4.png", 54, windows=[(-30, 40), (30, 40)]),
        *pots,
    ])


def house4_timeline():
    return dict(length=90, animations=[anim("house4Anim", 0, 89)], tracks=[
        track("pot0/flower", "scale", key(0, 0.6, "out"), key(30, 1.2, "inout"), key(60, 1.0), key(89, 0.6)),
        track("pot1/flower", "scale", key(0, 1.0, "inout"), key(30, 0.6, "out"), key(60, 1.2), key(89, 1.0)),
        track("pot0/flower", "rotation", key(0, -10, "inout"), key(45, 10, "inout"), key(89, -10)),
        track("pot1/flower", "rotation", key(0, 10, "inout"), key(45, -10, "inout"), key(89, 10)),
    ])


def house5():
    """Chapter 5, the greenhouse, where a can waters the plants."""
    drops = [sprite(f"drop{j}", "selection/drop.png", (0, 0), visible=False) for j in range(3)]
    return node("house5Anim", spot(4), children=[
        sprite("plant0", "selection/plant.png", (-36, 20)),
        sprite("plant1", "selection/plant.png", (0, 26)),
        sprite("plant2", "selection/plant.png", (36, 20)),
        *walls("selection/wall5.png", 124, 70, "selection/roof5.png", 46, door=False),
        node("can", (40, 96), rotation=20, children=[sprite("can", "selection/can.png", (0, 0))]),
        node("drops", (18, 84), children=drops),
    ])


def house5_timeline():
    tracks = [track("can", "rotation", key(0, 10, "inout"), key(30, 30, "inout"), key(59, 10))]
    for j in range(3):
        f0 = j * 20
        start = [key(0, [-j * 4, 0])] + ([key(f0, [-j * 4, 0])] if f0 else [])
        tracks += [
            track(f"drops/drop{j}", "visible", *([key(0, True)] if f0 == 0 else
                                                 [key(0, False), key(f0, True)])),
            track(f"drops/drop{j}", "position", *start, key(min(f0 + 40, 59), [-j * 4 - 6, -36])),
        ]
    return dict(length=60, animations=[anim("house5Anim", 0, 59)], tracks=tracks)


def house6():
    """Chapter 6, the flower shop to decorate; two pigeons sit on its roof."""
    return node("house6", spot(5), children=[
        *walls("selection/wall6.png", 120, 84, "selection/roof6.png", 56, windows=[(-34, 28), (34, 28)]),
        sprite("awning", "selection/awning.png", (0, 48)),
        node("pigeon1", (-30, 110), scale=0.8, children=pigeon_parts()),
        node("pigeon2", (22, 120), scale=0.8, children=pigeon_parts()),
    ])


def house7():
    """Chapter 7, Mother's Day: a house with a bouquet for Mom at its door."""
    flowers = [sprite(f"flower{j}", "selection/bouquet.png", p) for j, p in
               enumerate([(-40, 30), (-50, 44), (-30, 46)])]
    return node("house7", spot(6), children=[
        *walls("selection/wall7.png", 110, 80, "selection/roof7.png", 56, windows=[(30, 46)]),
        *flowers,
        sprite("forMom", "selection/forMom.png", (0, 104)),
    ])


def house8():
    """Chapter 8, the castle; its flag waves."""
    return node("house8Anim", spot(7), children=[
        sprite("towerL", "selection/tower.png", (-52, 56)),
        sprite("towerR", "selection/tower.png", (52, 56)),
        sprite("coneL", "selection/cone.png", (-52, 132)),
        sprite("coneR", "selection/cone.png", (52, 132)),
        sprite("walls", "selection/wall8.png", (0, 40)),
        sprite("gate", "selection/gate.png", (0, 20)),
        sprite("window0", "selection/window.png", (-52, 80)),
        sprite("window1", "selection/window.png", (52, 80)),
        sprite("pole", "selection/flagPole.png", (52, 166)),
        node("flag", (54, 174), children=[sprite("cloth", "selection/flag.png", (12, 0))]),
    ])


def house8_timeline():
    return dict(length=40, animations=[anim("newHouseAnim", 0, 39)], tracks=[
        track("flag", "scale", key(0, 1, "inout"), key(10, [0.7, 1.1], "inout"), key(20, 1, "inout"),
              key(30, [0.8, 0.9], "inout"), key(39, 1)),
        track("flag", "rotation", key(0, 0, "inout"), key(20, 8, "inout"), key(39, 0)),
    ])


def house9():
    """Chapter 9, the flower competition: a stage with a podium and a trophy."""
    return node("house9", spot(8), children=[
        sprite("stage", "selection/stage.png", (0, 7)),
        sprite("second", "selection/podium2.png", (-40, 32)),
        sprite("first", "selection/podium1.png", (0, 39)),
        sprite("third", "selection/podium3.png", (40, 27)),
        sprite("trophy", "selection/trophy.png", (0, 88)),
    ])


def house10():
    """Chapter 10, the party tent with balloons."""
    balloons = []
    for j, (x, pic) in enumerate([(-50, "Red"), (-30, "Blue"), (52, "Yellow")]):
        balloons.append(node(f"balloon{j}", (x, 80 + (j % 2) * 10), children=[
            sprite("string", "selection/string.png", (0, -17)),
            sprite("balloon", f"selection/balloon{pic}.png", (0, 12)),
        ]))
    return node("house10", spot(9), children=[
        *balloons,
        sprite("tent", "selection/tent.png", (0, 55)),
        sprite("door", "selection/tentDoor.png", (0, 23)),
    ])


# --- trees, pigeons, clouds, the arrow -------------------------------------------------------

TREES = {  # name: (kind, position); between the buildings, just behind them
    "tree1": (1, (202, ROW1 + 6)), "tree1_2": (1, (387, ROW1 + 6)),
    "tree4": (1, (572, ROW1 + 6)), "tree5": (1, (757, ROW1 + 6)),
    "tree2": (2, (202, ROW2 + 6)), "tree2_1": (2, (757, ROW2 + 6)),
    "tree3": (3, (387, ROW2 + 6)), "tree3_1": (3, (572, ROW2 + 6)),
}


def tree(name, kind, position):
    crown_y = {1: 62, 2: 70, 3: 44}[kind]
    crown = [sprite("leaves", f"selection/crown{kind}.png", (0, 0))]
    if kind == 3:
        crown += [sprite(f"fruit{j}", "selection/fruit.png", p)
                  for j, p in enumerate([(-18, 4), (6, 10), (20, -6)])]
    trunk_y = 20 if kind != 3 else 12
    return node(name, position, children=[
        sprite("trunk", "selection/trunk.png", (0, trunk_y), scale=[1, 1 if kind != 3 else 0.6]),
        node("crown", (0, crown_y), children=crown),
    ])


def tree_timeline(kind):
    names = {1: "tree1Anim", 2: "tree2Anim", 3: "tree3Anim"}
    a = {1: 5, 2: 4, 3: 3}[kind]
    return dict(length=60, animations=[anim(names[kind], 0, 59)], tracks=[
        track("crown", "rotation", key(0, -a, "inout"), key(30, a, "inout"), key(59, -a)),
        track("crown", "scale", key(0, 1, "inout"), key(30, [1.04, 0.97], "inout"), key(59, 1)),
    ])


def pigeon_parts():
    return [node("body", (0, 0), children=[
        sprite("torso", "selection/pigeonBody.png", (0, 0)),
        node("head", (18, 10), children=[
            sprite("skull", "selection/pigeonHead.png", (0, 0)),
            sprite("eye", "selection/pigeonEye.png", (3, 3)),
            sprite("beak", "selection/pigeonBeak.png", (11, 0), rotation=90),
        ]),
        node("wing", (-2, 4), children=[sprite("feathers", "selection/pigeonWing.png", (-8, 0))]),
    ])]


def pigeon_timeline():
    """fly 0..239: the body crosses 1900 points to the right (1330 on the screen at the
    flock's scale 0.7) with a gentle wave while the wing flaps; sitting 240..299: the body rests where the node is, the head pecks."""
    flap = []
    for f in range(0, 240, 6):
        flap.append(key(f, -35 if (f // 6) % 2 else 30, "inout"))
    wave = [key(f, [f * 1900 / 239, 12 if (f // 40) % 2 else -12], "inout") for f in range(0, 240, 40)]
    wave.append(key(239, [1900, 0]))
    return dict(length=300, animations=[anim("fly", 0, 239), anim("sitting", 240, 299)], tracks=[
        track("body", "position", *wave, key(240, [0, 0])),
        track("body/wing", "rotation", *flap, key(240, 0)),
        track("body/head", "position", key(0, [18, 10]), key(240, [18, 10], "inout"), key(255, [22, 2], "inout"),
              key(270, [18, 10]), key(285, [18, 10], "inout"), key(292, [22, 2], "inout"), key(299, [18, 10])),
    ])


def cloud(name, position, flip=False):
    s = -1 if flip else 1
    return node(name, position, children=[node("puffs", (0, 0), children=[
        sprite("puff0", "selection/cloudPuff.png", (0, 0)),
        sprite("puff1", "selection/cloudPuff2.png", (s * -18, 16)),
        sprite("puff2", "selection/cloudPuff2.png", (s * 20, 12), scale=0.8),
    ])])


def cloud_timeline():
    return dict(length=300, animations=[anim("cloudsAnim", 0, 299)], tracks=[
        track("puffs", "position", key(0, [0, 0], "inout"), key(150, [70, 4], "inout"), key(299, [0, 0])),
    ])


def arrow():
    return node("arrow", (spot(0)[0], 590), children=[sprite("pointer", "arrow.png", (0, 0))])


def arrow_timeline():
    return dict(length=30, animations=[anim("arrrowAnim", 0, 29)], tracks=[
        track("pointer", "position", key(0, [0, 0], "inout"), key(15, [0, -12], "inout"), key(29, [0, 0])),
    ])


# --- the map ---------------------------------------------------------------------------------

HOUSES = [house1, house2, house3, house4, house5, house6, house7, house8, house9, house10]


def map_root():
    trees = [tree(n, k, p) for n, (k, p) in TREES.items()]
    areas = []
    for i in range(10):
        x, y = spot(i)
        areas.append(widget(f"btn{i}", (x, y - 40 + AREA[1] / 2), AREA,
                            note=f"touch area of chapter {i + 1}"))
    bg = sprite("bg_1", "selection/map.png", (480, 320), children=[
        sprite("sky", "selection/skyBand.png", (480, 585)),
        sprite("road1", "selection/road.png", (480, ROW1 - 20)),
        sprite("road2", "selection/road.png", (480, ROW2 - 20)),
        *trees,
        *[h() for h in HOUSES],
        *[sign(i) for i in range(10)],
        arrow(),
        *areas,
    ])
    birds = [node(f"flyingBird{i}", (-60 - 70 * (i - 1), 560 + 18 * ((i - 1) % 2) + 8 * (i - 1)),
                  scale=0.7, children=pigeon_parts()) for i in range(1, 5)]
    return node("root", size=[960, 640], children=[
        bg,
        sprite("sun", "selection/sun.png", (905, 598)),
        cloud("cloud1", (330, 600)),
        cloud("cloud2", (690, 592), flip=True),
        *birds,
    ])


def map_scene():
    return scene(map_root(), fps=30, length=381,
                 animations=[anim("zoomOutAnim", 0, 40)],
                 tracks=[
                     track("bg_1", "scale", key(0, 1.6, "out"), key(40, 1.0)),
                     track("sun", "rotation", key(0, 0), key(40, 0), key(380, 360)),
                     track("sun", "scale", key(0, 0), key(40, 1.0, "inout"), key(210, 1.12, "inout"),
                           key(380, 1.0)),
                 ])


SCENES = {
    "selectionScene.csb": map_scene(),
    "pigeon.csb": scene(node("pigeon", (0, 0), children=pigeon_parts()), fps=30, **pigeon_timeline()),
    "selection/cloudsAnim.csb": scene(cloud("cloud", (0, 0)), fps=30, **cloud_timeline()),
    "selection/tree/arrow.csb": scene(arrow(), fps=30, **arrow_timeline()),
    "selection/houses/h1/house1Anim.csb": scene(house1(), fps=30, **house1_timeline()),
    "selection/houses/house3Anim/house3Anim.csb": scene(house3(), fps=30, **house3_timeline()),
    "selection/houses/house4Anim/house4Anim.csb": scene(house4(), fps=30, **house4_timeline()),
    "selection/houses/house5Anim/house5Anim.csb": scene(house5(), fps=30, **house5_timeline()),
    "selection/newHouseAnim/newHouseAnim.csb": scene(house8(), fps=30, **house8_timeline()),
    "selection/tree/tree1/tree1Anim.csb": scene(tree("tree", 1, (0, 0)), fps=30, **tree_timeline(1)),
    "selection/tree/tree2/tree2Anim.csb": scene(tree("tree", 2, (0, 0)), fps=30, **tree_timeline(2)),
    "selection/tree/tree3/tree3Anim.csb": scene(tree("tree", 3, (0, 0)), fps=30, **tree_timeline(3)),
}

"""Chapter 8, castle decoration: the child taps the blinking vase on the cupboard, builds
two flowers petal by petal (the same panels as chapter 9's), presses three buttons (bunting,
flower pots, then the floor basket), picks five apples from the tree into the basket, and
when Pelora and the customer come in and the customer thanks her, taps the basket, which
passes into Pelora's hand.

The game adds the root ("mainNode") at the origin, unscaled, so the root's space is the
screen's; a touch is tested against a node's box in its parent's space:

    root / btns / btn0..2        the three buttons (btns at the origin, unscaled)
    root / a0..a4                the apples, all just below the tip of the game's arrow at (843.7, 593.6)
    root / basketBack, baskteFront   the floor basket, just below the arrows (626.61, 230.85)
                                 and (621, 214.32)
    root / almirah / vase        the vase, tested by its box mapped through the cupboard's
                                 node-to-parent transform with its size unscaled, so the
                                 cupboard stays unscaled and unrotated

The girls: the game moves Pelora's node to (550, 300) and the customer's to (1300, 350);
each drawing is offset inside its node so that it then stands on the floor of the room.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import cast  # noqa: E402
import competition  # noqa: E402
from scenelib import anim, key, node, scene, sprite, track  # noqa: E402

FPS = 30
SCALE = 0.5

PELORA_AT, PELORA_FEET = (550.0, 300.0), (430.0, 30.0)
PELORA_START = (-200.0, 300.0)
GIRL2_AT, GIRL2_FEET = (1300.0, 350.0), (800.0, 30.0)
GIRL2_START = (1800.0, 350.0)

APPLE_ARROW = (843.7, 593.6)
APPLE_SPOTS = [(835.0 + 2 * i, 510.0) for i in range(5)]            # the arrow's tip is 50 below it: 543.6
BASKET_AT = (624.0, 150.0)                                          # box 120 x 70: y 115..185, under the tips
IN_BASKET = [(600.0 + 12 * i, 160.0) for i in range(5)]

BUTTONS = [(880.0, 170.0), (880.0, 270.0), (880.0, 370.0)]

ALMIRAH_AT = (170.0, 250.0)            # sprite 200 x 300, anchor centre
VASE_IN_ALMIRAH = (100.0, 320.0)       # on top of the cupboard, in its local space


def p(x, y):
    return [round(x, 2), round(y, 2)]


def offset_for(at, feet):
    return (round((feet[0] - at[0]) / SCALE, 3), round((feet[1] - at[1]) / SCALE, 3))


def basket(back_name, front_name, at, z=0, **props):
    return [sprite(back_name, "castle/basketBack.png", at, z=z, **props),
            sprite(front_name, "castle/basketFront.png", (at[0], at[1] - 12), z=z + 1, **props)]


def pelora():
    n = cast.pelora("girl", PELORA_START, offset=offset_for(PELORA_AT, PELORA_FEET),
                    note="the game walks her node to (550, 300): her drawing then stands left of the basket")
    n["scale"] = SCALE
    bone = n["children"][0]
    hand = cast._arm_end(cast.PELORA_SIZE, round(cast.PELORA_SIZE[1] * 0.35), -1)  # her right hand, screen left: at (373, 140), where the game slides the floor basket
    bone["children"].append(node("rightArmBone", (0, 0), children=[
        node("rightArmJointBone", (0, 0), children=[
            node("rightHand", p(*hand), children=basket("basketBack", "basketFront", (0, 0),
                                                         visible=False, scale=2.0))])]))
    return n


def girl2():
    n = cast.girl2("girl2", GIRL2_START)
    bone = n["children"][0]
    off = offset_for(GIRL2_AT, GIRL2_FEET)
    bone["position"] = [off[0], off[1] + bone["position"][1]]
    n["scale"] = SCALE
    return n


def thank_you():
    b = competition.bubble("ThankYou", "castle/thankYouText.png")
    b["position"] = [700, 430]
    return b


def thank_you_file():
    return scene(competition.bubble("ThankYou", "castle/thankYouText.png"), fps=FPS,
                 **competition.bubble_timeline("ThankYou", 120, 136))


def buttons():
    return node("btns", (0, 0), z=5, children=[
        sprite(f"btn{i}", f"castle/btn{i}.png", BUTTONS[i]) for i in range(3)])


def buttons_timeline():
    tracks = []
    for i in range(3):
        b = 30 * i
        tracks.append(track(f"btn{i}", "scale", *competition.rising(key(0, 1), key(b, 1, "inout"), key(b + 10, 1.15, "inout"),
                            key(b + 20, 1))))
    return dict(length=100, animations=[anim(f"btn{i}Anim", 30 * i, 30 * i + 20) for i in range(3)] +
                [anim("btn2Stops", 90, 99)], tracks=tracks)


def almirah():
    flowers = [sprite(f"f{k}", f"castle/vaseFlower{k}.png", (20 + 20 * (k - 1), 80 + 6 * (k % 2)), visible=False)
               for k in (1, 2, 3)]
    vase = sprite("vase", "castle/vase.png", VASE_IN_ALMIRAH, children=flowers)
    return sprite("almirah", "castle/almirah.png", ALMIRAH_AT, z=2, children=[vase])


def almirah_timeline():
    return dict(length=30, animations=[anim("vaseBlink", 0, 29)], tracks=[
        track("vase", "scale", key(0, 1, "inout"), key(15, 1.15, "inout"), key(29, 1))])


def apples():
    return [sprite(f"a{i}", "castle/apple.png", p(*APPLE_SPOTS[i]), z=8 - i) for i in range(5)]


def main_timeline():
    """Apple i pulses in 40i..40i+20 and flies into the basket in 40i+22..40i+37; each
    apple's tracks reach every range, so earlier apples stay in the basket."""
    anims, tracks = [], []
    for i in range(5):
        b = 40 * i
        anims += [anim(f"apple{i}Anim", b, b + 20), anim(f"apple{i}Moves", b + 22, b + 37)]
        pos = [key(0, p(*APPLE_SPOTS[i]))] if b + 22 > 0 else []
        pos += [key(b + 22, p(*APPLE_SPOTS[i]), "inout"), key(b + 37, p(*IN_BASKET[i]))]
        tracks.append(track(f"a{i}", "position", *pos))
        sc = [key(0, 1)] if b > 0 else []
        sc += [key(b, 1, "inout"), key(b + 10, 1.2, "inout"), key(b + 20, 1), key(b + 37, 0.7)]
        tracks.append(track(f"a{i}", "scale", *sc))
    return dict(length=200, animations=anims, tracks=tracks)


def main_scene():
    bunting = [sprite(f"b{i}", "castle/bunting.png", (120 + 180 * i, 600), visible=False, z=1) for i in range(5)]
    pots = [sprite(f"f{i}", "castle/flowerPot.png", (330 + 420 * i, 80), visible=False, z=3) for i in range(2)]
    root = node("root", size=[960, 640], children=[
        sprite("wall", "castle/wall.png", (480, 360)),
        sprite("floor", "castle/floor.png", (480, 60)),
        sprite("tree", "castle/tree.png", (843, 470)),
        *bunting, *pots,
        almirah(),
        buttons(),
        *basket("basketBack", "baskteFront", BASKET_AT, z=5, visible=False),
        *apples(),
        pelora(),
        girl2(),
        thank_you(),
        competition.panel1(),
        competition.panel2(),
    ])
    return scene(root, fps=FPS, **main_timeline())


def card():
    return node("card", (0, 0), size=[960, 640], children=[
        sprite("page", "castle/card/page.png", (480, 320)),
        sprite("castle", "castle/card/castle.png", (480, 300), scale=0),
        cast.pelora_main("pelora", (230, 140)),
        sprite("text", "castle/card/text.png", (480, 80), opacity=0),
    ])


def card_timeline():
    return dict(length=80, animations=[anim("castle", 0, 79)], tracks=[
        track("castle", "scale", key(0, 0, "out"), key(20, 1.1, "inout"), key(28, 1.0)),
        track("pelora", "position", key(0, [110, 140], "out"), key(16, [230, 140])),
        track("text", "opacity", key(0, 0), key(30, 0), key(46, 255)),
    ])


SCENES = {
    "castleDecoration/castleDecoration.csb": main_scene(),
    "castleDecoration/btnsAnimation.csb": scene(buttons(), fps=FPS, **buttons_timeline()),
    "castleDecoration/castleDecoration/ThankYou.csb": thank_you_file(),
    "shopMaking2/itemsPlacing/flowerMaking_0.csb": scene(almirah(), fps=FPS, **almirah_timeline()),
    "shopMaking2/flower1/flower1Making.csb": scene(competition.panel1(), fps=FPS,
                                                   **competition.flower_timeline(6, False)),
    "shopMaking2/flower2/flower2Making.csb": scene(competition.panel2(), fps=FPS,
                                                   **competition.flower_timeline(10, True)),
    "book-3/sceneMotherDay.csb": scene(card(), fps=FPS, **card_timeline()),
}

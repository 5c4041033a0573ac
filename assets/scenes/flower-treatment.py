"""Chapter 5, flower treatment: the morning after chapter 4 the flowers have grown full; a
bubble tells Pelora to treat them, and the child taps the spray bottle, the watering can and
the scissors three times each.

"planting/planting_0.csb" is the garden of chapter 4 with the same rigs, so that chapter 4's
timelines find their nodes here too:

    root / trowelWorking   planting's tools_root(), at the origin unscaled: "trowel" (the game
                           hides it) and "shower" (the watering can, tapped at (190, 65))
    root / growingPlants   planting's plants_root(), at the origin unscaled, holding the plants
                           and "sparyBottle" (tapped at (320, 62)) and "scissor1" (at (62, 70));
                           the plant timeline moves those two (see planting.py)
    root / girl            Pelora, arranged as in planting.py (the game brings her to (1100, 327.41))
    root / treatFlowers    the bubble ("planting/flowersTreatment/1/treatThempopUp.csb")

The main timeline: the game stops it at 205 (the garden as chapter 4 left it, by day) and
plays 205..405 in the 6.66 s before Pelora comes in: night falls and passes, and the sun
comes up over the right hill into a sunny morning.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import cast  # noqa: E402
import planting  # noqa: E402
from scenelib import anim, key, node, scene, sprite, track  # noqa: E402

FPS = planting.FPS

# --- the bubble ------------------------------------------------------------------------------------

POPUP_AT = (470.0, 470.0)


def tool_icon(name, at, parts):
    return node(name, at, scale=0, children=[sprite(n, pic, xy, **kw) for n, pic, xy, kw in parts])


def popup(name="treatFlowers"):
    dots = [sprite(f"dot{i}", "cookieTaste/bubbleDot.png", d, scale=0)
            for i, d in enumerate([(250, -130), (282, -155), (312, -175)])]
    bottle = tool_icon("bottle", (-130, -30), [
        ("body", "flowersTreatment/sprayBody.png", (0, -8), {"scale": 0.8}),
        ("head", "flowersTreatment/sprayHead.png", (0, 30), {"scale": 0.8}),
    ])
    can = tool_icon("can", (0, -30), [
        ("body", "planting/canBody.png", (0, 0), {"scale": 0.8}),
        ("spout", "planting/canSpout.png", (42, 6), {"rotation": -35, "scale": 0.8}),
    ])
    scissors = tool_icon("scissors", (130, -30), [
        ("bladeA", "flowersTreatment/scissorBlade.png", (-16, 0), {"anchor": [0.0, 0.5], "rotation": -14}),
        ("bladeB", "flowersTreatment/scissorBlade.png", (-16, 0), {"anchor": [0.0, 0.5], "rotation": 14}),
        ("handleA", "flowersTreatment/scissorHandle.png", (-30, 10), {}),
        ("handleB", "flowersTreatment/scissorHandle.png", (-30, -10), {}),
    ])
    return node(name, POPUP_AT, visible=False, z=7, children=[
        node("tail", (0, 0), children=dots),
        node("bubble", (0, 0), scale=0, children=[
            sprite("cloud", "flowersTreatment/bubble.png", (0, 0)),
            sprite("text", "flowersTreatment/text0.png", (0, 82)),
            node("flower", (0, -70), scale=0, children=[
                sprite("stem", "planting/stem.png", (0, 0), anchor=[0.5, 0.0], scale=[1, 0.7]),
                sprite("leaf", "flowersTreatment/dryLeaf.png", (-14, 26), rotation=-50, scale=0.8),
                sprite("bloom", "planting/bloom0.png", (0, 72), scale=0.8),
            ]),
            bottle, can, scissors,
            sprite("tap", "flowersTreatment/text1.png", (0, -95), opacity=0),
        ]),
    ])


def popup_timeline():
    """0..75 the bubble opens ("My flowers need care!") over a flower with a dry leaf,
    75..125 the flower gives way to the three tools, 125..145 "Tap the spray bottle!"."""
    b = "bubble"
    pop = lambda f0: (key(0, 0), key(f0, 0, "out"), key(f0 + 8, 1.15, "inout"), key(f0 + 12, 1.0))  # noqa: E731
    tracks = [
        track(b, "scale", key(0, 0), key(6, 0, "out"), key(18, 1.08, "inout"), key(24, 1.0)),
        track(f"{b}/flower", "scale", key(0, 0), key(30, 0, "out"), key(38, 1.15, "inout"), key(42, 1.0),
              key(76, 1.0, "in"), key(84, 0)),
        track(f"{b}/flower", "rotation", key(0, 0), key(44, 0, "inout"), key(56, -8, "inout"), key(68, 0)),
        track(f"{b}/bottle", "scale", *pop(84)),
        track(f"{b}/can", "scale", *pop(96)),
        track(f"{b}/scissors", "scale", *pop(108)),
        track(f"{b}/bottle", "rotation", key(0, 0), key(128, 0, "inout"), key(136, 10, "inout"), key(145, 0)),
        track(f"{b}/tap", "opacity", key(0, 0), key(125, 0), key(133, 255)),
        track(f"{b}/text", "opacity", key(0, 255), key(125, 255), key(133, 120)),
    ]
    for i in range(3):
        tracks.append(track(f"tail/dot{i}", "scale", key(0, 0), key(2 * (2 - i) + 1, 0, "out"), key(2 * (2 - i) + 7, 1.0)))
    return dict(length=146, animations=[anim("treatThem", 0, 145)], tracks=tracks)


# --- the garden -------------------------------------------------------------------------------------

DAY_END = 205        # where the game stops it: the garden as chapter 4 left it
NIGHT = (215, 255)   # night falls
DAWN = (300, 370)    # the sun comes up over the right hill
MORNING = 405


def bed_as_planted(frame=planting.SHOWER_BLINK[0]):
    """The bed as the tools timeline draws it when the watering can first blinks: the game
    stops that timeline at frame 0 (nothing dug yet) and plays it next from there, so the
    main timeline puts the holes, mounds and food in place when the morning comes, and the
    bed looks the same before and after."""
    tools = {"trowel", "seedbag", "fertilizer", "shower"}
    out = []
    for t in planting.tools_timeline()["tracks"]:
        if t["node"].split("/")[0] in tools:
            continue
        keys = sorted(t["keys"], key=lambda k: k["frame"])
        before = [k for k in keys if k["frame"] <= frame] or keys[:1]
        after = [k for k in keys if k["frame"] > frame]
        value = before[-1]["value"]
        # the bed holds still there: nothing changes until the watering
        assert not after or after[0]["value"] == value or t["property"] == "visible", (t["node"], t["property"])
        out.append(track(f"trowelWorking/{t['node']}", t["property"], key(0, value)))
    return out


def main_scene():
    patches = [sprite(f"patch{i}", "planting/flowerPatch.png", xy) for i, xy in
               enumerate([(40, 250), (300, 262), (900, 252), (840, 40), (700, 30), (420, 40)])]
    sun = sprite("sun", "planting/sun.png", (160, 560), children=[
        sprite("rays", "flowersTreatment/sunRays.png", (45, 45), opacity=0, z=-1)])
    root = node("root", size=[960, 640], children=[
        sprite("sky", "planting/sky.png", (480, 320)),
        sun,
        sprite("cloud0", "planting/cloud.png", (380, 540)),
        sprite("cloud1", "planting/cloud.png", (780, 580)),
        sprite("hill0", "planting/hill.png", (200, 270)),
        sprite("hill1", "planting/hill.png", (780, 280)),
        sprite("ground", "planting/ground.png", (480, 145)),
        sprite("fence", "planting/fence.png", (480, 282)),
        node("patches", (0, 0), children=patches),
        sprite("bed", "planting/bed.png", planting.BED_AT, z=1),
        planting.plants_root(),
        planting.tools_root(),
        planting.girl(),
        sprite("morningGlow", "flowersTreatment/morningGlow.png", (480, 320), opacity=0, z=5),
        sprite("nightShade", "planting/night.png", (480, 320), opacity=0, z=5),
        sprite("moon", "planting/moon.png", (800, 520), opacity=0, z=6),
        node("stars", (0, 0), z=6, children=[sprite(f"star{i}", "planting/star.png", xy, opacity=0)
                                             for i, xy in enumerate(planting.STARS)]),
        popup(),
    ])
    n0, n1 = NIGHT
    d0, d1 = DAWN
    tracks = [
        track("nightShade", "opacity", key(0, 0), key(n0, 0, "inout"), key(n1, 190), key(d0, 190, "inout"), key(d1, 0)),
        track("sun", "position", key(0, [160, 560]), key(n0, [160, 560], "in"), key(n1 - 5, [120, 200]),
              key(d0 - 1, [120, 200], "step"), key(d0, [660, 190], "out"), key(d1 + 15, [640, 545])),
        track("sun/rays", "opacity", key(0, 0), key(d1 - 20, 0), key(d1 + 15, 255)),
        track("sun/rays", "rotation", key(0, 0), key(d1 - 20, 0), key(MORNING, 45)),
        track("morningGlow", "opacity", key(0, 0), key(d0, 0), key(d0 + 40, 255, "inout"), key(MORNING, 90)),
        track("moon", "opacity", key(0, 0), key(n0 + 15, 0), key(n1, 255), key(d0, 255), key(d0 + 30, 0)),
        track("moon", "position", key(0, [800, 500]), key(n0 + 15, [800, 500], "out"), key(n1, [800, 560]),
              key(d0, [800, 560], "in"), key(d0 + 30, [830, 610])),
        track("cloud0", "opacity", key(0, 255), key(n0, 255), key(n1, 80), key(d0, 80), key(d1, 255)),
        track("cloud1", "opacity", key(0, 255), key(n0, 255), key(n1, 80), key(d0, 80), key(d1, 255)),
        track("cloud0", "position", key(0, [380, 540]), key(d0, [380, 540], "inout"), key(MORNING, [330, 545])),
    ]
    tracks += bed_as_planted()
    for i in range(len(planting.STARS)):
        t = n0 + 10 + 3 * i
        tracks.append(track(f"stars/star{i}", "opacity", key(0, 0), key(t, 0), key(t + 8, 255),
                            key(d0 + 3 * i, 255), key(d0 + 3 * i + 12, 0)))
    return scene(root, fps=FPS, length=MORNING + 1, animations=[anim("toMorning", DAY_END, MORNING)], tracks=tracks)


# --- the chapter's card ---------------------------------------------------------------------------------

def card():
    flowers = [node(f"flower{k}", (560 + 90 * k, 190), scale=0, children=[
        sprite("stem", "planting/stem.png", (0, 0), anchor=[0.5, 0.0]),
        sprite("leaf", "planting/leaf.png", (-18, 44), rotation=-25),
        sprite("bloom", f"planting/bloom{k}.png", (0, 104)),
    ]) for k in range(3)]
    mist = [sprite(f"mist{i}", "flowersTreatment/mist.png", (600 + 70 * i, 330 - 10 * i), opacity=0)
            for i in range(3)]
    stars = [sprite(f"star{i}", "cookieTaste/card/star.png", sp, scale=0)
             for i, sp in enumerate([(150, 470), (810, 470), (480, 150)])]
    return node("card", (0, 0), size=[960, 640], children=[
        sprite("page", "flowersTreatment/card/page.png", (480, 320)),
        sprite("bed", "planting/cardBed.png", (650, 190)),
        *flowers,
        *mist,
        node("bottle", (520, 330), scale=0, children=[
            sprite("body", "flowersTreatment/sprayBody.png", (0, -10)),
            sprite("head", "flowersTreatment/sprayHead.png", (0, 38)),
        ]),
        cast.pelora_main("pelora", (250, 140)),
        sprite("text", "flowersTreatment/card/text.png", (480, 80), opacity=0),
        *stars,
    ])


def card_timeline():
    """plantingBook 0..119 (4 s, inside the game's 4.3 s card delay)."""
    tracks = [
        track("pelora", "position", key(0, [130, 140], "out"), key(16, [250, 140])),
        *[track(f"flower{k}", "scale", key(0, 0), key(12 + 8 * k, 0, "out"), key(24 + 8 * k, 1.1, "inout"),
                key(30 + 8 * k, 1.0)) for k in range(3)],
        track("bottle", "scale", key(0, 0), key(36, 0, "out"), key(46, 1.1, "inout"), key(50, 1.0)),
        track("bottle", "rotation", key(0, 0), key(50, 0, "inout"), key(58, 15), key(90, 15, "inout"), key(98, 0)),
        track("text", "opacity", key(0, 0), key(40, 0), key(54, 255)),
        *[track(f"star{i}", "scale", key(0, 0), key(70 + 8 * i, 0, "out"), key(78 + 8 * i, 1.2, "inout"),
                key(82 + 8 * i, 1.0)) for i in range(3)],
        *[track(f"star{i}", "rotation", key(0, 0), key(119, 150 if i % 2 else -150)) for i in range(3)],
    ]
    for i in range(3):
        f = 58 + 6 * i
        tracks.append(track(f"mist{i}", "opacity", key(0, 0), key(f, 0), key(f + 6, 220), key(f + 24, 0)))
        tracks.append(track(f"mist{i}", "scale", key(0, 0.4), key(f, 0.4, "out"), key(f + 24, 1.4)))
    return dict(length=120, animations=[anim("plantingBook", 0, 119)], tracks=tracks)


def scenes():
    return {
        "planting/planting_0.csb": main_scene(),
        "planting/flowersTreatment/1/treatThempopUp.csb": scene(popup(), fps=FPS, **popup_timeline()),
        "book-3/scene.csb": scene(card(), fps=FPS, **card_timeline()),
    }

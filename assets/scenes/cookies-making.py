"""Chapter 2, cookies making: the shop, the kitchen grown over it, the customer and the
talk bubbles, in one file ("purchasingItems/itemPurchasing.csb"), plus the timelines the
game runs on its nodes and the chapter's card. The game adds the root ("mainNode") at the
origin with anchor (0, 0), so the root's space is the screen's (960 x 640).

The shop. The eight ingredients ("item0".."item7", sprites of 84 x 56, each on a shelf
plank) stand at the game's return points; at rest their boxes stay clear of the drop
zone, (401, 49.61) 235.64 x 132.29 (item 5's box ends 28 above its centre, at y 184).
The basket is two nodes the game slides in: "BasketBack" (the handle, the dark opening
and "insBasket0..7", the bought ingredients) ends at (480, 61.68), "BasketFront" (the
front lip) at (512, 104.67); there the basket's body covers x 400.7..636.7, y 49.6..141.6,
its opening lies on top of it up to y 161.6 and the lip hides the lower ends of what lies
in it: the drop zone is the basket and the air just above it. "fallingItem0..7" start at (483.68, 208.77), where the game hides the dropped
item, and fall between the back and the front to the landing points, so they sink in.

Pelora ("girl", at 0.8 of her size) walks in from the right: her drawing is offset
(-375, -291) inside her node (at scale 0.8: 300 left, 233 down), so at (1100, 263) she
stands at x 800 with her feet at y 30, at (1600, 263) she is gone to the right, and at
(123, 263) (on her way to the kitchen, carrying the basket out at the left) she is gone
to the left, under the kitchen that grows.

The kitchen ("cooKingBg", at (0, 0) with anchor (0, 0), size 960 x 640, scale 0 in the
file; the game grows it to 1, so its space is the screen's). The bowl ("mixingAnim", a
sprite of 200 x 110 with anchor (0, 0), so that the game's points are its lower left
corner and its turns pivot there) starts at (210, 150): the mixture rectangle (253.87,
206.69) 112.2 x 51.47 is its upper part, where "mixtuereFade" lies; moved to (436.39,
205.4) it covers x 436..636, under the arrow at (619.14, 314.77). The oven (280 x 230,
anchor (0, 0)) slides in from the left to (254.6, 200.77): x 254.6..534.6, y
200.8..430.8, under the three arrows that point at it, with the tray's spot (352.12,
255.7) inside its window. After the stirring the game puts the bowl away at (700, 492),
on the shelf at the top right. The tray ("plate", 160 x 50, anchor in the middle) waits off
screen at the right; at (619.14, 241.22) it stands beside the oven, under its arrow.

The customer ("girlGivingMoney", Mia at 1.2 of her size) has a box, so the game's touch
test finds her: size 150 x 283.33, anchor (2.5556, 0.5882) (her node's point lies right
of her box, off the screen), so that at the game's (1230, 300) her box is x 770..950,
y 104..440, on the screen above the sound button, and her drawing (feet at (860, 104))
fills it, under the arrow at (865.11, 238.51). The file holds her 600 further right. Her right arm (screen left) holds the two notes out; its bones turn by
-100, +60 and +40 degrees, so the hand bone is unturned and the game's move of a note
to (-1000, -480) sends it down to the left, toward Pelora.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import cast  # noqa: E402
from scenelib import anim, key, node, scene, sprite, track  # noqa: E402

FPS = 30
ITEMS = ["sugar", "chocolate", "flour", "salt", "eggs", "butter", "milk", "vanilla"]
ITEM_SIZE = (84, 56)

ITEM_HOMES = [(85.35, 455.48), (55.04, 356.72), (73.53, 211.61), (280.81, 240.28),
              (456.29, 238.65), (610.7, 212.03), (781.99, 223.47), (721.96, 385.97)]
BASKET_TARGETS = [(461.26, 92.82), (504.53, 84.37), (563.63, 106.54), (523.52, 110.76),
                  (568.91, 112.87), (509.8, 95.98), (504.53, 118.14), (505.58, 100.2)]
POUR_RETURN = [(212.77, 390.9), (186.36, 351.32), (280.41, 278.06), (203.74, 271.76),
               (518.19, 223.79), (619.49, 243.49), (720.48, 267.31), (657.59, 418.53)]
MIXING_HOMES = [(231.23, 467.11), (236.28, 387.0), (282.76, 277.29), (201.36, 267.38),
                (566.22, 256.96), (652.6, 284.16), (720.64, 267.97), (714.99, 455.99)]
POUR_DELAYS = [2.16, 1.66, 2, 2, 1.6, 2, 1.6, 1.6]

BASKET_BACK_AT = (480.0, 61.68)
BASKET_FRONT_AT = (512.0, 104.67)
DROP_ZONE = (401.0, 49.61, 235.64, 132.29)
DROP_CENTRE_X = DROP_ZONE[0] + DROP_ZONE[2] / 2
FALL_FROM = (483.68, 208.77)

GIRL_SCALE = 0.8
GIRL_OFFSET = (-375.0, -291.25)
GIRL_START = (1600.0, 263.0)

BOWL_AT = (210.0, 150.0)
BOWL_SIZE = (200, 110)
BOWL_PUT_AWAY = (700.0, 492.0)   # where the game puts it after the stirring: the top right shelf
MIXTURE_RECT = (253.87, 206.69, 112.2, 51.47)
OVEN_AT = (254.6, 200.77)
TRAY_START = (1150.0, 232.93)

CUSTOMER_AT = (1230.0, 300.0)
CUSTOMER_SCALE = 1.2
CUSTOMER_BOX = (770.0, 104.0, 180.0, 336.0)   # screen box when she stands at CUSTOMER_AT, above the sound button
CUSTOMER_FEET_X = 860.0


def r2(v):
    return round(v, 3)


def item_picture(i):
    return f"cookiesMaking/items/{ITEMS[i]}.png"


# --- the shop --------------------------------------------------------------------------------

def shop_item(i):
    return sprite(f"item{i}", item_picture(i), ITEM_HOMES[i], note=ITEMS[i])


def shop_item_timeline(i):
    """A wiggle that starts and ends at rest (frame 0, where the game pauses it)."""
    a = 6 + 2 * (i % 3)
    b = 8 + 3 * (i % 4)
    return dict(length=60, animations=[anim(f"item{i}Anim", 0, 59)], tracks=[
        track("", "rotation", key(0, 0), key(b, 0, "inout"), key(b + 8, -a, "inout"),
              key(b + 20, a, "inout"), key(b + 30, 0), key(59, 0)),
        track("", "scale", key(0, 1), key(b, 1, "inout"), key(b + 14, 1.06, "inout"),
              key(b + 30, 1), key(59, 1)),
    ])


def shop_backdrop():
    shelves = [sprite(f"shelf{i}", "cookiesMaking/shop/shelf.png",
                      (x, r2(y - ITEM_SIZE[1] / 2 - 6)))
               for i, (x, y) in enumerate(ITEM_HOMES)]
    return [
        sprite("shopWall", "cookiesMaking/shop/wall.png", (480, 320)),
        sprite("awning", "cookiesMaking/shop/awning.png", (480, 620)),
        sprite("sign", "cookiesMaking/shop/sign.png", (560, 560)),
        sprite("shopFloor", "cookiesMaking/shop/floor.png", (480, 30)),
        node("shelves", (0, 0), children=shelves),
    ]


def shop_girl():
    g = cast.eye_geometry(cast.PELORA_SIZE)
    eyes = (1100 + GIRL_SCALE * GIRL_OFFSET[0], 263 + GIRL_SCALE * (GIRL_OFFSET[1] + g["eyes_y"]))
    n = cast.pelora("girl", GIRL_START, offset=GIRL_OFFSET, eye_world=eyes,
                    note="the game moves her node to (1100, 263), (1600, 263) and (123, 263); "
                         "her drawing is 300 left and 233 down of it")
    n["scale"] = GIRL_SCALE
    return n


def basket_back():
    ox, oy = BASKET_BACK_AT
    inside = [sprite(f"insBasket{i}", item_picture(i), (r2(x - ox), r2(y - oy)), scale=0.7,
                     visible=False) for i, (x, y) in enumerate(BASKET_TARGETS)]
    cx = r2(DROP_CENTRE_X - ox)
    return node("BasketBack", (-320, oy), children=[
        sprite("handle", "cookiesMaking/basket/handle.png", (cx, r2(150 - oy))),
        sprite("body", "cookiesMaking/basket/body.png", (cx, r2(DROP_ZONE[1] + 46 - oy))),
        sprite("inside", "cookiesMaking/basket/inside.png", (cx, r2(DROP_ZONE[1] + 92 - oy))),
        *inside,
    ])


def basket_front():
    ox, oy = BASKET_FRONT_AT
    return node("BasketFront", (-288, oy), children=[
        sprite("front", "cookiesMaking/basket/front.png",
               (r2(DROP_CENTRE_X - ox), r2(DROP_ZONE[1] + 18 - oy))),
    ])


def falling_items():
    return [sprite(f"fallingItem{i}", item_picture(i), FALL_FROM, scale=0.8, visible=False)
            for i in range(8)]


# --- the kitchen -----------------------------------------------------------------------------

def pouring_item(i):
    """The big ingredient: a body and what pours from its left end (hidden)."""
    streams = {0: ("cookiesMaking/pour/sugar.png", 1), 1: ("cookiesMaking/pour/chips.png", 1),
               4: ("cookiesMaking/pour/yolk.png", 1), 5: ("cookiesMaking/pour/butter.png", 1),
               7: ("cookiesMaking/pour/vanilla.png", 1)}
    kids = [sprite("body", item_picture(i), (0, 0), scale=1.5)]
    if i in streams:
        # at the top of the body: tipped over the bowl, the top faces its middle
        kids.append(sprite("stream", streams[i][0], (0, 1.5 * ITEM_SIZE[1] / 2), anchor=[0.5, 1.0],
                           scale=[1, 0.4], visible=False))
    return node(f"item{i}Mixing", POUR_RETURN[i], visible=False, children=kids, note=ITEMS[i])


POUR_ANIMS = {0: "item0MixingAnim", 1: "item1MixingAnim", 4: "item4MixingAnim",
              5: "item5MixiningAnim", 7: "item7MixingAnim"}


def pouring_timeline(i):
    """Tips to the left over the bowl (its top toward the bowl's middle), pours a short
    stream into the mixture, comes back upright before the game takes it home (each fits
    inside its pour delay)."""
    if i not in POUR_ANIMS:
        return None
    end = int(POUR_DELAYS[i] * FPS) - 3
    tilt = -100
    tracks = [
        track("", "rotation", key(0, 0, "out"), key(8, tilt), key(end - 8, tilt, "inout"), key(end, 0)),
        # the stream hangs down whatever the tilt
        track("stream", "rotation", key(0, 0, "out"), key(8, -tilt), key(end - 8, -tilt, "inout"), key(end, 0)),
        track("stream", "visible", key(0, False), key(8, True), key(end - 8, False)),
        track("stream", "scale", key(0, [1, 0.4]), key(8, [1, 0.25]), key(14, [1, 0.45]), key(20, [1, 0.32]),
              key(26, [1, 0.45]), key(end - 8, [1, 0.4])),
    ]
    return dict(length=end + 1, animations=[anim(POUR_ANIMS[i], 0, end)], tracks=tracks)


def mixing_item(i):
    return sprite(f"mixingItem{i}", item_picture(i), MIXING_HOMES[i], scale=0.9, note=ITEMS[i])


def bowl():
    w, h = BOWL_SIZE
    return sprite("mixingAnim", "cookiesMaking/bowl/bowl.png", BOWL_AT, anchor=[0, 0], children=[
        sprite("rim", "cookiesMaking/bowl/rim.png", (w / 2, h - 14)),
        sprite("batter", "cookiesMaking/bowl/batter.png", (w / 2, h - 16), opacity=0),
        sprite("swirl", "cookiesMaking/bowl/swirl.png", (w / 2 - 20, h - 14), opacity=0),
        sprite("spoon", "cookiesMaking/bowl/spoon.png", (w / 2 + 30, h - 10), anchor=[0.5, 0.15],
               rotation=18),
    ])


def bowl_timeline():
    """Frames 0..150, played once: the spoon stirs, the batter rises and turns smooth
    (the game fades the mixture over it out meanwhile)."""
    spoon = [key(0, 18, "inout")]
    for n, f in enumerate(range(10, 140, 10)):
        spoon.append(key(f, -18 if n % 2 == 0 else 18, "inout"))
    spoon.append(key(140, 18))
    return dict(length=150, tracks=[
        track("spoon", "rotation", *spoon),
        track("batter", "opacity", key(0, 0), key(30, 0), key(110, 255)),
        track("swirl", "opacity", key(0, 0), key(20, 0), key(40, 230), key(120, 230), key(140, 0)),
        track("swirl", "rotation", key(0, 0), key(140, 900)),
    ])


def tray():
    cookies = []
    for k in range(3):
        x = 30 + 50 * k
        cookies.append(sprite(f"unbaked{k}", "cookiesMaking/rawCookie.png", (x, 30), opacity=0))
        cookies.append(sprite(f"baked{k}", "cookiesMaking/bakedCookie.png", (x, 30), opacity=0))
    return sprite("plate", "cookiesMaking/tray.png", TRAY_START, children=cookies)


def oven():
    inner = sprite("plate", "cookiesMaking/tray.png", (125, 78), scale=0.8, opacity=0, children=[
        sprite(f"cookie{k}", "cookiesMaking/rawCookie.png", (30 + 50 * k, 30)) for k in range(3)])
    return sprite("oven", "cookiesMaking/oven/oven.png", (-420, OVEN_AT[1]), anchor=[0, 0], children=[
        sprite("inside", "cookiesMaking/oven/inside.png", (125, 112)),
        sprite("glow", "cookiesMaking/oven/glow.png", (125, 112), opacity=0),
        sprite("fan", "cookiesMaking/oven/fan.png", (125, 140), opacity=160),
        inner,
        sprite("door", "cookiesMaking/oven/door.png", (20, 112), anchor=[0, 0.5]),
        sprite("knob0", "cookiesMaking/oven/knob.png", (250, 150)),
        sprite("knob1", "cookiesMaking/oven/knob.png", (250, 90)),
    ])


OVEN_RANGES = {"doorOpens": (0, 20), "plateAppears": (21, 39), "doorCloses": (40, 55),
               "fansRotate": (56, 160), "doorOpensAgain": (161, 180), "doorClosesAgain": (181, 196)}


def oven_timeline():
    r = OVEN_RANGES
    shut, wide = [1, 1], [0.1, 1]
    o0, o1 = r["doorOpens"]
    c0, c1 = r["doorCloses"]
    f0, f1 = r["fansRotate"]
    a0, a1 = r["doorOpensAgain"]
    z0, z1 = r["doorClosesAgain"]
    p0, p1 = r["plateAppears"]
    tracks = [
        track("door", "scale", key(0, shut, "out"), key(o1, wide), key(c0, wide, "in"), key(c1, shut),
              key(a0, shut, "out"), key(a1, wide), key(z0, wide, "in"), key(z1, shut)),
        track("plate", "opacity", key(0, 0), key(p0, 0), key(p1, 255)),
        track("fan", "rotation", key(0, 0), key(f0, 0), key(f1, 1080)),
        track("glow", "opacity", key(0, 0), key(f0, 0), key(f0 + 10, 220), key(f1 - 10, 220), key(f1, 0)),
    ]
    for k in range(3):
        tracks.append(track(f"plate/cookie{k}", "picture", key(0, "cookiesMaking/rawCookie.png"),
                            key(f1 - 15 + 4 * k, "cookiesMaking/bakedCookie.png")))
    return dict(length=197, animations=[anim(n, a, b) for n, (a, b) in OVEN_RANGES.items()],
                tracks=tracks)


def cooking_girl():
    s = 0.72
    feet = (100.0, 16.0)
    g = cast.eye_geometry(cast.PELORA_SIZE)
    eyes = (feet[0], feet[1] + s * g["eyes_y"])
    n = cast.pelora("girlCooking", feet, eye_world=eyes,
                    note="Pelora in front of the counter at the left, at 0.72 of her size")
    n["scale"] = s
    return n


def kitchen():
    shelves = [sprite(f"shelf{i}", "cookiesMaking/kitchen/shelf.png", (x, r2(y - 0.9 * ITEM_SIZE[1] / 2 - 6)))
               for i, (x, y) in enumerate(MIXING_HOMES) if y > 300]
    shelves.append(sprite("bowlShelf", "cookiesMaking/kitchen/shelf.png",
                          (BOWL_PUT_AWAY[0] + BOWL_SIZE[0] / 2, BOWL_PUT_AWAY[1] - 6), scale=[1.6, 1]))
    # Drawing order: what is touched in a step is never behind what only stands there.
    # The eggs, the butter and the milk are done with before the bowl and the tray come
    # over their corner, so those two are drawn over them; the oven slides in over the
    # used ingredients at the left.
    right = [4, 5, 6]
    children = [
        sprite("wall", "cookiesMaking/kitchen/wall.png", (480, 320)),
        sprite("window", "cookiesMaking/kitchen/window.png", (480, 520)),
        sprite("tiles", "cookiesMaking/kitchen/tiles.png", (480, 292)),
        node("shelves", (0, 0), children=shelves),
        sprite("counter", "cookiesMaking/kitchen/counter.png", (480, 116)),
        sprite("counterTop", "cookiesMaking/kitchen/counterTop.png", (480, 232)),
        cooking_girl(),
        *[mixing_item(i) for i in right],
        tray(),
        bowl(),
        sprite("mixtuereFade", "cookiesMaking/kitchen/mixture.png",
               (r2(MIXTURE_RECT[0] + MIXTURE_RECT[2] / 2), r2(MIXTURE_RECT[1] + MIXTURE_RECT[3] / 2)),
               opacity=0),
        sprite("cookiesPaste", "cookiesMaking/kitchen/dough.png", (401.33, 299.2), visible=False),
        sprite("flourPouring", "cookiesMaking/pour/flour.png", (332, 268), visible=False),
        sprite("milkPouring", "cookiesMaking/pour/milk.png", (392, 268), rotation=-25, visible=False),
        *[mixing_item(i) for i in range(8) if i not in right],
        oven(),
        *[pouring_item(i) for i in range(8)],
    ]
    return node("cooKingBg", (0, 0), size=[960, 640], scale=0, children=children,
                note="the game grows it from 0 to 1 over the shop")


# --- the customer ----------------------------------------------------------------------------

def customer_anchor():
    bx, by, bw, bh = CUSTOMER_BOX
    w, h = bw / CUSTOMER_SCALE, bh / CUSTOMER_SCALE
    ax = (CUSTOMER_AT[0] - bx) / bw
    ay = (CUSTOMER_AT[1] - by) / bh
    return [r2(w), r2(h)], [round(ax, 4), round(ay, 4)]


def customer_arm():
    return node("rightArmBone", cast._shoulder(-1), rotation=-100, children=[
        sprite("upperArm", "cookiesMaking/girl2ArmUpper.png", (0, 0), anchor=[0.5, 0.0]),
        node("rightArmJointBone", (0, 44), rotation=60, children=[
            sprite("foreArm", "cookiesMaking/girl2ArmUpper.png", (0, 0), anchor=[0.5, 0.0]),
            node("rightHandBone", (0, 44), rotation=40, children=[
                sprite("dollar1", "cookiesMaking/dollar.png", (-14, 4), rotation=-8),
                sprite("dollar2", "cookiesMaking/dollar.png", (-8, 12), rotation=6),
                sprite("hand", "characters/girl2Hand.png", (0, 0)),
            ]),
        ]),
    ])


def customer_wave_arm():
    sx, sy = cast._shoulder(1)
    return node("leftArmBone", (sx, sy), rotation=25, children=[
        sprite("upperArm", "characters/girl2Arm.png", (0, 0), anchor=[0.5, 0.0]),
        sprite("hand", "characters/girl2Hand.png", (0, 62)),
    ])


def customer(position=None):
    size, anchor = customer_anchor()
    bx, by = CUSTOMER_BOX[0], CUSTOMER_BOX[1]
    feet_local = (r2((CUSTOMER_FEET_X - bx) / CUSTOMER_SCALE), 0.0)
    eyes = (CUSTOMER_FEET_X, by + CUSTOMER_SCALE * cast.eye_geometry(cast.KID_SIZE)["eyes_y"])
    n = cast.rig("girlGivingMoney", "characters/girl2.png", cast.KID_SIZE, "characters/girl2",
                 position or (CUSTOMER_AT[0] + 600, CUSTOMER_AT[1]), pivot=cast._kid_pivot(),
                 props=[customer_wave_arm(), customer_arm()], offset=feet_local, eye_world=eyes,
                 scale=CUSTOMER_SCALE,
                 note="the game moves her to (1230, 300); her box then is x 770..950, y 104..440")
    n["size"] = size
    n["anchor"] = anchor
    return n


def customer_timeline():
    return dict(length=60, animations=[anim("waving", 0, 59)], tracks=[
        track("centreBone/leftArmBone", "rotation", key(0, 25, "inout"), key(10, 60, "inout"),
              key(20, 25, "inout"), key(30, 60, "inout"), key(40, 25, "inout"), key(50, 60, "inout"),
              key(59, 25)),
        track("centreBone/faceBone/mouth", "visible", key(0, False), key(6, True), key(12, False),
              key(18, True), key(24, False)),
        cast.blink_tracks("centreBone", [44]),
    ])


# --- the talk bubbles ------------------------------------------------------------------------

def talk(name, at, tail_right, lines, extra=()):
    tail = sprite("tail", "cookiesMaking/talk/tail.png", (110 if tail_right else -110, -88),
                  rotation=200 if tail_right else 160)
    return node(name, at, children=[
        node("bubble", (0, 0), scale=0, children=[
            tail,
            sprite("cloud", "cookiesMaking/talk/bubble.png", (0, 0)),
            *[sprite(n, f"cookiesMaking/talk/{p}.png", (0, y), scale=0) for n, p, y in lines],
            *extra,
        ]),
    ])


def opens(open_at=0):
    keys = [key(0, 0)] if open_at else []
    return track("bubble", "scale", *keys, key(open_at, 0, "out"), key(open_at + 8, 1.08, "inout"),
                 key(open_at + 12, 1.0))


def opens_closes(close_at, end):
    return track("bubble", "scale", key(0, 0, "out"), key(8, 1.08, "inout"), key(12, 1.0),
                 key(close_at, 1.0, "in"), key(end, 0))


def pop(path, start, stop=None):
    keys = [key(0, 0), key(start, 0, "out"), key(start + 6, 1.12, "inout"), key(start + 9, 1.0)]
    if stop is not None:
        keys += [key(stop - 4, 1.0, "in"), key(stop, 0)]
    return track(path, "scale", *keys)


PELORA_TALK_AT = (330, 480)
CUSTOMER_TALK_AT = (610, 520)


def talk_one():
    return talk("popUp0", PELORA_TALK_AT, False, [
        ("forSale", "forSale", 0), ("yummy", "yummy", 0), ("fresh", "fresh", 0), ("comeBuy", "comeBuy", 0)])


def talk_one_timeline():
    """The game plays 0..45 "Cookies for sale!", 45..75 "Yummy!", 75..125 "Fresh from
    the oven!", 125..145 "Come and buy!" (then hides the popup)."""
    return dict(length=150, tracks=[
        opens(0),
        pop("bubble/forSale", 4, 45),
        pop("bubble/yummy", 46, 75),
        pop("bubble/fresh", 76, 125),
        pop("bubble/comeBuy", 126),
    ])


def talk_customer(name, first, second):
    return talk(name, CUSTOMER_TALK_AT, True, [(first, first, 24), (second, second, -24)])


def talk_customer_timeline(first, second):
    return dict(length=135, tracks=[
        opens_closes(118, 130),
        pop(f"bubble/{first}", 6),
        pop(f"bubble/{second}", 30),
    ])


def talk_land():
    land = node("land", (0, -40), scale=0, children=[
        sprite("patch", "cookiesMaking/talk/landPatch.png", (0, 0)),
        sprite("sign", "cookiesMaking/talk/landSign.png", (20, 30)),
    ])
    return talk("popUp3", PELORA_TALK_AT, False, [("text", "land", 30)], extra=[land])


def talk_land_timeline():
    return dict(length=120, animations=[anim("iCanBuyLandAnim", 0, 119)], tracks=[
        opens(0),
        pop("bubble/text", 6),
        pop("bubble/land", 30),
        track("bubble/land", "rotation", key(0, 0), key(40, 0, "inout"), key(50, -6, "inout"),
              key(60, 6, "inout"), key(70, 0)),
    ])


# --- the whole file --------------------------------------------------------------------------

def main_scene():
    root = node("root", size=[960, 640], children=[
        *shop_backdrop(),
        *[shop_item(i) for i in range(8)],
        shop_girl(),
        basket_back(),
        *falling_items(),
        basket_front(),
        kitchen(),
        customer(),
        talk_one(),
        talk_customer("popUp1", "hello", "please"),
        talk_customer("popUp2", "money", "thanks"),
        talk_land(),
    ])
    return scene(root)


# --- the chapter's card ----------------------------------------------------------------------

def card():
    cookies = [sprite(f"cookie{k}", "cookiesMaking/bakedCookie.png", (30 + 50 * k, 30)) for k in range(3)]
    stars = [sprite(f"star{i}", "cookieTaste/card/star.png", p, scale=0)
             for i, p in enumerate([(150, 470), (810, 470), (480, 150)])]
    return node("card", (0, 0), size=[960, 640], children=[
        sprite("page", "cookiesMaking/card/page.png", (480, 320)),
        cast.pelora_main("pelora", (250, 140)),
        sprite("tray", "cookiesMaking/tray.png", (600, 260), scale=0, children=cookies),
        sprite("note", "cookiesMaking/dollar.png", (740, 340), scale=0),
        sprite("coin", "cookieTaste/coin.png", (700, 380), scale=0),
        sprite("text", "cookiesMaking/card/text.png", (480, 80), opacity=0),
        *stars,
    ])


def card_timeline():
    return dict(length=80, animations=[anim("scene2", 0, 79)], tracks=[
        track("pelora", "position", key(0, [130, 140], "out"), key(16, [250, 140])),
        track("tray", "scale", key(0, 0), key(12, 0, "out"), key(24, 1.1, "inout"), key(30, 1.0)),
        track("note", "scale", key(0, 0), key(28, 0, "out"), key(36, 1.1, "inout"), key(40, 1.0)),
        track("note", "rotation", key(0, 0), key(36, 0, "inout"), key(48, -10, "inout"), key(60, 10, "inout"),
              key(72, 0)),
        track("coin", "scale", key(0, 0), key(34, 0, "out"), key(42, 1.1, "inout"), key(46, 1.0)),
        track("text", "opacity", key(0, 0), key(34, 0), key(48, 255)),
        *[track(f"star{i}", "scale", key(0, 0), key(44 + 6 * i, 0, "out"), key(52 + 6 * i, 1.2, "inout"),
                key(56 + 6 * i, 1.0)) for i in range(3)],
        *[track(f"star{i}", "rotation", key(0, 0), key(79, 120 if i % 2 else -120)) for i in range(3)],
    ])


def scenes():
    out = {
        "purchasingItems/itemPurchasing.csb": main_scene(),
        "skeleton/pelora/peloraAnim_1.csb": cast.skeleton_scene(shop_girl(), **cast.pelora_timeline()),
        "skeleton/girl2/girl2Anim_0.csb": cast.skeleton_scene(customer(), **customer_timeline()),
        "purchasingItems/cookingCookies/1/1.csb": scene(talk_one(), fps=FPS, **talk_one_timeline()),
        "purchasingItems/cookingCookies/2/2.csb": scene(talk_customer("popUp1", "hello", "please"), fps=FPS,
                                                        **talk_customer_timeline("hello", "please")),
        "purchasingItems/cookingCookies/3/3.csb": scene(talk_customer("popUp2", "money", "thanks"), fps=FPS,
                                                        **talk_customer_timeline("money", "thanks")),
        "purchasingItems/cookingCookies/4/4.csb": scene(talk_land(), fps=FPS, **talk_land_timeline()),
        "purchasingItems/cookieMaking/itemMixing.csb": scene(bowl(), fps=FPS, **bowl_timeline()),
        "purchasingItems/cookieMaking/oven/ovenAnim.csb": scene(oven(), fps=FPS, **oven_timeline()),
        "book-3/scene2.csb": scene(card(), fps=FPS, **card_timeline()),
    }
    for i in range(8):
        out[f"purchasingItems/items/item{i}Anim.csb"] = scene(shop_item(i), fps=FPS, **shop_item_timeline(i))
        t = pouring_timeline(i)
        out[f"purchasingItems/cookieMaking/items/item{i}Mixing.csb"] = (
            scene(pouring_item(i), fps=FPS, **t) if t else scene(pouring_item(i)))
    return out

"""Chapter 4, the seed shop ("seedsShop/seedShop.csb") and the timelines the game runs on
its goods. The game adds the root ("mainNode") at the origin with anchor (0, 0), so the
root's space is the screen's (960 x 640).

The nine goods ("item0".."item8") stand at the game's return points, each on a plank: the
four seed packets (sunflower, roses, tulips, daisies: items 0, 1, 2 and 8) on the seed rack
at the left, the flower pot, the watering can, the trowel, the bag of soil and the gloves
(items 3..7) on planks along the wall. Each is a sprite whose own picture gives the box the
game tests touches against (72 x 80 for a packet, 88 x 80 for the others, with the name
written at its bottom); the drawing is made of parts inside that box. At rest no two boxes
meet and none touches the drop zone, (401, 49.61) 235.64 x 132.29: the lowest box above
it, item 5's, starts at y 220.

The basket and Pelora are arranged as in chapter 2's shop: "BasketBack" (the handle, the
body, the dark opening and "insBasket0..8", the bought goods) ends at (480, 61.68),
"BasketFront" (the front lip) at (512, 104.67), where the body covers x 400.7..636.7,
y 49.6..141.6 and the opening lies on top of it: the drop zone is the basket and the air
just above it. "fallingItem0..8" start at (483.68, 208.77), where the game hides the
dropped item, and fall between the back and the front to the landing points. The goods
come after the basket's back in the file, so item 5 stands in front of its handle.

Pelora ("girl", at 0.8 of her size) is drawn 300 left and 233 down of her node: at
(1100, 263) she stands at x 800 with her feet on the floor, at (1700, 263) (where the file
puts her) she is gone to the right, and at (123, 263) she is gone to the left, with the
basket.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import cast  # noqa: E402
from scenelib import anim, key, node, scene, sprite, track  # noqa: E402

FPS = 30

ITEM_HOMES = [(113.83, 464.35), (120.93, 368.76), (119.43, 280.7), (258.82, 208.02),
              (370.38, 256.6), (489.14, 260.2), (672.68, 242.21), (841.82, 188.22), (106.0, 148.0)]
BASKET_TARGETS = [(461.26, 92.82), (504.53, 84.37), (563.63, 106.54), (523.52, 110.76),
                  (568.91, 112.87), (509.8, 95.98), (504.53, 118.14), (505.58, 100.2),
                  (505.58, 100.2)]
GOODS = ["sunflowerSeeds", "roseSeeds", "tulipSeeds", "flowerPot", "wateringCan", "trowel",
         "soil", "gloves", "daisySeeds"]
PACKET = (72, 80)
THING = (88, 80)

BASKET_BACK_AT = (480.0, 61.68)
BASKET_FRONT_AT = (512.0, 104.67)
DROP_ZONE = (401.0, 49.61, 235.64, 132.29)
DROP_CENTRE_X = DROP_ZONE[0] + DROP_ZONE[2] / 2
FALL_FROM = (483.68, 208.77)

GIRL_SCALE = 0.8
GIRL_OFFSET = (-375.0, -291.25)
GIRL_START = (1700.0, 263.0)


def r2(v):
    return round(v, 3)


def part(name, picture, at, **props):
    return sprite(name, f"seedsShop/parts/{picture}.png", at, **props)


# --- the drawings of the goods, in the content space of their pictures (y up) -------------------

def flower_on_packet(kind):
    """The flower printed on a packet (72 x 80): above the name, which takes the lower 22."""
    cx, cy = PACKET[0] / 2, 50
    if kind == "sunflower":
        return [part("petals", "petalsYellow", (cx, cy)),
                part("petals2", "petalsYellow", (cx, cy), rotation=36),
                part("middle", "centreBrown", (cx, cy))]
    if kind == "daisy":
        return [part("petals", "petalsWhite", (cx, cy)),
                part("petals2", "petalsWhite", (cx, cy), rotation=36),
                part("middle", "centreYellow", (cx, cy))]
    if kind == "rose":
        return [part("stem", "stem", (cx, cy - 16)),
                part("leafL", "leaf", (cx - 10, cy - 16), rotation=-30),
                part("leafR", "leaf", (cx + 10, cy - 12), rotation=30),
                part("bloom", "rose", (cx, cy + 4)),
                part("heart", "roseInner", (cx, cy + 5))]
    if kind != "tulip":
        raise ValueError(kind)
    # a cup with three points on top
    return [part("stem", "stem", (cx, cy - 16)),
            part("leafL", "leaf", (cx - 9, cy - 18), rotation=-45),
            part("cup", "tulip", (cx, cy)),
            part("tipL", "tulipTip", (cx - 8, cy + 12)),
            part("tipM", "tulipTip", (cx, cy + 14)),
            part("tipR", "tulipTip", (cx + 8, cy + 12))]


def glove(name, x, turn):
    """One glove: cuff, palm, four fingers up, the thumb on the outer side."""
    side = -1 if turn < 0 else 1
    return node(name, (x, 50), rotation=turn, scale=1.4, children=[
        part("thumb", "gloveThumb", (side * 11, 2), rotation=side * 35),
        *[part(f"finger{k}", "gloveFinger", (-7.5 + 5 * k, 14)) for k in range(4)],
        part("palm", "glovePalm", (0, 0)),
        part("cuff", "gloveCuff", (0, -12)),
    ])


def drawing(kind):
    """The parts of a thing (88 x 80): above the name, which takes the lower 22."""
    cx = THING[0] / 2
    if kind == "flowerPot":
        return [part("stem", "stem", (cx, 64)),
                part("leafL", "leaf", (cx - 8, 62), rotation=-30),
                part("leafR", "leaf", (cx + 8, 66), rotation=30),
                part("bloom", "potFlower", (cx, 70)),
                part("middle", "centreYellow", (cx, 70), scale=0.6),
                part("pot", "pot", (cx, 40)),
                part("rim", "potRim", (cx, 55))]
    if kind == "wateringCan":
        return [part("handle", "canHandle", (cx - 8, 54)),
                part("spout", "canSpout", (cx + 26, 52), rotation=-35),
                part("rose", "canRose", (cx + 38, 62), rotation=-35),
                part("body", "canBody", (cx - 8, 42))]
    if kind == "trowel":
        return [node("tool", (cx, 50), rotation=30, children=[
            part("handle", "trowelHandle", (0, 18)),
            part("neck", "trowelNeck", (0, 4)),
            part("blade", "trowelBlade", (0, -14), rotation=180)])]
    if kind == "soil":
        return [part("tie", "sackTie", (cx, 73)),
                part("sack", "sack", (cx, 48)),
                part("leaf", "sackLeaf", (cx - 6, 50), rotation=-20),
                part("leaf2", "sackLeaf", (cx + 7, 54), rotation=25)]
    if kind == "gloves":
        return [glove("left", cx - 18, -12), glove("right", cx + 18, 12)]
    raise ValueError(kind)


def goods(name, i, position, scale=None, visible=None):
    """Good i under `name`: its picture (the touch box and the name) and its drawing."""
    g = GOODS[i]
    kids = flower_on_packet(g[:-len("Seeds")]) if g.endswith("Seeds") else drawing(g)
    return sprite(name, f"seedsShop/items/{g}.png", position, children=kids, scale=scale,
                  visible=visible, note=g)


def item_height(i):
    return PACKET[1] if GOODS[i].endswith("Seeds") else THING[1]


# --- the shop ------------------------------------------------------------------------------------

def shop_item(i):
    return goods(f"item{i}", i, ITEM_HOMES[i])


def shop_item_timeline(i):
    """An idle wiggle that starts and ends at rest (frame 0, where the game holds a picked
    item); it turns and swells the item about its middle and never moves or hides it."""
    a = 5 + 2 * (i % 3)
    b = 6 + 3 * (i % 4)
    return dict(length=60, animations=[anim(f"seedItem{i}Anim", 0, 59)], tracks=[
        track("", "rotation", key(0, 0), key(b, 0, "inout"), key(b + 8, -a, "inout"),
              key(b + 20, a, "inout"), key(b + 30, 0), key(59, 0)),
        track("", "scale", key(0, 1), key(b, 1, "inout"), key(b + 14, 1.05, "inout"),
              key(b + 30, 1), key(59, 1)),
    ])


def shop_backdrop():
    rack_items = [0, 1, 2, 8]
    shelves = [sprite(f"shelf{i}", "seedsShop/shop/shelf.png",
                      (x, r2(y - item_height(i) / 2 - 6)))
               for i, (x, y) in enumerate(ITEM_HOMES)]
    rack_x = r2(sum(ITEM_HOMES[i][0] for i in rack_items) / len(rack_items))
    return [
        sprite("shopWall", "seedsShop/shop/wall.png", (480, 320)),
        sprite("awning", "seedsShop/shop/awning.png", (480, 620)),
        sprite("sign", "seedsShop/shop/sign.png", (560, 560)),
        sprite("shopFloor", "seedsShop/shop/floor.png", (480, 30)),
        sprite("rack", "seedsShop/shop/rack.png", (rack_x, 318)),
        # on the rack's top rim: below the home and next buttons, above the top packet
        sprite("rackSign", "seedsShop/shop/rackSign.png", (rack_x, 517)),
        node("shelves", (0, 0), children=shelves),
    ]


def shop_girl():
    g = cast.eye_geometry(cast.PELORA_SIZE)
    eyes = (1100 + GIRL_SCALE * GIRL_OFFSET[0], 263 + GIRL_SCALE * (GIRL_OFFSET[1] + g["eyes_y"]))
    n = cast.pelora("girl", GIRL_START, offset=GIRL_OFFSET, eye_world=eyes,
                    note="the game moves her node to (1100, 263), (1700, 263) and (123, 263); "
                         "her drawing is 300 left and 233 down of it")
    n["scale"] = GIRL_SCALE
    return n


def basket_back():
    ox, oy = BASKET_BACK_AT
    inside = [goods(f"insBasket{i}", i, (r2(x - ox), r2(y - oy)), scale=0.6, visible=False)
              for i, (x, y) in enumerate(BASKET_TARGETS)]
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
    return [goods(f"fallingItem{i}", i, FALL_FROM, scale=0.7, visible=False) for i in range(9)]


def main_scene():
    root = node("root", size=[960, 640], children=[
        *shop_backdrop(),
        basket_back(),
        *[shop_item(i) for i in range(9)],
        shop_girl(),
        *falling_items(),
        basket_front(),
    ])
    return scene(root)


def scenes():
    out = {"seedsShop/seedShop.csb": main_scene()}
    for i in range(9):
        out[f"seedsShop/items/item{i}Anim.csb"] = scene(shop_item(i), fps=FPS, **shop_item_timeline(i))
    return out

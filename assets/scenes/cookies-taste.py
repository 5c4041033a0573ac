"""Chapter 1, cookies taste: Pelora's kitchen. The game adds the root ("mainNode") at the
origin with anchor (0, 0), so the root's space is the screen's.

Pelora ("girl"). The game moves her node to (1250, 238.85), off the right edge of the
screen, and expects her mouth at the rectangle (743.43, 412.34) 34.47 x 16.87 and the
cookie's landing spot (757.68, 417.31). So her whole drawing is offset inside her node by
(-489.33, -182.37): with the node there, the middle of her open mouth (0.62 r x 0.4 r,
r = 90, 56 x 36) is the middle of the rectangle (760.67, 420.78) and the landing spot is
inside it; her eyes are at (760.67, 468.48), her feet at y 56 behind the table. The file
starts her node 600 further right, so she slides in when the game moves her. At frame
105 of her skeleton (the pose the game holds while a cookie is carried) she stands
upright with her mouth open.

The plate ("plate" holding "plate" holding "cookie0".."cookie5"). The game tests a touch
converted into the outer plate's space against each cookie's box in the inner plate's
space, so the inner plate sits at the outer one's origin, unturned and unscaled: the two
spaces are one. The outer plate is at (757.6, 117.7) (the middle of the six homes) and
each plate cookie at its home minus that, so every cookie lies where the game shows the
cookie it carries (the homes (666.81, 115.12) ... (839.82, 118.48)). A plate cookie is its
72 x 72 picture squashed to about 48 x 30: cookies 1 and 2 (and 3 and 4) are 30 apart
one above the other, so their boxes just meet, and the others are further apart.
The plate's timeline only breathes the cookies' scale a little and twinkles two stars;
at frame 0 (where the game pauses it) all is at rest. It never touches a cookie's
visibility: the game hides and shows them.

The wish bubbles ("popUp1", "popUp2") are thought bubbles left of Pelora, their dots
rising to her head; each holds a node "bubble" that its timeline grows and shrinks (the
game sets the popup's own scale).
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import cast  # noqa: E402
from scenelib import anim, key, node, scene, sprite, track  # noqa: E402

GIRL_AT = (1250.0, 238.85)         # where the game moves her
MOUTH_RECT = (743.43, 412.34, 34.47, 16.87)
MOUTH_MIDDLE = (MOUTH_RECT[0] + MOUTH_RECT[2] / 2, MOUTH_RECT[1] + MOUTH_RECT[3] / 2)
HOMES = [(666.81, 115.12), (726.99, 133.48), (732.18, 103.77),
         (785.62, 102.99), (794.13, 132.42), (839.82, 118.48)]
PLATE_AT = (757.6, 117.7)
PLATE_COOKIE_SCALE = [0.66, 0.41]
BUBBLE_AT = (350, 395)


def girl_offset():
    g = cast.eye_geometry(cast.PELORA_SIZE)
    return (round(MOUTH_MIDDLE[0] - GIRL_AT[0], 3), round(MOUTH_MIDDLE[1] - GIRL_AT[1] - g["mouth_y"], 3))


def girl():
    off = girl_offset()
    g = cast.eye_geometry(cast.PELORA_SIZE)
    eyes = (GIRL_AT[0] + off[0], GIRL_AT[1] + off[1] + g["eyes_y"])
    return cast.pelora("girl", (GIRL_AT[0] + 600, GIRL_AT[1]), offset=off, eye_world=eyes,
                       blink_lids=True,
                       note="her node ends at (1250, 238.85), off screen; her drawing is "
                            "offset (-489.33, -182.37) inside it, so her mouth meets the "
                            "game's mouth rectangle")


def plate(name="plate"):
    cookies = [sprite(f"cookie{i}", f"cookieTaste/cookies/{i}.png",
                      (round(hx - PLATE_AT[0], 2), round(hy - PLATE_AT[1], 2)), scale=PLATE_COOKIE_SCALE)
               for i, (hx, hy) in enumerate(HOMES)]
    return node(name, PLATE_AT, children=[
        node("plate", (0, 0), children=[sprite("dish", "cookieTaste/dish.png", (-4, -2)), *cookies]),
        sprite("sparkle0", "cookieTaste/sparkle.png", (-70, 40), scale=0),
        sprite("sparkle1", "cookieTaste/sparkle.png", (80, 36), scale=0),
    ])


def plate_timeline():
    tracks = []
    big = [round(v * 1.07, 3) for v in PLATE_COOKIE_SCALE]
    for i in range(6):
        f = 6 * i
        tracks.append(track(f"plate/cookie{i}", "scale", key(0, PLATE_COOKIE_SCALE), key(f, PLATE_COOKIE_SCALE, "inout"),
                            key(f + 10, big, "inout"), key(f + 20, PLATE_COOKIE_SCALE), key(59, PLATE_COOKIE_SCALE))
                      if f else
                      track(f"plate/cookie{i}", "scale", key(0, PLATE_COOKIE_SCALE, "inout"), key(10, big, "inout"),
                            key(20, PLATE_COOKIE_SCALE), key(59, PLATE_COOKIE_SCALE)))
    tracks += [
        track("sparkle0", "scale", key(0, 0, "out"), key(8, 1.0, "in"), key(20, 0)),
        track("sparkle1", "scale", key(0, 0), key(30, 0, "out"), key(38, 1.0, "in"), key(50, 0)),
        track("sparkle0", "rotation", key(0, 0), key(20, 90)),
        track("sparkle1", "rotation", key(0, 0), key(30, 0), key(50, -90)),
    ]
    return dict(length=60, animations=[anim("cookiePlateAnim", 0, 59)], tracks=tracks)


# --- thought bubbles -------------------------------------------------------------------------

def bubble_rig(name, contents):
    dots = [sprite(f"dot{i}", "cookieTaste/bubbleDot.png", p, scale=0)
            for i, p in enumerate([(236, 20), (268, 46), (292, 74)])]
    return node(name, BUBBLE_AT, children=[
        node("tail", (0, 0), children=dots),
        node("bubble", (0, 0), scale=0, children=[
            sprite("cloud", "cookieTaste/bubble.png", (0, 0)),
            *contents,
        ]),
    ])


def text(name, picture, y, x=0):
    return sprite(name, f"cookieTaste/text/{picture}.png", (x, y), scale=0)


def shop(name, position):
    return node(name, position, scale=0, children=[
        sprite("wall", "cookieTaste/shopWall.png", (0, 0)),
        sprite("roof", "cookieTaste/shopRoof.png", (0, 48)),
    ])


def coins(name, position):
    return node(name, position, scale=0, children=[
        sprite(f"coin{i}", "cookieTaste/coin.png", p) for i, p in enumerate([(-24, 0), (24, 0), (0, 18)])])


def popup_one(name="popUp1"):
    return bubble_rig(name, [
        text("line1", "iWish", 100),
        text("line2", "toHave", 55),
        shop("shop", (-80, -40)),
        coins("coins", (90, -40)),
        text("line3", "butINeed", -100),
    ])


def pop_keys(start, to=1.0):
    return [key(0, 0), key(start, 0, "out"), key(start + 8, to * 1.15, "inout"), key(start + 12, to)]


def bubble_open_close(open_at, close_at, end):
    dots = [track(f"tail/dot{i}", "scale", key(0, 0), key(2 + 4 * i, 0, "out"), key(8 + 4 * i, 1.0),
                  key(close_at + 4 * (2 - i), 1.0, "in"), key(close_at + 6 + 4 * (2 - i), 0)) for i in range(3)]
    return [track("bubble", "scale", key(0, 0, "out"), key(open_at, 1.05, "inout"), key(open_at + 4, 1.0),
                  key(close_at + 6, 1.0, "in"), key(end, 0)), *dots]


def popup_one_timeline():
    """0..45 the bubble opens and "I wish..."; 45..80 "to have my own shop," and the shop;
    80..115 "but I need money." and the coins; 115..150 it shrinks away."""
    tracks = bubble_open_close(14, 130, 150)
    tracks += [
        track("bubble/line1", "scale", *pop_keys(16)),
        track("bubble/line2", "scale", *pop_keys(46)),
        track("bubble/shop", "scale", *pop_keys(52)),
        track("bubble/line3", "scale", *pop_keys(82)),
        track("bubble/coins", "scale", *pop_keys(88)),
        track("bubble/coins", "rotation", key(0, 0), key(100, 0, "inout"), key(108, -8, "inout"), key(116, 8, "inout"),
              key(124, 0)),
    ]
    return dict(length=151, tracks=tracks)


def popup_two(name="popUp2"):
    return bubble_rig(name, [
        node("cookies", (0, 108), scale=0, children=[
            sprite("text", "cookieTaste/text/cookies.png", (0, 0)),
            sprite("cookieL", "cookieTaste/cookies/1.png", (-150, 0), scale=0.5),
            sprite("cookieR", "cookieTaste/cookies/5.png", (150, 0), scale=0.5),
        ]),
        text("yummy", "yummy", 66),
        text("also", "also", 26),
        text("business", "business", -14),
        sprite("sign", "cookieTaste/cookieSign.png", (-90, -68), scale=0),
        coins("coins", (110, -72)),
        text("earn", "earn", -116),
    ])


def popup_two_timeline():
    """0..45 opens with "Cookies!"; 45..80 "Yummy!"; 80..115 "I can also..."; 115..150
    "start a cookie business" and the shop sign; 150..185 "and earn money!" and the
    coins; 185..200 it shrinks away."""
    tracks = bubble_open_close(14, 184, 200)
    tracks += [
        track("bubble/cookies", "scale", *pop_keys(16)),
        track("bubble/yummy", "scale", *pop_keys(46)),
        track("bubble/yummy", "rotation", key(0, 0), key(58, 0, "inout"), key(64, -6, "inout"), key(70, 6, "inout"),
              key(76, 0)),
        track("bubble/also", "scale", *pop_keys(82)),
        track("bubble/business", "scale", *pop_keys(116)),
        track("bubble/sign", "scale", *pop_keys(122)),
        track("bubble/earn", "scale", *pop_keys(150)),
        track("bubble/coins", "scale", *pop_keys(156)),
    ]
    return dict(length=201, tracks=tracks)


# --- the kitchen -----------------------------------------------------------------------------

def kitchen():
    lights = [sprite(f"light{i}", "cookieTaste/light.png", (40 + 80 * i + 300, 622 - 8 * (i % 2)))
              for i in range(8)]
    return [
        sprite("wall", "cookieTaste/wall.png", (480, 320)),
        sprite("window", "cookieTaste/window.png", (560, 548), children=[
            sprite("bar", "cookieTaste/windowBar.png", (75, 58))]),
        node("lights", (0, 0), children=lights),
        sprite("shelf", "cookieTaste/shelf.png", (170, 190)),
        sprite("jam", "cookieTaste/jar.png", (140, 223)),
        sprite("sugar", "cookieTaste/jar2.png", (200, 223)),
        sprite("floor", "cookieTaste/floor.png", (480, 50)),
    ]


def main_scene():
    root = node("root", size=[960, 640], children=[
        *kitchen(),
        girl(),
        sprite("table", "cookieTaste/table.png", (720, 60)),
        plate(),
        popup_one(),
        popup_two(),
    ])
    # "blink": Pelora blinks every three seconds; the fairy lights take turns.
    tracks = [cast.blink_tracks("girl/centrBone", [80], lids="blinkLids")]
    for i in range(8):
        tracks.append(track(f"lights/light{i}", "opacity",
                            key(0, 255 if i % 2 else 90), key(45, 90 if i % 2 else 255), key(89, 255 if i % 2 else 90)))
    return scene(root, fps=30, length=90, animations=[anim("blink", 0, 89)], tracks=tracks)


# --- the chapter's card ----------------------------------------------------------------------

def card():
    stars = [sprite(f"star{i}", "cookieTaste/card/star.png", p, scale=0)
             for i, p in enumerate([(150, 470), (810, 470), (480, 150)])]
    return node("card", (0, 0), size=[960, 640], children=[
        sprite("page", "cookieTaste/card/page.png", (480, 320)),
        cast.pelora_main("pelora", (250, 140)),
        sprite("dot0", "cookieTaste/bubbleDot.png", (350, 330), scale=0.6),
        sprite("dot1", "cookieTaste/bubbleDot.png", (385, 350), scale=0.8),
        node("dream", (640, 300), scale=0, children=[
            sprite("cloud", "cookieTaste/bubble.png", (0, 0), scale=0.75),
            node("shop", (-60, -30), children=[
                sprite("wall", "cookieTaste/shopWall.png", (0, 0)),
                sprite("roof", "cookieTaste/shopRoof.png", (0, 48)),
            ]),
            sprite("sign", "cookieTaste/cookieSign.png", (80, 60), scale=0.8),
            sprite("cookie", "cookieTaste/cookies/0.png", (90, -20), scale=0.8),
            sprite("coin", "cookieTaste/coin.png", (130, -60)),
        ]),
        sprite("text", "cookieTaste/card/text.png", (480, 80), opacity=0),
        *stars,
    ])


def card_timeline():
    return dict(length=80, animations=[anim("cookietaste", 0, 79)], tracks=[
        track("pelora", "position", key(0, [130, 140], "out"), key(16, [250, 140])),
        track("dream", "scale", key(0, 0), key(14, 0, "out"), key(28, 1.1, "inout"), key(34, 1.0)),
        track("text", "opacity", key(0, 0), key(34, 0), key(48, 255)),
        *[track(f"star{i}", "scale", key(0, 0), key(44 + 6 * i, 0, "out"), key(52 + 6 * i, 1.2, "inout"),
                key(56 + 6 * i, 1.0)) for i in range(3)],
        *[track(f"star{i}", "rotation", key(0, 0), key(79, 120 if i % 2 else -120)) for i in range(3)],
    ])


SCENES = {
    "cookieTaste/cookiesTasteScene.csb": main_scene(),
    "cookieTaste/cookiePlateAnim.csb": scene(plate(), fps=30, **plate_timeline()),
    "cookieTaste/Popups/iWishPopUp.csb": scene(popup_one(), fps=30, **popup_one_timeline()),
    "cookieTaste/Popups/iWishPopUp_0.csb": scene(popup_two(), fps=30, **popup_two_timeline()),
    "book-3/cookieTatse.csb": scene(card(), fps=30, **card_timeline()),
}

"""The level-up popup "levelUpMenu.csb". The game centres the root (960 x 640) on the
screen, so the root's space is the screen's. "bg" is the panel (540 x 400) at the middle;
the game tests its buttons in the panel's own space (origin at its bottom-left corner):

    home    (110, 70)   blue, a house: back to the map
    refresh (270, 70)   orange circle, the replay arrow: the chapter again
    next    (430, 70)   green, the arrow: the next chapter
each 110 x 110, 50 apart, so a touch never lands on two. "levelNo" (the chapter's number,
a sprite whose picture the game replaces) sits in the middle; three stars peek over the
top edge, each with a particle system "particleStar1..3" at its place that the game
stops at once and starts as the stars pop.

The file shows nothing before the game plays it: the panel starts at scale 0.
Timeline (30 fps): "enter" 0..20 grows the panel. The game plays "enter" and one frame
later "star1" or "star2", which restarts from its own first frame, so each star
animation grows the panel again itself: "star1" 0..60 pops two stars, "star2" 61..121
grows the panel again and pops three.
"""

from scenelib import anim, key, node, particle, scene, sprite, track

PANEL = (540, 400)
BUTTONS = {"home": ("levelup/home.png", 110), "refresh": ("levelup/refresh.png", 270),
           "next": ("levelup/next.png", 430)}
STARS = [("starA", (160, 418)), ("starB", (270, 440)), ("starC", (380, 418))]
STAR2 = 61  # first frame of "star2"


def root():
    bg_kids = [sprite(name, pic, (x, 70)) for name, (pic, x) in BUTTONS.items()]
    bg_kids.append(sprite("levelNo", "levelupNumebrs/1.png", (270, 200), scale=0))
    for i, (name, pos) in enumerate(STARS):
        bg_kids.append(sprite(name, "levelup/star.png", pos, scale=0))
        bg_kids.append(particle(f"particleStar{i + 1}", "particles/levelStar.plist", pos))
    return node("root", size=[960, 640], children=[
        sprite("bg", "levelup/panel.png", (480, 320), scale=0, children=bg_kids),
    ])


def grow(start):
    return [key(start, 0, "out"), key(start + 14, 1.1, "inout"), key(start + 20, 1.0)]


def pop(start):
    return [key(start, 0, "out"), key(start + 6, 1.3, "inout"), key(start + 10, 1.0)]


def timeline():
    b = STAR2
    tracks = [
        track("bg", "scale", *grow(0), key(b - 1, 1.0), *grow(b)),
        track("bg/levelNo", "scale", key(0, 0), *pop(14), key(b - 1, 1.0), key(b, 0), *pop(b + 14)),
        track("bg/starA", "scale", key(0, 0), *pop(24), key(b - 1, 1.0), key(b, 0), *pop(b + 24)),
        track("bg/starB", "scale", key(0, 0), *pop(34), key(b - 1, 1.0), key(b, 0), *pop(b + 34)),
        track("bg/starC", "scale", key(0, 0), key(b + 43, 0), *pop(b + 44)),
        track("bg/starA", "rotation", key(0, -30), key(34, 0), key(b, -30), key(b + 34, 0)),
        track("bg/starC", "rotation", key(0, 30), key(b + 44, 30), key(b + 54, 0)),
    ]
    return dict(fps=30, length=122,
                animations=[anim("enter", 0, 20), anim("star1", 0, b - 1), anim("star2", b, 121)],
                tracks=tracks)


SCENES = {"levelUpMenu.csb": scene(root(), **timeline())}

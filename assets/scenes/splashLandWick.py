"""The maker's logo: "Tamblewick" with its candle grows in, wobbles, five stars pop one
after another and the tag line rises. 120 frames at 30 per second (4 s), all of it the
animation "timeLineSN". The splash places the root at the centre with anchor (0.5, 0.5),
so the root is as large as the screen. Every node starts as frame 0 shows it, so nothing
flashes before the timeline runs."""

from scenelib import anim, key, node, scene, sprite, track

STAR_SPOTS = [(190, 470), (330, 535), (480, 560), (630, 535), (770, 470)]
STAR_FIRST = 40   # frame the first star pops
STAR_STEP = 8     # frames between stars
LENGTH = 120

stars = [sprite(f"star{i}", "splash/star.png", pos, scale=0, visible=False)
         for i, pos in enumerate(STAR_SPOTS)]

root = node("root", size=[960, 640], children=[
    sprite("bg", "splash/bg.png", (480, 320)),
    node("logo", (480, 350), scale=0, opacity=0, children=[
        sprite("wick", "splash/wick.png", (-330, 12)),
        sprite("title", "splash/tamblewick.png", (60, 0)),
    ]),
    node("stars", (0, 0), children=stars),
    sprite("tagline", "splash/tagline.png", (480, 200), opacity=0),
])

tracks = [
    track("logo", "scale", key(0, 0, "out"), key(24, 1.15, "inout"), key(34, 1.0)),
    track("logo", "opacity", key(0, 0), key(12, 255)),
    track("logo/wick", "rotation", key(34, 0, "inout"), key(44, -12, "inout"),
          key(56, 12, "inout"), key(66, 0)),
    track("tagline", "opacity", key(0, 0), key(84, 0), key(104, 255)),
    track("tagline", "position", key(84, [480, 200], "out"), key(104, [480, 230])),
]
for i in range(len(STAR_SPOTS)):
    f = STAR_FIRST + STAR_STEP * i
    path = f"stars/star{i}"
    tracks += [
        track(path, "visible", key(0, False), key(f, True)),
        track(path, "scale", key(f, 0, "out"), key(f + 8, 1.3, "inout"), key(f + 14, 1.0)),
        track(path, "rotation", key(f, 0), key(LENGTH - 1, 180 if i % 2 else -180)),
    ]

SCENES = {
    "splashLandWick.csb": scene(root, fps=30, length=LENGTH,
                                animations=[anim("timeLineSN", 0, LENGTH - 1)],
                                tracks=tracks),
}

"""The children of the story, built as skeletons of nodes, and their skeleton timelines.

A character node holds one bone, the centre bone (named "centreBone", or "centrBone" for
Pelora), placed at the hips, so that a sway turns about the waist. Under it:

    <centre bone>
        body        the character picture (pictures/characters.json), feet at the bottom
        ...         the character's props (watering can, flower, bouquet, waving arm)
        faceBone    at the middle of the two eyes
            lensBone    scaled down (see below)
                <lens>      "lenses" or "lens": the two pupils; the game moves this node
                            so that the eyes follow the finger
            lids        two eyelids, shown for a blink (Pelora closes them while she
                        smells her flower); "blinkLids" is a second pair a scene may add
            mouth       an open mouth drawn over the smile, shown while speaking

The pictures are drawn with white pupils (pictures "eyes": "#ffffff"), so the eyes show
only the lens's pupils. The eye geometry below follows the character shape of
tools/baker/pictures.py (head radius r = min(0.3 w, 0.2 h); eyes 1.2 r below the top,
0.38 r either side; mouth 1.65 r below the top).

The game moves a lens by up to 4 units toward the finger, but divides by the distance to
the right and top edges of the screen, so for eyes high up or far right the step grows
large (15 units for Pelora's eyes at x 760 with a touch at the left edge). The lens bone
is therefore scaled so that the largest step the eye can get keeps the pupils inside the
eye whites; the pupils inside it are scaled back up, so they look the same.

Skeleton timelines animate only the bones' rotation and scale, props and the lids and
mouth: never the character node itself (scenes place and move it), never a bone's position
(a scene may offset the centre bone, as chapter 1 does) and never the lens (the game's).

Other scenes import this module (sys.path gets this folder) to put the same skeleton
under their own nodes: `pelora(...)`, `girl2(...)` and so on answer a node.
"""

from scenelib import anim, key, node, scene, sprite, track

FPS = 30


def head_radius(w, h):
    return min(w * 0.3, h * 0.2)


def eye_geometry(size):
    """Where the eyes and mouth of a character picture of `size` are, relative to the
    middle of its bottom edge (y up)."""
    w, h = size
    r = head_radius(w, h)
    return {
        "r": r,
        "eyes_y": h - 1.2 * r,        # the middle of the two eyes
        "eye_dx": 0.38 * r,           # each eye that far left and right
        "eye_rx": 0.2 * r,            # eye white radius across
        "pupil": 0.12 * r,            # pupil radius
        "mouth_y": h - 1.73 * r,      # the middle of the open mouth drawn over the smile
    }


def lens_scale(size, eye_world=None):
    """The lens bone's scale: the pupils may move eye white radius - pupil radius - 0.5.
    The game's step toward a touch inside the screen is at most 4 toward the top right
    and 4 x / (960 - x), 4 y / (640 - y) toward the bottom left of an eye at (x, y)."""
    g = eye_geometry(size)
    room = g["eye_rx"] - g["pupil"] - 0.5
    worst = 4.0
    if eye_world is not None:
        x, y = eye_world
        worst = max(worst, 4.0 * x / max(1.0, 960.0 - x), 4.0 * y / max(1.0, 640.0 - y))
    return round(min(1.0, room / worst), 4)


def rig(name, picture, size, prefix, position=(0, 0), centre="centreBone", lens="lenses",
        pivot=None, props=(), props_behind=(), offset=(0, 0), eye_world=None, scale=None,
        blink_lids=False, note=None):
    """A character node. `prefix` names its part pictures ("characters/girl2" ->
    "characters/girl2Pupil.png", ...Lid.png, ...Mouth.png). `offset` moves the whole
    drawing inside the node (chapter 1 puts Pelora's node off screen and her drawing
    490 units to the left of it). `eye_world` is where the eyes are on the screen, for the
    lens bone's scale. `blink_lids` adds a second pair of lids, "blinkLids", for a scene
    timeline to blink with while the skeleton's own timeline uses "lids"."""
    w, h = size
    g = eye_geometry(size)
    pivot = h * 0.35 if pivot is None else pivot
    s = lens_scale(size, eye_world)
    face_y = g["eyes_y"] - pivot
    dx = g["eye_dx"]
    pupils = [sprite("pupilL", f"{prefix}Pupil.png", (-dx / s, 0), scale=round(1 / s, 4)),
              sprite("pupilR", f"{prefix}Pupil.png", (dx / s, 0), scale=round(1 / s, 4))]
    face = node("faceBone", (0, face_y), children=[
        node("lensBone", (0, 0), scale=s, children=[node(lens, (0, 0), children=pupils)]),
        node("lids", (0, 0), visible=False, children=[
            sprite("lidL", f"{prefix}Lid.png", (-dx, 0)),
            sprite("lidR", f"{prefix}Lid.png", (dx, 0)),
        ]),
        sprite("mouth", f"{prefix}Mouth.png", (0, g["mouth_y"] - g["eyes_y"]), visible=False),
    ])
    if blink_lids:
        face["children"].append(node("blinkLids", (0, 0), visible=False, children=[
            sprite("lidL", f"{prefix}Lid.png", (-dx, 0)),
            sprite("lidR", f"{prefix}Lid.png", (dx, 0)),
        ]))
    bone = node(centre, (offset[0], offset[1] + pivot), children=[
        *props_behind,
        sprite("body", picture, (0, -pivot), anchor=[0.5, 0]),
        *props,
        face,
    ])
    extra = {}
    if scale is not None:
        extra["scale"] = scale
    if note:
        extra["note"] = note
    return node(name, position, children=[bone], **extra)


def skeleton_scene(root, length, animations, tracks):
    return scene(root, fps=FPS, length=length, animations=animations, tracks=tracks)


def blink_tracks(path, frames, lids="lids"):
    """Lids shown for 4 frames at each of `frames`; `path` is the centre bone."""
    keys = [key(0, False)]
    for f in frames:
        keys += [key(f, True), key(f + 4, False)]
    return track(f"{path}/faceBone/{lids}", "visible", *keys)


# --- Pelora ----------------------------------------------------------------------------------

PELORA_SIZE = (300, 520)
PELORA_SMALL_SIZE = (170, 320)
PELORA_BONE = "centrBone"


def _arm_end(size, pivot, side):
    """Where the drawn arm of a character picture ends, relative to its centre bone
    (side -1 = screen left)."""
    w, h = size
    r = head_radius(w, h)
    return [side * 0.38 * w, h - (2.05 * r + 0.22 * h) - pivot]


def _flower(name, position, stem_len, bloom):
    return node(name, position, children=[
        sprite("stem", "characters/stem.png", (0, stem_len / 2), scale=[1, stem_len / 50]),
        sprite("bloom", bloom, (0, stem_len)),
    ])


def pelora(name="girl", position=(0, 0), offset=(0, 0), eye_world=None, blink_lids=False, note=None):
    """Pelora as the story scenes show her (skeleton "skeleton/pelora/peloraAnim_0.csb").
    She holds a flower in her right hand (screen left)."""
    pivot = round(PELORA_SIZE[1] * 0.35)
    hand = _arm_end(PELORA_SIZE, pivot, -1)
    return rig(name, "characters/pelora.png", PELORA_SIZE, "characters/pelora", position,
               centre=PELORA_BONE, lens="lens", pivot=pivot, offset=offset,
               eye_world=eye_world, blink_lids=blink_lids, note=note,
               props=[_flower("flower", hand, 70, "characters/peloraFlower.png")])


# Where the flower goes: from the hand up to the nose (tilted 25 degrees, the bloom just
# left of the mouth), and back.
def _pelora_flower_keys():
    pivot = round(PELORA_SIZE[1] * 0.35)
    g = eye_geometry(PELORA_SIZE)
    hand = _arm_end(PELORA_SIZE, pivot, -1)
    nose = [2.0, g["mouth_y"] - pivot - 50]
    return hand, nose


def pelora_timeline():
    """smellingFlowers 0..89 (loops: the flower comes up to her nose, she sways), frames
    90..104 put the flower down, 105 is the waiting pose (mouth open, upright: the game
    pauses there while a cookie is carried to her mouth), speaking 106..125 (mouth opens
    and closes)."""
    hand, nose = _pelora_flower_keys()
    b = PELORA_BONE
    tracks = [
        track(b, "rotation", key(0, 0, "inout"), key(30, -2.5, "inout"), key(60, 2.0, "inout"),
              key(89, 0), key(105, 0), key(106, 0, "inout"), key(116, 1.5, "inout"), key(125, 0)),
        track(b, "scale", key(0, 1), key(105, 1), key(110, [1.0, 1.02]), key(115, 1),
              key(120, [1.0, 1.02]), key(125, 1)),
        track(f"{b}/flower", "position", key(0, hand, "inout"), key(22, nose), key(58, nose, "inout"),
              key(82, hand), key(105, hand)),
        track(f"{b}/flower", "rotation", key(0, 0, "inout"), key(22, -25), key(58, -25, "inout"),
              key(82, 0), key(105, 0)),
        track(f"{b}/faceBone/mouth", "visible",
              key(0, False), key(96, True),                       # opens for the cookie
              key(108, False), key(111, True), key(114, False), key(117, True),
              key(120, False)),
        track(f"{b}/faceBone/lids", "visible", key(0, False), key(26, True), key(56, False)),
    ]
    return dict(length=126, animations=[anim("smellingFlowers", 0, 89), anim("speaking", 106, 125)],
                tracks=tracks)


def pelora_main(name="girlPelore", position=(0, 0)):
    """Pelora on the title screen: smaller, a flower in her hand, hopping and singing."""
    pivot = round(PELORA_SMALL_SIZE[1] * 0.35)
    return rig(name, "characters/peloraSmall.png", PELORA_SMALL_SIZE, "characters/peloraSmall",
               position, centre=PELORA_BONE, lens="lens", pivot=pivot,
               props=[_flower("flower", _arm_end(PELORA_SMALL_SIZE, pivot, -1), 40,
                              "characters/peloraFlowerSmall.png")])


def pelora_main_timeline():
    b = PELORA_BONE
    tracks = [
        track(b, "scale", key(0, 1, "out"), key(8, [1.04, 0.94], "out"), key(16, [0.97, 1.05], "out"),
              key(26, 1), key(60, 1, "out"), key(68, [1.04, 0.94], "out"), key(76, [0.97, 1.05], "out"),
              key(86, 1)),
        track(b, "rotation", key(0, 0, "inout"), key(30, 4, "inout"), key(60, 0, "inout"),
              key(90, -4, "inout"), key(119, 0)),
        track(f"{b}/flower", "rotation", key(0, -10, "inout"), key(30, 15, "inout"),
              key(60, -10, "inout"), key(90, 15, "inout"), key(119, -10)),
        track(f"{b}/faceBone/mouth", "visible", key(0, False), key(30, True), key(38, False),
              key(44, True), key(52, False)),
        blink_tracks(b, [96]),
    ]
    return dict(length=120, animations=[anim("peloraAnim", 0, 119)], tracks=tracks)


# --- the three girls and the boy of the title screen ----------------------------------------

KID_SIZE = (150, 280)


def _kid_pivot():
    return round(KID_SIZE[1] * 0.35)


def _hand(side):
    return _arm_end(KID_SIZE, _kid_pivot(), side)


def _shoulder(side):
    w, h = KID_SIZE
    g = eye_geometry(KID_SIZE)
    return [side * 0.16 * w, h - (2.05 * g["r"] + 0.05 * h) - _kid_pivot()]


def girl4(name="girlWateringAnim", position=(0, 0), eye_world=None):
    """Lily waters the flowers with a can in her left hand (screen right)."""
    hx, hy = _hand(1)
    can = node("can", (hx + 6, hy + 4), children=[
        sprite("spout", "characters/canSpout.png", (30, 10), rotation=-35),
        sprite("canBody", "characters/can.png", (0, 0)),
        node("drops", (48, 26), children=[
            sprite("drop0", "characters/drop.png", (0, 0), visible=False),
            sprite("drop1", "characters/drop.png", (6, -6), visible=False),
            sprite("drop2", "characters/drop.png", (-4, -12), visible=False),
        ]),
    ])
    return rig(name, "characters/girl4.png", KID_SIZE, "characters/girl4", position,
               pivot=_kid_pivot(), props=[can], eye_world=eye_world)


def girl4_timeline():
    tracks = [
        track("centreBone", "rotation", key(0, 0, "inout"), key(15, 4), key(60, 4, "inout"),
              key(75, 0)),
        track("centreBone/can", "rotation", key(0, 0, "inout"), key(15, 32), key(60, 32, "inout"),
              key(75, 0)),
        track("centreBone/can/drops", "visible", key(0, False), key(16, True), key(60, False)),
    ]
    for i in range(3):
        start = 16 + i * 5
        keys = []
        for f in range(start, 60, 15):
            keys += [key(f, [0 + i * 5, -i * 4]), key(min(f + 14, 59), [14 + i * 5, -40 - i * 4])]
        tracks.append(track(f"centreBone/can/drops/drop{i}", "position", *keys))
        tracks.append(track(f"centreBone/can/drops/drop{i}", "visible", key(0, False),
                            key(start, True)))
    return dict(length=90, animations=[anim("wateringAnimation", 0, 89)], tracks=tracks)


def girl2(name="girlWavingAnim", position=(0, 0), eye_world=None):
    """Mia waves hello with her raised right hand (screen left)."""
    sx, sy = _shoulder(-1)
    arm = node("arm", (sx, sy), rotation=-25, children=[
        sprite("upperArm", "characters/girl2Arm.png", (0, 0), anchor=[0.5, 0.0]),
        sprite("hand", "characters/girl2Hand.png", (0, 62)),
    ])
    hi = sprite("hello", "characters/hello.png", (-70, 150), scale=0)
    return rig(name, "characters/girl2.png", KID_SIZE, "characters/girl2", position,
               pivot=_kid_pivot(), props=[arm, hi], eye_world=eye_world)


def girl2_timeline():
    tracks = [
        track("centreBone/arm", "rotation", key(0, -25, "inout"), key(10, -55, "inout"),
              key(20, -25, "inout"), key(30, -55, "inout"), key(40, -25, "inout"),
              key(50, -55, "inout"), key(60, -25)),
        track("centreBone", "rotation", key(0, 0, "inout"), key(30, -3, "inout"), key(60, 0)),
        track("centreBone/hello", "scale", key(0, 0, "out"), key(8, 1.1, "inout"), key(12, 1.0),
              key(48, 1.0, "in"), key(56, 0)),
        blink_tracks("centreBone", [70]),
    ]
    return dict(length=90, animations=[anim("waving", 0, 89)], tracks=tracks)


def girl3(name="girlPlayingWithHair", position=(0, 0), eye_world=None):
    """Rosa twirls a lock of her hair with her left hand (screen right)."""
    g = eye_geometry(KID_SIZE)
    pivot = _kid_pivot()
    lock_at = (g["r"] * 1.02, KID_SIZE[1] - g["r"] * 1.4 - pivot)
    lock = node("lock", lock_at, children=[
        sprite("curl", "characters/girl3Lock.png", (0, -14), anchor=[0.5, 0.8]),
    ])
    hand = sprite("hand", "characters/girl3Hand.png", (lock_at[0] + 8, lock_at[1] - 22))
    return rig(name, "characters/girl3.png", KID_SIZE, "characters/girl3", position,
               lens="lens", pivot=pivot, props=[lock, hand], eye_world=eye_world)


def girl3_timeline():
    g = eye_geometry(KID_SIZE)
    pivot = _kid_pivot()
    lx, ly = g["r"] * 1.02, KID_SIZE[1] - g["r"] * 1.4 - pivot
    circle = [[lx + 8, ly - 22], [lx + 14, ly - 14], [lx + 8, ly - 6], [lx + 2, ly - 14]]
    hand_keys = [key(f, circle[i % 4], "inout") for i, f in enumerate(range(0, 60, 8))]
    hand_keys.append(key(59, circle[0]))
    tracks = [
        track("centreBone/lock", "rotation", key(0, -12, "inout"), key(15, 14, "inout"),
              key(30, -12, "inout"), key(45, 14, "inout"), key(59, -12)),
        track("centreBone/lock", "scale", key(0, 1, "inout"), key(15, [0.85, 1.1], "inout"),
              key(30, 1, "inout"), key(45, [0.85, 1.1], "inout"), key(59, 1)),
        track("centreBone/hand", "position", *hand_keys),
        track("centreBone", "rotation", key(0, 0, "inout"), key(30, 2.5, "inout"), key(59, 0)),
        blink_tracks("centreBone", [40]),
    ]
    return dict(length=60, animations=[anim("playingWithHair", 0, 59)], tracks=tracks)


def boy2(name="BoyProporsing", position=(0, 0)):
    """Sam, with a cap, holds out a bunch of flowers (to his right, screen left)."""
    g = eye_geometry(KID_SIZE)
    pivot = _kid_pivot()
    hx, hy = _hand(-1)
    bouquet = node("bouquet", (hx - 4, hy + 4), children=[
        sprite("stems", "characters/stems.png", (0, 14)),
        sprite("rose0", "characters/roseRed.png", (-9, 34)),
        sprite("rose1", "characters/roseYellow.png", (9, 36)),
        sprite("rose2", "characters/rosePink.png", (0, 46)),
    ])
    cap = sprite("cap", "characters/boyCap.png", (4, KID_SIZE[1] - g["r"] * 0.35 - pivot))
    return rig(name, "characters/boy2.png", KID_SIZE, "characters/boy2", position,
               pivot=pivot, props=[bouquet, cap])


def boy2_timeline():
    hx, hy = _hand(-1)
    rest = [hx - 4, hy + 4]
    out = [hx - 22, hy + 20]
    tracks = [
        track("centreBone", "rotation", key(0, 0, "inout"), key(20, -6), key(60, -6, "inout"),
              key(80, 0)),
        track("centreBone/bouquet", "position", key(0, rest, "inout"), key(20, out),
              key(60, out, "inout"), key(80, rest)),
        track("centreBone/bouquet", "rotation", key(0, 0, "inout"), key(20, -20, "inout"),
              key(40, -12, "inout"), key(60, -20, "inout"), key(80, 0)),
        track("centreBone/faceBone/mouth", "visible", key(0, False), key(24, True), key(30, False),
              key(36, True), key(42, False)),
        blink_tracks("centreBone", [90]),
    ]
    return dict(length=100, animations=[anim("OfferingFlowers", 0, 99)], tracks=tracks)


SCENES = {
    "skeleton/pelora/peloraAnim_0.csb": skeleton_scene(pelora("girl"), **pelora_timeline()),
    "main/peloraForMainPage/mainPelora.csb": skeleton_scene(pelora_main("girlPelore"),
                                                            **pelora_main_timeline()),
    "skeleton/girl4/girl4Anim.csb": skeleton_scene(girl4("girl4"), **girl4_timeline()),
    "skeleton/girl2/girl2Anim.csb": skeleton_scene(girl2("girl2"), **girl2_timeline()),
    "skeleton/girl3/girl3Anim.csb": skeleton_scene(girl3("girl3"), **girl3_timeline()),
    "main/boy2/offeringFlower.csb": skeleton_scene(boy2("boy2"), **boy2_timeline()),
}

"""Chapter 4b, planting: Pelora digs three holes in her garden bed, sows, feeds and waters
them, and over three days (night falling and day breaking in between) three flowers grow.

The game adds the root ("mainNode") at the origin with anchor (0, 0), and tests each tool's
box in the space of "trowelWorking" against the touch point on the screen. So
"trowelWorking" sits at the origin, unturned and unscaled, and its space is the screen's:

    root / trowelWorking / trowel       64 x 110 at (103, 190): the arrow (102.85, 260.49) points at its top
    root / trowelWorking / seedbag      80 x 100 at (200, 180)
    root / trowelWorking / fertilizer   84 x 104 at (300, 180)
    root / trowelWorking / shower       130 x 90 at (190, 65): the watering can

The tools timeline ("planting/trowelAnim.csb", run on "trowelWorking") is one story in
frame order, because every play writes every track: whatever the game plays, the holes,
seeds, mounds and food show what has been done up to that point. Blinks only pulse the
tool's scale; a tool leaves its place only inside its own work and is back there (where it
is tapped next) when that work ends. The holes, seeds, mounds, food and water are children
of "trowelWorking" too, so that the same timeline draws them.

The plants ("growingPlants", at the origin, with its own timeline) stand in the three holes
and are drawn under "trowelWorking", so each stem comes up out of its mound.
Chapter 5 ("planting/planting_0.csb", scenes/flower-treatment.py) reuses both rigs and goes
on with the plant timeline after frame 330: "growingPlants" also holds the spray bottle and
the scissors (tapped at (320, 62) and (62, 70)), the mist and the dry leaves, all hidden or
off the screen in chapter 4's frames.

Pelora: the game moves her node to (1100, 327.41) and off to (1600, 327.41). Her drawing is
scaled 0.55 and offset so that she stands on the grass right of the bed, feet at (875, 105).
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import cast  # noqa: E402
from scenelib import anim, key, node, scene, sprite, track  # noqa: E402

FPS = 30

GIRL_AT = (1100.0, 327.41)
GIRL_SCALE = 0.55
GIRL_FEET = (875.0, 105.0)

TROWEL_REST = (103.0, 190.0)
TROWEL_SIZE = (64, 110)
SEEDBAG_REST = (200.0, 180.0)
SEEDBAG_SIZE = (80, 100)
FERT_REST = (300.0, 180.0)
FERT_SIZE = (84, 104)
SHOWER_REST = (190.0, 65.0)
SHOWER_SIZE = (130, 90)

BED_AT = (565.0, 150.0)
HOLES = [(460.0, 150.0), (565.0, 150.0), (670.0, 150.0)]


def p(x, y):
    return [round(x, 2), round(y, 2)]


# --- frames of the tools timeline ------------------------------------------------------------
# (first, last) of each animation; the game waits after each tap as long as the comments say.

DIG = [  # (dig a: tool goes to the hole and starts, dig b: finishes and comes back)
    ((30, 89), (90, 149)),      # tap, +2 s second half, +2 s more the next hint
    ((150, 209), (210, 259)),   # +2 s, +1.66 s
    ((260, 309), (310, 369)),   # +1.66 s, +2 s
]
TROWEL_BLINK = (0, 29)
SEED_BLINK = [(370, 399), (500, 529), (630, 659)]
SEEDING = [(400, 499), (530, 629), (660, 759)]       # 3.33 s each
FERT_BLINK = [(760, 789), (860, 889), (990, 1019)]
FEEDING = [(790, 859), (890, 989), (1020, 1084)]     # 2.33, 3.33, 2.16 s
SHOWER_BLINK = (1090, 1119)
WATERING = [(1140, 1170), (1170, 1235), (1235, 1300)]
TOOLS_LENGTH = 1310


# --- the garden ---------------------------------------------------------------------------------

def tool_nodes():
    tw, th = TROWEL_SIZE
    trowel = node("trowel", TROWEL_REST, size=list(TROWEL_SIZE), anchor=[0.5, 0.5], z=4, children=[
        sprite("blade", "planting/trowelBlade.png", (tw / 2, 34), rotation=180),
        sprite("handle", "planting/trowelHandle.png", (tw / 2, 86)),
        sprite("word", "planting/trowelWord.png", (tw / 2, 10)),
    ])
    sw, sh = SEEDBAG_SIZE
    seedbag = node("seedbag", SEEDBAG_REST, size=list(SEEDBAG_SIZE), anchor=[0.5, 0.5], z=3, children=[
        sprite("bag", "planting/seedBag.png", (sw / 2, sh / 2)),
        sprite("top", "planting/seedBagTop.png", (sw / 2, sh - 4)),
    ])
    fw, fh = FERT_SIZE
    fertilizer = node("fertilizer", FERT_REST, size=list(FERT_SIZE), anchor=[0.5, 0.5], z=3, children=[
        sprite("bag", "planting/fertilizer.png", (fw / 2, fh / 2)),
        sprite("top", "planting/fertilizerTop.png", (fw / 2, fh - 4)),
    ])
    shower = node("shower", SHOWER_REST, size=list(SHOWER_SIZE), anchor=[0.5, 0.5], z=5, children=[
        sprite("handle", "planting/canHandle.png", (22, 48)),
        sprite("spout", "planting/canSpout.png", (100, 52), rotation=-35),
        sprite("rose", "planting/canRose.png", (121, 67), rotation=-35),
        sprite("body", "planting/canBody.png", (52, 36)),
    ])
    return [trowel, seedbag, fertilizer, shower]


def soil_nodes():
    """What the work leaves in the bed, one set per hole."""
    out = []
    for k, (hx, hy) in enumerate(HOLES):
        out += [
            sprite(f"hole{k}", "planting/hole.png", (hx, hy), scale=0, z=0),
            sprite(f"dirt{k}", "planting/soil.png", (hx + 36, hy + 6), scale=0, z=0),
            sprite(f"seed{k}", "planting/seed.png", (hx, hy + 80), visible=False, z=1),
            sprite(f"mound{k}", "planting/mound.png", (hx, hy + 2), scale=0, z=1),
            sprite(f"wet{k}", "planting/wet.png", (hx, hy + 2), opacity=0, z=1),
            node(f"food{k}", (hx, hy + 8), z=2, children=[
                sprite(f"pellet{i}", "planting/pellet.png", (dx, 60), visible=False)
                for i, dx in enumerate((-14, 0, 14))]),
            node(f"water{k}", (hx, hy), z=6, children=[
                sprite(f"drop{i}", "planting/drop.png", (-16 + 10 * i, 180), visible=False)
                for i in range(3)]),
        ]
    return out


def tools_root(name="trowelWorking"):
    return node(name, (0, 0), z=3, children=[*soil_nodes(), *tool_nodes()])


class Keys:
    """One track's keys, written in frame order: rest values are filled in around every
    movement so that the track holds still between them."""

    def __init__(self, rest):
        self.rest = rest
        self.keys = [key(0, rest)]

    def at(self, frame, value, ease=None):
        assert frame >= self.keys[-1]["frame"], (frame, self.keys[-1])
        if frame == self.keys[-1]["frame"]:
            self.keys.pop()
        self.keys.append(key(frame, value, ease))
        return self

    def hold(self, frame):
        return self.at(frame, self.rest)

    def pulse(self, first, last, peak):
        """A blink: rest, up to `peak` and back, twice within [first, last]."""
        n = last - first + 1
        q = n / 4
        self.hold(first)
        self.at(round(first + q), peak, "inout")
        self.at(round(first + 2 * q), self.rest, "inout")
        self.at(round(first + 3 * q), peak, "inout")
        self.at(last, self.rest)
        return self


def tools_timeline():
    tr_pos, tr_rot, tr_scale = Keys(p(*TROWEL_REST)), Keys(0), Keys(1.0)
    sb_pos, sb_rot, sb_scale = Keys(p(*SEEDBAG_REST)), Keys(0), Keys(1.0)
    fe_pos, fe_rot, fe_scale = Keys(p(*FERT_REST)), Keys(0), Keys(1.0)
    sh_pos, sh_rot, sh_scale = Keys(p(*SHOWER_REST)), Keys(0), Keys(1.0)
    tracks, anims = [], []

    # the trowel: blink, then three holes
    anims.append(anim("troewlBlinks0", *TROWEL_BLINK))
    tr_scale.pulse(*TROWEL_BLINK, 1.15)
    names = [("holeDigging0", "holeDigging00"), ("holeDigging1", "holeDigging11"), ("holeDigging2", "holeDigging22")]
    for k, ((a0, a1), (b0, b1)) in enumerate(DIG):
        anims += [anim(names[k][0], a0, a1), anim(names[k][1], b0, b1)]
        hx, hy = HOLES[k]
        over = p(hx + 14, hy + 66)       # blade tip in the hole, leaning in
        up = p(hx + 14, hy + 84)
        travel = min(30, (a1 - a0) // 2)
        tr_pos.hold(a0).at(a0, p(*TROWEL_REST), "inout").at(a0 + travel, up)
        tr_rot.hold(a0).at(a0, 0, "inout").at(a0 + travel, 25)
        # jabs: down, up, through the rest of the first half and the start of the second
        jabs = list(range(a0 + travel, a1 - 4, 10)) + list(range(b0, b0 + 30, 10))
        for f in jabs:
            tr_pos.at(f, up, "in").at(f + 5, over, "out")
        back0 = b0 + 30
        tr_pos.at(back0, up, "inout").at(b1, p(*TROWEL_REST))
        tr_rot.at(back0, 25, "inout").at(b1, 0)
        tracks.append(track(f"hole{k}", "scale", key(0, 0), key(a0 + travel, 0), key(a1, 0.5), key(b0 + 30, 1.0)))
        tracks.append(track(f"dirt{k}", "scale", key(0, 0), key(a0 + travel, 0), key(b0 + 30, 1.0)))

    # the seed bag: a seed into each hole, then the hole is covered into a mound
    for k in range(3):
        bl0, bl1 = SEED_BLINK[k]
        s0, s1 = SEEDING[k]
        anims += [anim(f"seedBagBlinks{k}", bl0, bl1), anim(f"seedingAnim{k}", s0, s1)]
        sb_scale.pulse(bl0, bl1, 1.15)
        hx, hy = HOLES[k]
        above = p(hx - 34, hy + 110)
        sb_pos.hold(s0).at(s0, p(*SEEDBAG_REST), "inout").at(s0 + 25, above).at(s1 - 25, above, "inout").at(s1, p(*SEEDBAG_REST))
        sb_rot.hold(s0 + 25).at(s0 + 25, 0, "inout").at(s0 + 38, 70).at(s1 - 35, 70, "inout").at(s1 - 25, 0)
        tracks.append(track(f"seed{k}", "visible", key(0, False), key(s0 + 40, True), key(s1 - 12, False)))
        tracks.append(track(f"seed{k}", "position", key(0, p(hx, hy + 70)), key(s0 + 40, p(hx, hy + 70), "in"),
                            key(s0 + 60, p(hx, hy + 2))))
        # the hole is filled in once the seed is in it
        tracks.append(track(f"mound{k}", "scale", key(0, 0), key(s1 - 24, 0, "out"), key(s1 - 10, 1.1), key(s1, 1.0)))
        tracks.append(track(f"dirt{k}", "opacity", key(0, 255), key(s1 - 24, 255), key(s1 - 10, 0)))

    # the plant food: a sprinkle of white pellets on each mound
    for k in range(3):
        bl0, bl1 = FERT_BLINK[k]
        f0, f1 = FEEDING[k]
        anims += [anim(f"fertilizerBlinks{k}", bl0, bl1), anim(f"fertilizerAnim{k}", f0, f1)]
        fe_scale.pulse(bl0, bl1, 1.15)
        hx, hy = HOLES[k]
        above = p(hx - 38, hy + 118)
        go = min(22, (f1 - f0) // 4)
        fe_pos.hold(f0).at(f0, p(*FERT_REST), "inout").at(f0 + go, above).at(f1 - go, above, "inout").at(f1, p(*FERT_REST))
        fe_rot.hold(f0 + go).at(f0 + go, 0, "inout").at(f0 + go + 10, 65).at(f1 - go - 10, 65, "inout").at(f1 - go, 0)
        for i, dx in enumerate((-14, 0, 14)):
            t = f0 + go + 12 + 4 * i
            tracks.append(track(f"food{k}/pellet{i}", "visible", key(0, False), key(t, True)))
            tracks.append(track(f"food{k}/pellet{i}", "position", key(0, p(dx * 0.3, 70)), key(t, p(dx * 0.3, 70), "in"),
                                key(t + 12, p(dx, 0))))

    # the watering can: the hint, then each range waters one hole and comes back
    anims.append(anim("showerBlinks", *SHOWER_BLINK))
    sh_scale.pulse(*SHOWER_BLINK, 1.15)
    wet_keys = {k: [key(0, 0), key(SHOWER_BLINK[0], 0)] for k in range(3)}
    for k, (w0, w1) in enumerate(WATERING):
        hx, hy = HOLES[k]
        above = p(hx - 66, hy + 200)
        n = w1 - w0
        go = max(6, n // 4)
        sh_pos.hold(w0).at(w0, p(*SHOWER_REST), "inout").at(w0 + go, above).at(w1 - go, above, "inout").at(w1, p(*SHOWER_REST))
        sh_rot.hold(w0 + go // 2).at(w0 + go // 2, 0, "inout").at(w0 + go, 30).at(w1 - go, 30, "inout").at(w1 - go // 2, 0)
        pour0, pour1 = w0 + go, w1 - go
        for i in range(3):
            path = f"water{k}/drop{i}"
            vis = [key(0, False)]
            pos = [key(0, p(-16 + 10 * i, 180))]
            f = pour0 + 2 * i
            while f + 8 <= pour1:
                vis += [key(f, True)]
                pos += [key(f, p(-16 + 10 * i, 180), "in"), key(f + 7, p(-10 + 10 * i, 6))]
                f += 8
            vis.append(key(pour1, False))
            tracks.append(track(path, "visible", *vis))
            tracks.append(track(path, "position", *pos))
        wet_keys[k] += [key(pour0, 0), key(pour1, 255)]
    for k in range(3):
        tracks.append(track(f"wet{k}", "opacity", *wet_keys[k]))

    tracks += [
        track("trowel", "position", *tr_pos.keys), track("trowel", "rotation", *tr_rot.keys),
        track("trowel", "scale", *tr_scale.keys),
        track("seedbag", "position", *sb_pos.keys), track("seedbag", "rotation", *sb_rot.keys),
        track("seedbag", "scale", *sb_scale.keys),
        track("fertilizer", "position", *fe_pos.keys), track("fertilizer", "rotation", *fe_rot.keys),
        track("fertilizer", "scale", *fe_scale.keys),
        track("shower", "position", *sh_pos.keys), track("shower", "rotation", *sh_rot.keys),
        track("shower", "scale", *sh_scale.keys),
    ]
    return dict(length=TOOLS_LENGTH, animations=anims, tracks=tracks)


# --- the plants ------------------------------------------------------------------------------------

def plant(k, position):
    return node(f"plant{k}", position, scale=0, children=[
        sprite("stem", "planting/stem.png", (0, 0), anchor=[0.5, 0.0]),
        sprite("leafL", "planting/leaf.png", (-22, 50), rotation=-25),
        sprite("leafR", "planting/leaf.png", (22, 70), rotation=25),
        sprite("bud", "planting/bud.png", (0, 104)),
        sprite("bloom", f"planting/bloom{k}.png", (0, 104), scale=0, children=[
            sprite("centre", "planting/bloomCentre.png", (30, 30))]),
        *dry_nodes(),
    ])


def plants_root(name="growingPlants"):
    return node(name, (0, 0), z=2, children=[*[plant(k, (hx, hy + 4)) for k, (hx, hy) in enumerate(HOLES)],
                                             *mist_nodes(), sprayer_node(), scissor_node()])


# The plant frames the game plays: day 2 waters 0-40, 40-105, 105-160 (each plant sprouts in
# turn); overnight 160 -> 165 they all grow into budding plants; day 3 waters 165-200,
# 200-245, 245-325 (each grows tall and flowers, the last range ends with all three swaying).
SPROUT = [(0, 40), (40, 105), (105, 160)]
BLOOM = [(165, 200), (200, 245), (245, 325)]
PLANTS_LENGTH = 330  # where chapter 4 leaves the plants; chapter 5 goes on to TREAT_LENGTH


def plants_timeline():
    tracks = []
    for k in range(3):
        s0, s1 = SPROUT[k]
        b0, b1 = BLOOM[k]
        mid = s0 + (s1 - s0) // 2
        night = [key(160, 0.5, "step")] if s1 < 160 else []
        tracks.append(track(f"plant{k}", "scale", key(0, 0), key(s0 + 4, 0, "out"), key(mid, 0.56),
                            key(s1, 0.5, "step" if s1 == 160 else None), *night, key(165, 0.75), key(b0 + 4, 0.75, "inout"), key(b1 - 6, 1.04),
                            key(b1, 1.0)))
        tracks.append(track(f"plant{k}/bloom", "scale", key(0, 0), key(b1 - 16, 0, "out"), key(b1 - 4, 1.15),
                            key(b1, 1.0)))
        tracks.append(track(f"plant{k}/bud", "visible", key(0, True), key(b1 - 10, False)))
        sway = [key(300, 0, "inout"), key(312, 12, "inout"), key(325, 0)] if b1 < 300 else []
        tracks.append(track(f"plant{k}/bloom", "rotation", key(0, 0), key(b1 - 16, -40), key(b1, 0), *sway))
        tracks.append(track(f"plant{k}", "rotation", key(0, 0), key(300, 0, "inout"), key(312, -4, "inout"),
                            key(325, 0)))
    more, anims = treatment_tracks({(t["node"], t["property"]): t for t in tracks})
    return dict(length=TREAT_LENGTH, animations=anims, tracks=tracks + more)


# --- chapter 5: the flowers are treated -------------------------------------------------------------
# The plant timeline goes on where planting left it. The game plays 330-450 (the flowers grow
# full; some old leaves and stems dry up), then the spray bottle comes in and blinks, sprays
# each flower (550-610, 610-680, 680-800: a mist), and later the scissors come in, blink and cut
# the dry leaf and stem off each plant (1000-1110, 1110-1165, 1165-1245). The bottle and the
# scissors live in "growingPlants" (the game tests their boxes in its space, which is the
# screen's): off the screen and hidden until they come in, at their places from then on except
# inside their own work, and back there when each work range ends.

BOTTLE_REST = (320.0, 62.0)
BOTTLE_SIZE = (64, 104)
BOTTLE_OFF = (320.0, -100.0)
SCISSOR_REST = (62.0, 70.0)
SCISSOR_SIZE = (96, 64)
SCISSOR_OFF = (-110.0, 70.0)

GROW_FULL = (330, 450)
SPRAY_IN = (460, 477)          # the game waits 0.6 s before the blink
SPRAY_BLINK = (480, 509)
SPRAYING = [(550, 610), (610, 680), (680, 800)]
SCISSOR_IN = (860, 877)
SCISSOR_BLINK = (880, 909)
CUTTING = [(1000, 1110), (1110, 1165), (1165, 1245)]
CUT_BACK = 6                   # the scissors are home a little early: the next tap may come at +3.5 s
FULL_SCALE = 1.15
TREAT_LENGTH = 1246  # frames 0..1245


def sprayer_node():
    w, h = BOTTLE_SIZE
    return node("sparyBottle", BOTTLE_OFF, size=list(BOTTLE_SIZE), anchor=[0.5, 0.5], visible=False, z=4, children=[
        sprite("body", "flowersTreatment/sprayBody.png", (w / 2, 40)),
        sprite("head", "flowersTreatment/sprayHead.png", (w / 2, 88)),
        sprite("nozzle", "flowersTreatment/sprayNozzle.png", (w - 10, 94)),
    ])


def scissor_node():
    w, h = SCISSOR_SIZE
    return node("scissor1", SCISSOR_OFF, size=list(SCISSOR_SIZE), anchor=[0.5, 0.5], visible=False, z=4, children=[
        sprite("handleA", "flowersTreatment/scissorHandle.png", (14, 40)),
        sprite("handleB", "flowersTreatment/scissorHandle.png", (14, 18)),
        sprite("bladeA", "flowersTreatment/scissorBlade.png", (30, 29), anchor=[0.0, 0.5]),
        sprite("bladeB", "flowersTreatment/scissorBlade.png", (30, 29), anchor=[0.0, 0.5]),
        sprite("word", "flowersTreatment/scissorWord.png", (56, 56)),
    ])


def bloom_top(k):
    """Where plant k's bloom is once it has grown full (the screen's space)."""
    hx, hy = HOLES[k]
    return (hx, hy + 4 + 104 * FULL_SCALE)


def mist_nodes():
    out = []
    for k in range(3):
        bx, by = bloom_top(k)
        out.append(node(f"mist{k}", (bx - 46, by + 14), z=3, children=[
            sprite(f"puff{i}", "flowersTreatment/mist.png", (0, 0), opacity=0, scale=0.3) for i in range(4)]))
    return out


def dry_nodes():
    """The dry leaf and stem on each plant (children of the plant, so they grow with it)."""
    return [sprite("dryLeaf", "flowersTreatment/dryLeaf.png", (-20, 26), rotation=-55, visible=False, opacity=0),
            sprite("dryStem", "flowersTreatment/dryStem.png", (12, 16), anchor=[0.5, 0.0], rotation=40,
                   visible=False, opacity=0)]


def treatment_tracks(tracks_by_name):
    """Adds chapter 5's keys to the plant tracks (after every key planting has) and the tracks
    of the bottle, the scissors, the mist and the dry leaves."""
    def extend(path, prop, *keys):
        t = tracks_by_name[(path, prop)]
        assert all(k["frame"] <= GROW_FULL[0] for k in t["keys"]), (path, prop)
        t["keys"] += list(keys)

    g0, g1 = GROW_FULL
    new = []
    for k in range(3):
        a = g0 + 10 + 20 * k
        extend(f"plant{k}", "scale", key(g0, 1.0), key(a, 1.0, "inout"), key(a + 60, FULL_SCALE))
        extend(f"plant{k}/bloom", "scale", key(g0, 1.0), key(a + 10, 1.0, "inout"), key(a + 60, 1.2))
        # old growth dries up while the flowers grow full
        for name, off in (("dryLeaf", 0), ("dryStem", 12)):
            path = f"plant{k}/{name}"
            c0, c1 = CUTTING[k]
            n = c1 - c0
            go = max(10, n // 5)
            snip = c0 + go + 4 + (0 if name == "dryLeaf" else (n - 2 * go) // 2)
            fall_from = [-20, 26] if name == "dryLeaf" else [12, 16]
            new += [
                track(path, "visible", key(0, False), key(a + off, True), key(snip + 14, False)),
                track(path, "opacity", key(0, 0), key(a + off, 0), key(a + off + 40, 255), key(snip, 255),
                      key(snip + 14, 0)),
                track(path, "position", key(0, fall_from), key(snip, fall_from, "in"),
                      key(snip + 14, [fall_from[0] - 6, fall_from[1] - 60])),
                track(path, "rotation", key(0, -55 if name == "dryLeaf" else 40),
                      key(snip, -55 if name == "dryLeaf" else 40), key(snip + 14, -120 if name == "dryLeaf" else 100)),
            ]

    # the spray bottle
    b_pos, b_rot, b_scale, b_vis = Keys(p(*BOTTLE_OFF)), Keys(0), Keys(1.0), [key(0, False), key(SPRAY_IN[0], True)]
    b_pos.hold(SPRAY_IN[0]).at(SPRAY_IN[0], p(*BOTTLE_OFF), "out").at(SPRAY_IN[1], p(*BOTTLE_REST))
    b_pos.rest = p(*BOTTLE_REST)
    b_scale.pulse(*SPRAY_BLINK, 1.15)
    for k, (s0, s1) in enumerate(SPRAYING):
        bx, by = bloom_top(k)
        spot = p(bx - 86, by - 10)
        go = 12
        b_pos.hold(s0).at(s0, p(*BOTTLE_REST), "inout").at(s0 + go, spot).at(s1 - go, spot, "inout").at(s1, p(*BOTTLE_REST))
        b_rot.hold(s0 + go).at(s0 + go, 0, "inout").at(s0 + go + 4, 15).at(s1 - go - 4, 15, "inout").at(s1 - go, 0)
        # puffs of mist from the nozzle over the bloom, one after another
        for i in range(4):
            path = f"mist{k}/puff{i}"
            op, pos, sc = [key(0, 0)], [key(0, [0, 0])], [key(0, 0.3)]
            f = s0 + go + 4 + 3 * i
            while f + 12 <= s1 - go:
                op += [key(f, 0), key(f + 2, 220), key(f + 12, 0)]
                pos += [key(f, [0, 0], "out"), key(f + 12, [40 + 6 * i, 6 - 4 * i])]
                sc += [key(f, 0.3, "out"), key(f + 12, 1.3)]
                f += 14
            new += [track(path, "opacity", *op), track(path, "position", *pos), track(path, "scale", *sc)]

    # the scissors
    c_pos, c_scale, c_vis = Keys(p(*SCISSOR_OFF)), Keys(1.0), [key(0, False), key(SCISSOR_IN[0], True)]
    c_pos.hold(SCISSOR_IN[0]).at(SCISSOR_IN[0], p(*SCISSOR_OFF), "out").at(SCISSOR_IN[1], p(*SCISSOR_REST))
    c_pos.rest = p(*SCISSOR_REST)
    c_scale.pulse(*SCISSOR_BLINK, 1.15)
    blade_a, blade_b = Keys(0), Keys(0)
    for k, (c0, c1) in enumerate(CUTTING):
        hx, hy = HOLES[k]
        # the blade tips reach the dry growth low on the stem
        spot = p(hx - 58, hy + 4 + 24 * FULL_SCALE + 2)
        n = c1 - c0
        go = max(10, n // 5)
        home = c1 - CUT_BACK
        c_pos.hold(c0).at(c0, p(*SCISSOR_REST), "inout").at(c0 + go, spot).at(home - go, spot, "inout").at(home, p(*SCISSOR_REST))
        f = c0 + go
        while f + 8 <= home - go:
            blade_a.at(f, 0, "out").at(f + 4, 14, "in").at(f + 8, 0)
            blade_b.at(f, 0, "out").at(f + 4, -14, "in").at(f + 8, 0)
            f += 8

    new += [
        track("sparyBottle", "visible", *b_vis), track("sparyBottle", "position", *b_pos.keys),
        track("sparyBottle", "rotation", *b_rot.keys), track("sparyBottle", "scale", *b_scale.keys),
        track("scissor1", "visible", *c_vis), track("scissor1", "position", *c_pos.keys),
        track("scissor1", "scale", *c_scale.keys),
        track("scissor1/bladeA", "rotation", *blade_a.keys), track("scissor1/bladeB", "rotation", *blade_b.keys),
    ]
    anims = [anim("sprayMovesIn", *SPRAY_IN), anim("sprayBlinks", *SPRAY_BLINK),
             anim("scissorMovesIn2", *SCISSOR_IN), anim("scissorBlink2", *SCISSOR_BLINK)]
    return new, anims


# --- Pelora --------------------------------------------------------------------------------------

def girl():
    off = ((GIRL_FEET[0] - GIRL_AT[0]) / GIRL_SCALE, (GIRL_FEET[1] - GIRL_AT[1]) / GIRL_SCALE)
    g = cast.eye_geometry(cast.PELORA_SIZE)
    eyes = (GIRL_FEET[0], GIRL_FEET[1] + GIRL_SCALE * g["eyes_y"])
    return cast.pelora("girl", (1600.0, GIRL_AT[1]), offset=(round(off[0], 3), round(off[1], 3)),
                       eye_world=eyes,
                       note="the game moves her node to (1100, 327.41) and (1600, 327.41); her drawing is "
                            "scaled 0.55 and offset so that she stands right of the bed, feet at (875, 105)") | {
        "scale": GIRL_SCALE, "z": 4}


# --- the tutorial bubble -----------------------------------------------------------------------------

POPUP_AT = (520.0, 470.0)


def popup(name="popUp"):
    dots = [sprite(f"dot{i}", "cookieTaste/bubbleDot.png", d, scale=0)
            for i, d in enumerate([(230, -125), (262, -150), (292, -170)])]
    return node(name, POPUP_AT, visible=False, z=7, children=[
        node("tail", (0, 0), children=dots),
        node("bubble", (0, 0), scale=0, children=[
            sprite("cloud", "planting/bubble.png", (0, 0)),
            sprite("text", "planting/popText0.png", (0, 80)),
            sprite("seed", "planting/seed.png", (-130, -20), scale=0),
            sprite("arrow0", "planting/popArrow.png", (-65, -20), rotation=90, scale=0),
            node("sprout", (0, -55), scale=0, children=[
                sprite("stem", "planting/stem.png", (0, 0), anchor=[0.5, 0.0], scale=[1, 0.5]),
                sprite("leafL", "planting/leaf.png", (-16, 30), rotation=-25, scale=0.7),
                sprite("leafR", "planting/leaf.png", (16, 38), rotation=25, scale=0.7),
            ]),
            sprite("arrow1", "planting/popArrow.png", (65, -20), rotation=90, scale=0),
            node("flower", (130, -70), scale=0, children=[
                sprite("stem", "planting/stem.png", (0, 0), anchor=[0.5, 0.0], scale=[1, 0.7]),
                sprite("leaf", "planting/leaf.png", (-14, 30), rotation=-25, scale=0.7),
                sprite("bloom", "planting/bloom0.png", (0, 72), scale=0.8),
            ]),
            sprite("dig", "planting/popText3.png", (0, -92), opacity=0),
        ]),
    ])


def popup_timeline():
    """0..45 the bubble opens ("Let's grow flowers!"), 45..75 a seed, 75..125 it becomes a
    sprout and a flower, 125..140 "Tap the trowel to dig!"."""
    b = "bubble"
    pop = lambda f0: (key(0, 0), key(f0, 0, "out"), key(f0 + 8, 1.15, "inout"), key(f0 + 12, 1.0))  # noqa: E731
    tracks = [
        track(b, "scale", key(0, 0), key(6, 0, "out"), key(18, 1.08, "inout"), key(24, 1.0)),
        track(f"{b}/seed", "scale", *pop(46)),
        track(f"{b}/arrow0", "scale", *pop(66)),
        track(f"{b}/sprout", "scale", *pop(78)),
        track(f"{b}/arrow1", "scale", *pop(98)),
        track(f"{b}/flower", "scale", *pop(108)),
        track(f"{b}/flower", "rotation", key(0, 0), key(120, 0, "inout"), key(130, 6, "inout"), key(140, 0)),
        track(f"{b}/dig", "opacity", key(0, 0), key(125, 0), key(133, 255)),
    ]
    for i in range(3):
        tracks.append(track(f"tail/dot{i}", "scale", key(0, 0), key(2 * (2 - i) + 1, 0, "out"), key(2 * (2 - i) + 7, 1.0)))
    return dict(length=141, animations=[anim("growPlants", 0, 140)], tracks=tracks)


# --- the day cards ----------------------------------------------------------------------------------------

CARD_AT = (480.0, 360.0)


def mini_plant(k, x, grown):
    kids = [sprite("stem", "planting/stem.png", (0, 0), anchor=[0.5, 0.0], scale=[1, 0.9 if grown else 0.45]),
            sprite("leafL", "planting/leaf.png", (-14, 22), rotation=-25, scale=0.7),
            sprite("leafR", "planting/leaf.png", (14, 32), rotation=25, scale=0.7)]
    if grown:
        kids.append(sprite("bud", "planting/bud.png", (0, 92)))
    return node(f"plant{k}", (x, -62), scale=0, children=kids)


def day_card(name, picture, grown):
    return node(name, CARD_AT, visible=False, z=8, children=[
        node("card", (0, 0), scale=0, children=[
            sprite("page", picture, (0, 0)),
            *[mini_plant(k, x, grown) for k, x in enumerate((-90, 0, 90))],
            sprite("bed", "planting/cardBed.png", (0, -80)),
            sprite("sun", "planting/sun.png", (160, 60), scale=0.5),
        ]),
    ])


def day_card_timeline(name):
    tracks = [track("card", "scale", key(0, 0), key(2, 0, "out"), key(14, 1.08, "inout"), key(20, 1.0))]
    for k in range(3):
        f = 20 + 8 * k
        tracks.append(track(f"card/plant{k}", "scale", key(0, 0), key(f, 0, "out"), key(f + 10, 1.15, "inout"),
                            key(f + 14, 1.0)))
    tracks.append(track("card/sun", "rotation", key(0, 0), key(70, 60)))
    return dict(length=71, animations=[anim(name, 0, 70)], tracks=tracks)


# --- the chapter's card ---------------------------------------------------------------------------------

def card():
    flowers = [node(f"flower{k}", (560 + 90 * k, 190), scale=0, children=[
        sprite("stem", "planting/stem.png", (0, 0), anchor=[0.5, 0.0]),
        sprite("leaf", "planting/leaf.png", (-18, 44), rotation=-25),
        sprite("bloom", f"planting/bloom{k}.png", (0, 104)),
    ]) for k in range(3)]
    stars = [sprite(f"star{i}", "cookieTaste/card/star.png", sp, scale=0)
             for i, sp in enumerate([(150, 470), (810, 470), (480, 150)])]
    return node("card", (0, 0), size=[960, 640], children=[
        sprite("page", "planting/card/page.png", (480, 320)),
        sprite("bed", "planting/cardBed.png", (650, 190)),
        *flowers,
        cast.pelora_main("pelora", (250, 140)),
        sprite("text", "planting/card/text.png", (480, 80), opacity=0),
        *stars,
    ])


def card_timeline():
    return dict(length=80, animations=[anim("scene3", 0, 79)], tracks=[
        track("pelora", "position", key(0, [130, 140], "out"), key(16, [250, 140])),
        *[track(f"flower{k}", "scale", key(0, 0), key(12 + 8 * k, 0, "out"), key(24 + 8 * k, 1.1, "inout"),
                key(30 + 8 * k, 1.0)) for k in range(3)],
        track("text", "opacity", key(0, 0), key(34, 0), key(48, 255)),
        *[track(f"star{i}", "scale", key(0, 0), key(44 + 6 * i, 0, "out"), key(52 + 6 * i, 1.2, "inout"),
                key(56 + 6 * i, 1.0)) for i in range(3)],
        *[track(f"star{i}", "rotation", key(0, 0), key(79, 120 if i % 2 else -120)) for i in range(3)],
    ])


# --- the whole scene ---------------------------------------------------------------------------------------

STARS = [(90, 600), (230, 560), (330, 615), (620, 590), (700, 540), (880, 610), (520, 625), (420, 545)]
DAY_TO_NIGHT = (0, 90)
NIGHT_TO_DAY = (100, 190)


def main_scene():
    patches = [sprite(f"patch{i}", "planting/flowerPatch.png", xy) for i, xy in
               enumerate([(40, 250), (300, 262), (900, 252), (840, 40), (700, 30), (420, 40)])]
    root = node("root", size=[960, 640], children=[
        sprite("sky", "planting/sky.png", (480, 320)),
        sprite("sun", "planting/sun.png", (160, 560)),
        sprite("cloud0", "planting/cloud.png", (380, 540)),
        sprite("cloud1", "planting/cloud.png", (780, 580)),
        sprite("hill0", "planting/hill.png", (200, 270)),
        sprite("hill1", "planting/hill.png", (780, 280)),
        sprite("ground", "planting/ground.png", (480, 145)),
        sprite("fence", "planting/fence.png", (480, 282)),
        node("patches", (0, 0), children=patches),
        sprite("bed", "planting/bed.png", BED_AT, z=1),
        plants_root(),
        tools_root(),
        girl(),
        sprite("nightShade", "planting/night.png", (480, 320), opacity=0, z=5),
        sprite("moon", "planting/moon.png", (800, 520), opacity=0, z=6),
        node("stars", (0, 0), z=6, children=[sprite(f"star{i}", "planting/star.png", xy, opacity=0)
                                             for i, xy in enumerate(STARS)]),
        popup(),
        day_card("afterOnDay", "planting/dayCard1.png", False),
        day_card("after2Days", "planting/dayCard2.png", True),
    ])
    n0, n1 = DAY_TO_NIGHT
    d0, d1 = NIGHT_TO_DAY
    tracks = [
        track("nightShade", "opacity", key(n0, 0, "inout"), key(n1, 190), key(d0, 190, "inout"), key(d1, 0)),
        track("sun", "position", key(n0, [160, 560], "in"), key(n1 - 20, [120, 200]),
              key(d0, [120, 200], "out"), key(d1 - 20, [160, 560])),
        track("moon", "opacity", key(0, 0), key(n0 + 30, 0), key(n1, 255), key(d0, 255), key(d0 + 50, 0)),
        track("moon", "position", key(0, [800, 500]), key(n0 + 30, [800, 500], "out"), key(n1, [800, 560]),
              key(d0, [800, 560], "in"), key(d0 + 50, [820, 600]), key(d1, [800, 500])),
        track("cloud0", "opacity", key(0, 255), key(n1, 80), key(d0, 80), key(d1, 255)),
        track("cloud1", "opacity", key(0, 255), key(n1, 80), key(d0, 80), key(d1, 255)),
    ]
    for i in range(len(STARS)):
        t = n0 + 40 + 5 * i
        tracks.append(track(f"stars/star{i}", "opacity", key(0, 0), key(t, 0), key(t + 10, 255),
                            key(d0 + 4 * i, 255), key(d0 + 4 * i + 14, 0)))
    return scene(root, fps=FPS, length=d1 + 1, animations=[anim("dayToNight", n0, n1), anim("NIghtToDay", d0, d1)],
                 tracks=tracks)


def scenes():
    return {
        "planting/planting.csb": main_scene(),
        "planting/trowelAnim.csb": scene(tools_root(), fps=FPS, **tools_timeline()),
        "planting/plantGrowing/plantGrowing.csb": scene(plants_root(), fps=FPS, **plants_timeline()),
        "planting/planting/popUpAnim.csb": scene(popup(), fps=FPS, **popup_timeline()),
        "planting/2/afterOneDay.csb": scene(day_card("afterOnDay", "planting/dayCard1.png", False), fps=FPS,
                                            **day_card_timeline("afterOneDayAnim")),
        "planting/NewFolder/after2Days.csb": scene(day_card("after2Days", "planting/dayCard2.png", True), fps=FPS,
                                                   **day_card_timeline("after2Days")),
        "book-3/scene3.csb": scene(card(), fps=FPS, **card_timeline()),
    }

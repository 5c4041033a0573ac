"""Placeholder pictures drawn with Pillow.

A picture source is a small table (see assets/README.md):
  size        [w, h] in pixels (required)
  shape       rect | roundrect | circle | ellipse | star | diamond | triangle |
              gradient | character | dot | wrap | bow | tag | none
                                                           (default roundrect)
  colour      fill colour "#rrggbb" or "#rrggbbaa"         (default "#888888")
  colour2     second colour: bottom of a gradient, rim of a dot
  outline     outline colour (default: the fill darkened), outlineWidth in pixels
  icon        a symbol drawn over the shape (see ICONS)
  iconColour  colour of the symbol (default white)
  label       text written on the picture; labelColour, labelSize (pixels),
              labelAt "bottom" | "centre" | "top" (default "bottom" with an icon)
  character   skin, hair, eyes, mouth ("smile" | "open" | "closed"), colour = clothes

Shapes are drawn larger and scaled down, so edges are smooth; nothing in
the output depends on the time or the machine beyond the Pillow and font versions.
"""

import math
import os
import re
import struct
import zlib

from PIL import Image, ImageChops, ImageDraw, ImageFont

SUPER = 4
FONT_FILES = (
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/dejavu/DejaVuSans-Bold.ttf",
)

SHAPES = ("rect", "roundrect", "circle", "ellipse", "star", "diamond", "triangle",
          "gradient", "character", "dot", "wrap", "bow", "tag", "none")
KEYS = {"size", "shape", "colour", "colour2", "outline", "outlineWidth", "icon",
        "iconColour", "label", "labelColour", "labelSize", "labelAt", "skin", "hair",
        "eyes", "mouth", "outlineAtEdge", "note"}


def _font_file():
    for f in FONT_FILES:
        if os.path.isfile(f):
            return f
    raise RuntimeError("no DejaVu Sans Bold font found (Debian package fonts-dejavu-core)")


_fonts = {}


def font(px):
    px = max(4, int(px))
    if px not in _fonts:
        _fonts[px] = ImageFont.truetype(_font_file(), px)
    return _fonts[px]


def colour(text, where="colour"):
    if not isinstance(text, str) or not text.startswith("#") or len(text) not in (7, 9):
        raise ValueError(f"{where}: expected '#rrggbb' or '#rrggbbaa', got {text!r}")
    try:
        v = [int(text[i:i + 2], 16) for i in range(1, len(text), 2)]
    except ValueError:
        raise ValueError(f"{where}: bad hex colour {text!r}") from None
    return tuple(v) if len(v) == 4 else (v[0], v[1], v[2], 255)


def darker(c, f=0.55):
    return (int(c[0] * f), int(c[1] * f), int(c[2] * f), c[3])


def lighter(c, f=0.45):
    return tuple(int(v + (255 - v) * f) for v in c[:3]) + (c[3],)


def validate(name, spec):
    if not isinstance(spec, dict):
        raise ValueError(f"{name}: a picture source must be an object")
    unknown = set(spec) - KEYS
    if unknown:
        raise ValueError(f"{name}: unknown keys {sorted(unknown)}")
    size = spec.get("size")
    if (not isinstance(size, list) or len(size) != 2
            or not all(isinstance(v, int) and 1 <= v <= 4096 for v in size)):
        raise ValueError(f"{name}: size must be [w, h], whole pixels 1..4096")
    if spec.get("shape", "roundrect") not in SHAPES:
        raise ValueError(f"{name}: unknown shape {spec.get('shape')!r}")
    if "icon" in spec and spec["icon"] not in ICONS:
        raise ValueError(f"{name}: unknown icon {spec['icon']!r}; have {sorted(ICONS)}")
    for k in ("colour", "colour2", "outline", "iconColour", "labelColour", "skin", "hair",
              "eyes"):
        if k in spec:
            colour(spec[k], f"{name}: {k}")
    if spec.get("labelAt", "bottom") not in ("bottom", "centre", "top"):
        raise ValueError(f"{name}: labelAt must be bottom, centre or top")
    if spec.get("mouth", "smile") not in ("smile", "open", "closed"):
        raise ValueError(f"{name}: mouth must be smile, open or closed")
    if not name.endswith(".png"):
        raise ValueError(f"{name}: pictures are written as PNG; the name must end in .png")


# --- shapes ------------------------------------------------------------------------------

def star_points(cx, cy, r_out, r_in, n=5, turn=-90.0):
    pts = []
    for i in range(2 * n):
        r = r_out if i % 2 == 0 else r_in
        a = math.radians(turn + i * 180.0 / n)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def draw_shape(d, img, shape, box, fill, fill2, line, lw):
    x0, y0, x1, y1 = box
    w, h = x1 - x0, y1 - y0
    if shape == "rect":
        d.rectangle(box, fill=fill, outline=line, width=lw)
    elif shape == "roundrect":
        d.rounded_rectangle(box, radius=min(w, h) * 0.22, fill=fill, outline=line, width=lw)
    elif shape in ("circle", "ellipse"):
        if shape == "circle":
            r = min(w, h) / 2
            cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
            box = (cx - r, cy - r, cx + r, cy + r)
        d.ellipse(box, fill=fill, outline=line, width=lw)
    elif shape == "star":
        r = min(w, h) / 2
        pts = star_points((x0 + x1) / 2, (y0 + y1) / 2 + r * 0.08, r, r * 0.45)
        d.polygon(pts, fill=fill)
        if lw:
            d.line(pts + pts[:1], fill=line, width=lw, joint="curve")
    elif shape == "diamond":
        pts = [((x0 + x1) / 2, y0), (x1, (y0 + y1) / 2), ((x0 + x1) / 2, y1), (x0, (y0 + y1) / 2)]
        d.polygon(pts, fill=fill, outline=line, width=lw)
    elif shape == "triangle":
        pts = [((x0 + x1) / 2, y0), (x1, y1), (x0, y1)]
        d.polygon(pts, fill=fill, outline=line, width=lw)
    elif shape == "wrap":
        # Bouquet paper: a cone, wide and zigzagged at the top, with the fold down its middle.
        top = y0 + h * 0.1
        pts = [(x0, top)]
        teeth = 6
        for i in range(1, 2 * teeth):
            pts.append((x0 + w * i / (2 * teeth), y0 if i % 2 else top))
        pts += [(x1, top), (x0 + w * 0.6, y1), (x0 + w * 0.4, y1)]
        d.polygon(pts, fill=fill, outline=line, width=lw)
        fold = fill2 or darker(fill, 0.8)
        d.polygon([(x0 + w * 0.5, top), (x0 + w * 0.74, top), (x0 + w * 0.55, y1 - lw)], fill=fold)
    elif shape == "bow":
        # A ribbon bow: two loops, the knot, two tails.
        cx, cy = (x0 + x1) / 2, y0 + h * 0.42
        tails = [(cx - w * 0.05, cy), (cx - w * 0.28, y1), (cx - w * 0.14, y1 - h * 0.08),
                 (cx, cy), (cx + w * 0.14, y1 - h * 0.08), (cx + w * 0.28, y1), (cx + w * 0.05, cy)]
        d.polygon(tails, fill=darker(fill, 0.8), outline=line, width=lw)
        d.polygon([(cx, cy), (x0, y0), (x0 + w * 0.06, y0 + h * 0.78)], fill=fill, outline=line, width=lw)
        d.polygon([(cx, cy), (x1, y0), (x1 - w * 0.06, y0 + h * 0.78)], fill=fill, outline=line, width=lw)
        r = min(w, h) * 0.14
        d.ellipse((cx - r, cy - r, cx + r, cy + r), fill=fill2 or darker(fill, 0.8), outline=line, width=lw)
    elif shape == "tag":
        # A gift tag: pointed at the left, with its string hole.
        cy = (y0 + y1) / 2
        pts = [(x0 + w * 0.2, y0), (x1, y0), (x1, y1), (x0 + w * 0.2, y1), (x0, cy)]
        d.polygon(pts, fill=fill, outline=line, width=lw)
        r = h * 0.1
        hx = x0 + w * 0.13
        d.ellipse((hx - r, cy - r, hx + r, cy + r), fill=(255, 255, 255, 255), outline=line, width=max(1, lw // 2))
    elif shape == "gradient":
        top, bottom = fill, fill2 or darker(fill, 0.7)
        for y in range(int(y0), int(y1) + 1):  # y1 is the last row, inclusive
            t = (y - y0) / max(1, h)
            c = tuple(int(round(top[i] + (bottom[i] - top[i]) * t)) for i in range(4))
            d.line([(x0, y), (x1, y)], fill=c)
    elif shape == "dot":
        # A soft round spot for particles: opaque centre fading to transparent.
        rim = fill2 or fill
        r = min(w, h) / 2
        cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
        steps = 24
        for i in range(steps, 0, -1):
            t = i / steps
            a = int(round(fill[3] * (1 - t * t)))
            c = tuple(int(round(fill[k] + (rim[k] - fill[k]) * t)) for k in range(3)) + (a,)
            rr = r * t
            d.ellipse((cx - rr, cy - rr, cx + rr, cy + rr), fill=c)


# --- icons ---------------------------------------------------------------------------------
# Each icon draws into the square (x0, y0, x1, y1) with colour c and outline o.

def icon_house(d, b, c, o, lw):
    x0, y0, x1, y1 = b
    w, h = x1 - x0, y1 - y0
    roof = [(x0 + w * 0.5, y0 + h * 0.05), (x1, y0 + h * 0.48), (x0, y0 + h * 0.48)]
    body = (x0 + w * 0.16, y0 + h * 0.45, x1 - w * 0.16, y1)
    d.rectangle(body, fill=c, outline=o, width=lw)
    d.polygon(roof, fill=c, outline=o, width=lw)
    d.rectangle((x0 + w * 0.42, y0 + h * 0.66, x0 + w * 0.58, y1), fill=o)


def icon_next(d, b, c, o, lw):
    x0, y0, x1, y1 = b
    w, h = x1 - x0, y1 - y0
    pts = [(x0 + w * 0.05, y0 + h * 0.34), (x0 + w * 0.52, y0 + h * 0.34),
           (x0 + w * 0.52, y0 + h * 0.08), (x1 - w * 0.02, y0 + h * 0.5),
           (x0 + w * 0.52, y1 - h * 0.08), (x0 + w * 0.52, y1 - h * 0.34),
           (x0 + w * 0.05, y1 - h * 0.34)]
    d.polygon(pts, fill=c, outline=o, width=lw)


def icon_back(d, b, c, o, lw):
    x0, y0, x1, y1 = b
    w = x1 - x0
    # the next arrow turned round
    pts = []
    icon_next(_Mirror(pts, x0, x1), b, c, o, lw)
    d.polygon(pts, fill=c, outline=o, width=lw)


class _Mirror:
    """Collects a polygon drawn by an icon, mirrored left to right inside [x0, x1]."""

    def __init__(self, out, x0, x1):
        self.out, self.x0, self.x1 = out, x0, x1

    def polygon(self, pts, **_):
        self.out.extend((self.x0 + self.x1 - x, y) for x, y in pts)


def icon_heart(d, b, c, o, lw):
    x0, y0, x1, y1 = b
    w, h = x1 - x0, y1 - y0
    pts = []
    for i in range(64):
        t = 2 * math.pi * i / 64
        x = 16 * math.sin(t) ** 3
        y = 13 * math.cos(t) - 5 * math.cos(2 * t) - 2 * math.cos(3 * t) - math.cos(4 * t)
        pts.append((x0 + w * (0.5 + x / 36), y0 + h * (0.45 - y / 36)))
    d.polygon(pts, fill=c, outline=o, width=lw)


def icon_arrow_down(d, b, c, o, lw):
    x0, y0, x1, y1 = b
    w, h = x1 - x0, y1 - y0
    pts = [(x0 + w * 0.27, y0), (x1 - w * 0.27, y0), (x1 - w * 0.27, y0 + h * 0.52),
           (x1, y0 + h * 0.52), (x0 + w * 0.5, y1), (x0, y0 + h * 0.52),
           (x0 + w * 0.27, y0 + h * 0.52)]
    d.polygon(pts, fill=c, outline=o, width=lw)


def icon_camera(d, b, c, o, lw):
    x0, y0, x1, y1 = b
    w, h = x1 - x0, y1 - y0
    d.rounded_rectangle((x0 + w * 0.3, y0 + h * 0.12, x0 + w * 0.62, y0 + h * 0.34),
                        radius=w * 0.05, fill=c, outline=o, width=lw)
    d.rounded_rectangle((x0, y0 + h * 0.26, x1, y1 - h * 0.08), radius=w * 0.12,
                        fill=c, outline=o, width=lw)
    cx, cy, r = x0 + w * 0.5, y0 + h * 0.58, w * 0.22
    d.ellipse((cx - r, cy - r, cx + r, cy + r), fill=o)
    r2 = r * 0.6
    d.ellipse((cx - r2, cy - r2, cx + r2, cy + r2), fill=(150, 200, 255, 255))
    d.ellipse((x1 - w * 0.2, y0 + h * 0.34, x1 - w * 0.1, y0 + h * 0.44), fill=(255, 220, 60, 255))


def _speaker(d, b, c, o, lw):
    x0, y0, x1, y1 = b
    w, h = x1 - x0, y1 - y0
    pts = [(x0 + w * 0.04, y0 + h * 0.36), (x0 + w * 0.24, y0 + h * 0.36),
           (x0 + w * 0.5, y0 + h * 0.1), (x0 + w * 0.5, y1 - h * 0.1),
           (x0 + w * 0.24, y1 - h * 0.36), (x0 + w * 0.04, y1 - h * 0.36)]
    d.polygon(pts, fill=c, outline=o, width=lw)


def icon_speaker(d, b, c, o, lw):
    _speaker(d, b, c, o, lw)
    x0, y0, x1, y1 = b
    w, h = x1 - x0, y1 - y0
    cx, cy = x0 + w * 0.46, y0 + h * 0.5
    for r in (0.2, 0.34, 0.48):
        rr = w * r
        d.arc((cx - rr, cy - rr, cx + rr, cy + rr), -45, 45, fill=c, width=max(2, int(w * 0.07)))


def icon_speaker_off(d, b, c, o, lw):
    _speaker(d, b, c, o, lw)
    x0, y0, x1, y1 = b
    w, h = x1 - x0, y1 - y0
    red = (230, 40, 40, 255)
    t = max(3, int(w * 0.1))
    d.line([(x0 + w * 0.6, y0 + h * 0.32), (x1 - w * 0.04, y1 - h * 0.32)], fill=red, width=t)
    d.line([(x0 + w * 0.6, y1 - h * 0.32), (x1 - w * 0.04, y0 + h * 0.32)], fill=red, width=t)


def icon_star(d, b, c, o, lw):
    x0, y0, x1, y1 = b
    r = min(x1 - x0, y1 - y0) / 2
    pts = star_points((x0 + x1) / 2, (y0 + y1) / 2 + r * 0.08, r, r * 0.45)
    d.polygon(pts, fill=c, outline=o, width=lw)


def icon_candle(d, b, c, o, lw):
    x0, y0, x1, y1 = b
    w, h = x1 - x0, y1 - y0
    d.rounded_rectangle((x0 + w * 0.34, y0 + h * 0.42, x1 - w * 0.34, y1), radius=w * 0.04,
                        fill=c, outline=o, width=lw)
    d.line([(x0 + w * 0.5, y0 + h * 0.42), (x0 + w * 0.5, y0 + h * 0.33)], fill=o,
           width=max(2, lw))
    flame = [(x0 + w * 0.5, y0), (x0 + w * 0.62, y0 + h * 0.2), (x0 + w * 0.5, y0 + h * 0.34),
             (x0 + w * 0.38, y0 + h * 0.2)]
    d.polygon(flame, fill=(255, 170, 30, 255), outline=(230, 90, 20, 255), width=max(1, lw // 2))


def icon_replay(d, b, c, o, lw):
    x0, y0, x1, y1 = b
    w, h = x1 - x0, y1 - y0
    t = max(3, int(w * 0.14))
    d.arc((x0 + w * 0.1, y0 + h * 0.1, x1 - w * 0.1, y1 - h * 0.1), 40, 330, fill=c, width=t)
    tip = (x0 + w * 0.86, y0 + h * 0.2)
    d.polygon([tip, (tip[0], tip[1] + h * 0.34), (tip[0] - w * 0.32, tip[1] + h * 0.2)], fill=c)


def icon_save(d, b, c, o, lw):
    x0, y0, x1, y1 = b
    w, h = x1 - x0, y1 - y0
    d.rectangle((x0 + w * 0.4, y0, x1 - w * 0.4, y0 + h * 0.5), fill=c)
    d.polygon([(x0 + w * 0.2, y0 + h * 0.45), (x1 - w * 0.2, y0 + h * 0.45),
               (x0 + w * 0.5, y0 + h * 0.78)], fill=c)
    d.rectangle((x0 + w * 0.1, y1 - h * 0.12, x1 - w * 0.1, y1), fill=c)


ICONS = {
    "house": icon_house,
    "next": icon_next,
    "back": icon_back,
    "heart": icon_heart,
    "arrowDown": icon_arrow_down,
    "camera": icon_camera,
    "speaker": icon_speaker,
    "speakerOff": icon_speaker_off,
    "star": icon_star,
    "candle": icon_candle,
    "replay": icon_replay,
    "save": icon_save,
}


# --- characters ----------------------------------------------------------------------------

def draw_character(d, box, spec):
    """A child's drawing of a person: body, arms, legs, a round head with hair, eyes and a
    mouth, so that every character reads as a character at a glance."""
    x0, y0, x1, y1 = box
    w, h = x1 - x0, y1 - y0
    clothes = colour(spec.get("colour", "#e0569b"))
    skin = colour(spec.get("skin", "#f5c9a0"))
    hair = colour(spec.get("hair", "#6b3e26"))
    eyes = colour(spec.get("eyes", "#2a2a2a"))
    line = darker(skin, 0.5)
    lw = max(2, int(w * 0.015))
    cx = x0 + w / 2
    head_r = min(w * 0.3, h * 0.2)
    head_cy = y0 + head_r * 1.15
    body_top = head_cy + head_r * 0.9
    body_bottom = y0 + h * 0.78
    # legs
    leg_w = w * 0.07
    for dx in (-0.12, 0.12):
        lx = cx + w * dx
        d.rectangle((lx - leg_w / 2, body_bottom - h * 0.02, lx + leg_w / 2, y1 - h * 0.05),
                    fill=skin, outline=line, width=lw)
        d.ellipse((lx - leg_w * 1.1, y1 - h * 0.07, lx + leg_w * 1.1, y1), fill=darker(clothes))
    # arms
    arm = max(3, int(w * 0.06))
    d.line([(cx - w * 0.16, body_top + h * 0.05), (cx - w * 0.38, body_top + h * 0.22)],
           fill=skin, width=arm)
    d.line([(cx + w * 0.16, body_top + h * 0.05), (cx + w * 0.38, body_top + h * 0.22)],
           fill=skin, width=arm)
    # body: a dress widening to the hem
    d.polygon([(cx - w * 0.14, body_top), (cx + w * 0.14, body_top),
               (cx + w * 0.3, body_bottom), (cx - w * 0.3, body_bottom)],
              fill=clothes, outline=darker(clothes), width=lw)
    # hair behind the head
    d.ellipse((cx - head_r * 1.15, head_cy - head_r * 1.12, cx + head_r * 1.15,
               head_cy + head_r * 1.05), fill=hair)
    # head
    d.ellipse((cx - head_r, head_cy - head_r, cx + head_r, head_cy + head_r), fill=skin,
              outline=line, width=lw)
    # fringe
    d.chord((cx - head_r, head_cy - head_r * 1.05, cx + head_r, head_cy + head_r * 0.2), 180,
            360, fill=hair)
    # eyes
    ex, ey, er = head_r * 0.38, head_cy + head_r * 0.05, head_r * 0.2
    for sx in (-1, 1):
        exc = cx + sx * ex
        d.ellipse((exc - er, ey - er * 1.2, exc + er, ey + er * 1.2), fill=(255, 255, 255, 255),
                  outline=line, width=max(1, lw // 2))
        pr = er * 0.6
        d.ellipse((exc - pr, ey - pr, exc + pr, ey + pr), fill=eyes)
    # cheeks
    for sx in (-1, 1):
        ccx = cx + sx * head_r * 0.55
        d.ellipse((ccx - head_r * 0.14, ey + head_r * 0.3, ccx + head_r * 0.14,
                   ey + head_r * 0.48), fill=(245, 140, 150, 255))
    # mouth
    my = head_cy + head_r * 0.5
    mouth = spec.get("mouth", "smile")
    if mouth == "open":
        d.ellipse((cx - head_r * 0.18, my - head_r * 0.1, cx + head_r * 0.18, my + head_r * 0.22),
                  fill=(150, 30, 40, 255))
    elif mouth == "closed":
        d.line([(cx - head_r * 0.18, my + head_r * 0.05), (cx + head_r * 0.18, my + head_r * 0.05)],
               fill=(150, 30, 40, 255), width=max(2, lw))
    else:
        d.arc((cx - head_r * 0.3, my - head_r * 0.2, cx + head_r * 0.3, my + head_r * 0.2), 20,
              160, fill=(150, 30, 40, 255), width=max(2, lw))


# --- labels --------------------------------------------------------------------------------

def fit_label(d, text, box, size, stroke):
    """The font and top-left corner that fit `text` into `box` (largest size up to
    `size`), and the text's bounding box there."""
    x0, y0, x1, y1 = box
    max_w = (x1 - x0) * 0.94
    px = size
    while px > 4:
        f = font(px)
        l, t, r, b = d.textbbox((0, 0), text, font=f, stroke_width=stroke)
        if r - l <= max_w and b - t <= (y1 - y0):
            break
        px = int(px * 0.9)
    f = font(px)
    l, t, r, b = d.textbbox((0, 0), text, font=f, stroke_width=stroke)
    x = (x0 + x1) / 2 - (l + r) / 2
    y = (y0 + y1) / 2 - (t + b) / 2
    return f, x, y, (x + l, y + t, x + r, y + b)


def draw_label(d, text, box, colour_, size, stroke):
    f, x, y, _ = fit_label(d, text, box, size, stroke)
    # Light letters get a dark rim and dark ones a light rim: a dark rim round dark
    # letters runs them together into a smudge.
    luma = 0.299 * colour_[0] + 0.587 * colour_[1] + 0.114 * colour_[2]
    rim = (30, 30, 30, 255) if luma >= 110 else (255, 255, 255, 255)
    d.text((x, y), text, font=f, fill=colour_, stroke_width=stroke, stroke_fill=rim)


def label_layout(spec, ss):
    """Where render() writes the label of `spec` at supersampling `ss`: the box it fits
    the text into, the font size it starts from and the stroke width; None without one."""
    label = spec.get("label")
    if not label:
        return None
    w, h = spec["size"]
    W, H = w * ss, h * ss
    shape = spec.get("shape", "roundrect")
    icon = spec.get("icon")
    label_at = spec.get("labelAt", "bottom" if (icon or shape == "character") else "centre")
    stroke = max(1, int(min(w, h) * ss * 0.025))
    if label_at == "bottom":
        lb = (0, H * (0.68 if icon else 0.72), W, H * 0.97)
    elif label_at == "top":
        lb = (0, H * 0.03, W, H * 0.32)
    else:
        lb = (0, H * 0.12, W, H * 0.88)
    size = spec.get("labelSize", (lb[3] - lb[1]) / ss * 0.8) * ss
    return str(label), lb, size, stroke


def label_box(spec):
    """The box of the label's text in the baked picture, [x0, y0, x1, y1] in its pixels
    from the top left (what a reader sees of it), or None without a label."""
    ss = supersampling(spec)
    layout_ = label_layout(spec, ss)
    if layout_ is None:
        return None
    text, lb, size, stroke = layout_
    d = ImageDraw.Draw(Image.new("RGBA", (1, 1)))
    _, _, _, (x0, y0, x1, y1) = fit_label(d, text, lb, size, stroke)
    w, h = spec["size"]
    return [round(max(0.0, x0 / ss), 1), round(max(0.0, y0 / ss), 1),
            round(min(float(w), x1 / ss), 1), round(min(float(h), y1 / ss), 1)]


def supersampling(spec):
    """How much larger to draw before scaling down: smooth edges where there are edges,
    and no cost for flat fills (large backgrounds are the slowest pictures to bake)."""
    w, h = spec["size"]
    flat = spec.get("shape", "roundrect") in ("rect", "gradient") and not (
        spec.get("label") or spec.get("icon"))
    if flat:
        return 1
    return SUPER if max(w, h) <= 512 else 2


def render(spec):
    """Draws the picture described by `spec` and answers a Pillow RGBA image."""
    w, h = spec["size"]
    ss = supersampling(spec)
    W, H = w * ss, h * ss
    img = Image.new("RGBA", (W, H), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    shape = spec.get("shape", "roundrect")
    fill = colour(spec.get("colour", "#888888"))
    fill2 = colour(spec["colour2"]) if "colour2" in spec else None
    line = colour(spec["outline"]) if "outline" in spec else darker(fill)
    lw = int(spec.get("outlineWidth", max(1, min(w, h) // 24)) * ss)
    if shape in ("rect", "gradient") and "outlineWidth" not in spec:
        lw = 0
    # The outline is drawn inside the box; a picture that must reach its edges (a frame
    # around the whole screen) asks for no margin.
    inset = 0 if spec.get("outlineAtEdge") else lw / 2
    box = (inset, inset, W - 1 - inset, H - 1 - inset)
    if shape == "character":
        draw_character(d, (0, 0, W - 1, H - 1), spec)
    elif shape != "none":
        draw_shape(d, img, shape, box, fill, fill2, line, lw)

    label = spec.get("label")
    label_at = spec.get("labelAt", "bottom" if ("icon" in spec or shape == "character")
                        else "centre")
    icon = spec.get("icon")
    if icon:
        ic = colour(spec.get("iconColour", "#ffffff"))
        io = darker(fill, 0.45) if shape != "none" else darker(ic, 0.45)
        m = 0.16 if shape != "none" else 0.02
        if label and label_at == "bottom":
            ib = (W * m, H * m * 0.8, W * (1 - m), H * 0.7)
        elif label and label_at == "top":
            ib = (W * m, H * 0.3, W * (1 - m), H * (1 - m * 0.8))
        else:
            ib = (W * m, H * m, W * (1 - m), H * (1 - m))
        # keep the symbol square and centred in its box
        bw, bh = ib[2] - ib[0], ib[3] - ib[1]
        if icon != "arrowDown":
            s = min(bw, bh)
            cx, cy = (ib[0] + ib[2]) / 2, (ib[1] + ib[3]) / 2
            ib = (cx - s / 2, cy - s / 2, cx + s / 2, cy + s / 2)
        ICONS[icon](d, ib, ic, io, max(ss, lw // 2))
    if label:
        lc = colour(spec.get("labelColour", "#ffffff"))
        text, lb, size, stroke = label_layout(spec, ss)
        draw_label(d, text, lb, lc, size, stroke)
    return img if ss == 1 else img.resize((w, h), Image.LANCZOS)


def write_png(img, out_path):
    """8-bit RGBA, no metadata, every row unfiltered. The game decodes its pictures each
    time a screen starts, and undoing the adaptive row filters an encoder picks costs a
    third of that decode; unfiltered rows cost nothing and compress nearly as well for
    these flat drawings. The same pixels always give the same bytes."""
    img = img.convert("RGBA")
    w, h = img.size
    raw = img.tobytes()
    stride = w * 4
    rows = b"".join(b"\x00" + raw[y * stride:(y + 1) * stride] for y in range(h))

    def chunk(kind, body):
        crc = zlib.crc32(kind + body) & 0xFFFFFFFF
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", crc)

    data = (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows, 9))
            + chunk(b"IEND", b""))
    with open(out_path, "wb") as f:
        f.write(data)
    return data


RUNS_SUFFIX = ".rle"
RUN_MAX = 0x8000  # pixels one control covers at most


def run_form(img, png):
    """The picture's quick form (docs/run-picture.md): its premultiplied pixels as runs
    of one repeated pixel and stretches of literal ones, with the length and CRC-32 of the
    PNG they stand for. Pillow's premultiplication rounds as the engine's does."""
    w, h = img.size
    pm = img.convert("RGBA").convert("RGBa").tobytes()
    n = w * h
    # m[k] is 0 where pixel k equals pixel k - 1 (pixel 0 is compared with itself).
    this = Image.frombytes("RGBA", (n, 1), pm)
    prev = Image.frombytes("RGBA", (n, 1), pm[:4] + pm[:-4])
    r, g, b, a = ImageChops.difference(this, prev).split()
    m = ImageChops.lighter(ImageChops.lighter(r, g), ImageChops.lighter(b, a)).tobytes()
    body = bytearray()

    def literal(lo, hi):
        while lo < hi:
            k = min(hi - lo, RUN_MAX)
            body.extend(struct.pack("<H", k - 1))
            body.extend(pm[lo * 4:(lo + k) * 4])
            lo += k

    done = 0
    for found in re.finditer(rb"\x00{2,}", m):
        start, end = max(found.start() - 1, 0), found.end()
        if end - start < 3:  # shorter repeats cost more as runs of their own
            continue
        literal(done, start)
        while start < end:
            k = min(end - start, RUN_MAX)
            body.extend(struct.pack("<H", 0x8000 | (k - 1)))
            body.extend(pm[start * 4:start * 4 + 4])
            start += k
        done = end
    literal(done, n)
    head = b"PRLE" + bytes([1, 0, 0, 0]) + struct.pack(
        "<IIIII", w, h, len(png), zlib.crc32(png) & 0xFFFFFFFF, zlib.crc32(body) & 0xFFFFFFFF)
    return head + bytes(body)


# Inflating a PNG costs time for every pixel however small the file, so a large picture
# of a few long runs (a frame around the screen) has its run form even when that is a
# little larger than its PNG: up to this fraction of its pixels' bytes.
RUNS_PIXEL_SHARE = 64


def bake(spec, out_path):
    """Writes the PNG and, when the picture's pixels run well enough that its run form
    is no larger than the PNG (flat backgrounds, gradients, most shapes) or than a 64th
    of its pixels' bytes (a large picture of long runs), that form beside it: the game
    decodes it at the speed of a copy."""
    img = render(spec).convert("RGBA")
    png = write_png(img, out_path)
    runs = run_form(img, png)
    w, h = img.size
    if len(runs) <= max(len(png), w * h * 4 // RUNS_PIXEL_SHARE):
        with open(out_path + RUNS_SUFFIX, "wb") as f:
            f.write(runs)

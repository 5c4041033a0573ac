#!/usr/bin/python3
"""Looks at baked assets without the game: draws a scene file at chosen timeline frames,
or lays out pictures on a contact sheet.

    /usr/bin/python3 tools/baker/preview.py --pack build/pack scene splashLandWick.csb \
        --frames 0 30 60 119 -o /tmp/splash.png
    /usr/bin/python3 tools/baker/preview.py --pack build/pack sheet -o /tmp/pictures.png

A rough drawing for authors (sprites with position, anchor, scale, rotation, opacity and
visibility, timelines with their eases); the game's own renderer is the reference.
"""

import argparse
import json
import math
import os
import sys

from PIL import Image, ImageDraw

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import layout  # noqa: E402
import pictures  # noqa: E402


def ease(kind, t):
    if kind == "in":
        return t ** 3
    if kind == "out":
        return 1 - (1 - t) ** 3
    if kind == "inout":
        return 4 * t ** 3 if t < 0.5 else 1 - (-2 * t + 2) ** 3 / 2
    return t


def value_at(track, frame):
    keys = track["keys"]
    if frame <= keys[0]["frame"]:
        return keys[0]["value"]
    for k0, k1 in zip(keys, keys[1:]):
        if k0["frame"] <= frame < k1["frame"]:
            e = k0.get("ease", "linear")
            if e == "step" or track["property"] in ("visible", "picture"):
                return k0["value"]
            t = ease(e, (frame - k0["frame"]) / (k1["frame"] - k0["frame"]))
            a, b = k0["value"], k1["value"]
            if isinstance(a, list) or isinstance(b, list):
                a = a if isinstance(a, list) else [a, a]
                b = b if isinstance(b, list) else [b, b]
                return [x + (y - x) * t for x, y in zip(a, b)]
            return a + (b - a) * t
    return keys[-1]["value"]


class Painter:
    def __init__(self, pack, size):
        self.pack = pack
        self.canvas = Image.new("RGBA", size, (60, 60, 60, 255))
        self.cache = {}

    def picture(self, name):
        if name not in self.cache:
            rel = layout.resolve_on_disk(self.pack, name)
            self.cache[name] = Image.open(os.path.join(self.pack, rel)).convert("RGBA") \
                if rel else None
        return self.cache[name]

    def draw(self, n, parent, opacity, overrides, path):
        o = overrides.get(path, {})
        get = lambda k, d: o.get(k, n.get(k, d))  # noqa: E731
        if not get("visible", True):
            return
        pic_name = get("picture", None)
        pic = self.picture(pic_name) if pic_name else None
        typ = n.get("type", "Node")
        size = n.get("size") or ([pic.width, pic.height] if pic else [0, 0])
        anchor = n.get("anchor", [0.5, 0.5] if typ in ("Sprite", "Widget") else [0, 0])
        px, py = get("position", [0, 0])
        s = get("scale", 1)
        sx, sy = (s, s) if not isinstance(s, list) else s
        r = math.radians(-get("rotation", 0))  # clockwise on screen, y up
        c, si = math.cos(r), math.sin(r)
        ax, ay = anchor[0] * size[0], anchor[1] * size[1]
        # local -> parent: translate(p) . rotate . scale . translate(-anchor)
        a, b = c * sx, si * sx
        cc, d = -si * sy, c * sy
        tx = px - (a * ax + cc * ay)
        ty = py - (b * ax + d * ay)
        pa, pb, pc, pd, ptx, pty = parent
        m = (pa * a + pc * b, pb * a + pd * b, pa * cc + pc * d, pb * cc + pd * d,
             pa * tx + pc * ty + ptx, pb * tx + pd * ty + pty)
        op = opacity * get("opacity", 255) / 255.0
        kids = sorted(enumerate(n.get("children", [])), key=lambda x: (x[1].get("z", 0), x[0]))
        for _, k in kids:
            if k.get("z", 0) < 0:
                self.draw(k, m, op, overrides, f"{path}/{k.get('name', '')}".lstrip("/"))
        if pic is not None and typ != "Node":
            self.blit(pic, m, op, size)
        for _, k in kids:
            if k.get("z", 0) >= 0:
                self.draw(k, m, op, overrides, f"{path}/{k.get('name', '')}".lstrip("/"))

    def blit(self, pic, m, op, size):
        W, H = self.canvas.size
        a, b, c, d, tx, ty = m
        # picture pixel (u, v) from its top-left -> local (u, h - v) -> canvas (x, H - y)
        h = pic.height
        A, B, C, D = a, -c, -b, d
        TX, TY = tx + c * h, H - (ty + d * h)
        det = A * D - B * C
        if abs(det) < 1e-9:
            return
        ia, ib, ic, id_ = D / det, -B / det, -C / det, A / det
        itx, ity = -(ia * TX + ib * TY), -(ic * TX + id_ * TY)
        layer = pic.transform((W, H), Image.AFFINE, (ia, ib, itx, ic, id_, ity),
                              resample=Image.BILINEAR)
        if op < 1:
            alpha = layer.getchannel("A").point(lambda v: int(v * op))
            layer.putalpha(alpha)
        self.canvas.alpha_composite(layer)


def render_scene(pack, name, frame, size=(960, 640)):
    rel = layout.resolve_on_disk(pack, name + ".json")
    if not rel:
        raise SystemExit(f"no scene file for {name}")
    with open(os.path.join(pack, rel), encoding="utf-8") as f:
        sc = json.load(f)
    overrides = {}
    for t in sc.get("timeline", {}).get("tracks", []):
        overrides.setdefault(t["node"], {})[t["property"]] = value_at(t, frame)
    p = Painter(pack, size)
    p.draw(sc["root"], (1, 0, 0, 1, 0, 0), 1.0, overrides, "")
    ImageDraw.Draw(p.canvas).text((6, 4), f"{name} frame {frame}", fill=(255, 255, 255, 255),
                                  font=pictures.font(14))
    return p.canvas


def contact_sheet(pack, cell=128, cols=8):
    names = []
    for dirpath, _, files in os.walk(pack):
        for fn in files:
            if fn.endswith(".png"):
                names.append(os.path.relpath(os.path.join(dirpath, fn), pack))
    names.sort()
    rows = max(1, (len(names) + cols - 1) // cols)
    sheet = Image.new("RGBA", (cols * cell, rows * (cell + 16)), (90, 120, 90, 255))
    d = ImageDraw.Draw(sheet)
    for i, rel in enumerate(names):
        img = Image.open(os.path.join(pack, rel)).convert("RGBA")
        img.thumbnail((cell - 8, cell - 8))
        x, y = (i % cols) * cell, (i // cols) * (cell + 16)
        sheet.alpha_composite(img, (x + (cell - img.width) // 2, y + (cell - img.height) // 2))
        d.text((x + 2, y + cell), rel[-22:], fill=(255, 255, 255, 255), font=pictures.font(10))
    return sheet


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--pack", required=True)
    sub = ap.add_subparsers(dest="what", required=True)
    s = sub.add_parser("scene")
    s.add_argument("name")
    s.add_argument("--frames", type=int, nargs="+", default=[0])
    s.add_argument("-o", required=True)
    c = sub.add_parser("sheet")
    c.add_argument("-o", required=True)
    a = ap.parse_args()
    if a.what == "scene":
        shots = [render_scene(a.pack, a.name, f) for f in a.frames]
        w, h = shots[0].size
        cols = min(2, len(shots))
        rows = (len(shots) + cols - 1) // cols
        out = Image.new("RGBA", (w * cols, h * rows))
        for i, im in enumerate(shots):
            out.paste(im, ((i % cols) * w, (i // cols) * h))
        out.save(a.o)
    else:
        contact_sheet(a.pack).save(a.o)
    print(a.o)


if __name__ == "__main__":
    main()

"""Scene files: read from JSON sources or Python descriptions, checked against the format
of docs/scene-format.md, and written as "<logical name>.json".

Checking here (rather than only in the game's loader) means a broken node path, an
animation outside the timeline or a picture that nothing bakes stops the build with a
message that names the scene.
"""

import json
import numbers
import os
import runpy
import sys

import jsonout

FORMAT = "scene-file/1"
NODE_TYPES = ("Node", "Sprite", "Widget", "Particle")
NODE_KEYS = {"type", "name", "position", "anchor", "size", "scale", "rotation", "opacity",
             "visible", "picture", "particle", "z", "children", "widget", "note"}
PROPERTIES = ("position", "scale", "rotation", "opacity", "visible", "picture")
EASES = ("linear", "in", "out", "inout", "step")
MAX_DEPTH = 64


def _num(v):
    return isinstance(v, numbers.Real) and not isinstance(v, bool)


def _pair(v):
    return isinstance(v, list) and len(v) == 2 and all(_num(x) for x in v)


def load_sources(scene_dir):
    """All scene sources under `scene_dir`: {logical name: (scene dict, source file)}."""
    out = {}
    if not os.path.isdir(scene_dir):
        return out
    here = os.path.dirname(os.path.abspath(__file__))
    if here not in sys.path:
        sys.path.insert(0, here)
    for dirpath, dirnames, filenames in os.walk(scene_dir):
        dirnames.sort()
        for fn in sorted(filenames):
            path = os.path.join(dirpath, fn)
            rel = os.path.relpath(path, scene_dir).replace(os.sep, "/")
            if fn.endswith(".json"):
                with open(path, encoding="utf-8") as f:
                    try:
                        found = {rel[:-len(".json")]: json.load(f)}
                    except json.JSONDecodeError as e:
                        raise ValueError(f"{rel}: {e}") from None
            elif fn.endswith(".py"):
                mod = runpy.run_path(path)
                table = mod["scenes"]() if "scenes" in mod else mod.get("SCENES")
                if not isinstance(table, dict):
                    raise ValueError(f"{rel}: a description defines SCENES or scenes()")
                found = table
            else:
                continue
            for name, sc in found.items():
                if name in out:
                    raise ValueError(f"scene {name} is described twice ({out[name][1]}, {rel})")
                out[name] = (sc, rel)
    return out


def validate(name, sc):
    """Checks one scene; answers the pictures it names."""
    if not isinstance(sc, dict) or sc.get("format") != FORMAT:
        raise ValueError(f"{name}: not a scene file (format must be {FORMAT!r})")
    unknown = set(sc) - {"format", "root", "timeline", "note"}
    if unknown:
        raise ValueError(f"{name}: unknown keys {sorted(unknown)}")
    pictures = []
    _check_node(name, sc.get("root"), "root", pictures, 0)
    tl = sc.get("timeline")
    if tl is not None:
        _check_timeline(name, sc["root"], tl, pictures)
    return pictures


def _check_node(scene, n, where, pictures, depth):
    if depth > MAX_DEPTH:
        raise ValueError(f"{scene}: node tree deeper than {MAX_DEPTH} at {where}")
    if not isinstance(n, dict):
        raise ValueError(f"{scene}: {where} is not a node object")
    bad = set(n) - NODE_KEYS
    if bad:
        raise ValueError(f"{scene}: {where}: unknown keys {sorted(bad)}")
    t = n.get("type", "Node")
    if t not in NODE_TYPES:
        raise ValueError(f"{scene}: {where}: unknown type {t!r}")
    if not isinstance(n.get("name", ""), str):
        raise ValueError(f"{scene}: {where}: name must be a string")
    for k in ("position", "anchor", "size"):
        if k in n and not _pair(n[k]):
            raise ValueError(f"{scene}: {where}: {k} must be [x, y]")
    if "size" in n and any(v < 0 for v in n["size"]):
        raise ValueError(f"{scene}: {where}: negative size")
    if "scale" in n and not (_num(n["scale"]) or _pair(n["scale"])):
        raise ValueError(f"{scene}: {where}: scale must be a number or [sx, sy]")
    if "rotation" in n and not _num(n["rotation"]):
        raise ValueError(f"{scene}: {where}: rotation must be a number")
    if "opacity" in n and not (_num(n["opacity"]) and 0 <= n["opacity"] <= 255):
        raise ValueError(f"{scene}: {where}: opacity must be 0..255")
    if "visible" in n and not isinstance(n["visible"], bool):
        raise ValueError(f"{scene}: {where}: visible must be true or false")
    if "z" in n and not (isinstance(n["z"], int) and not isinstance(n["z"], bool)):
        raise ValueError(f"{scene}: {where}: z must be an integer")
    if "picture" in n:
        if not isinstance(n["picture"], str) or not n["picture"]:
            raise ValueError(f"{scene}: {where}: picture must be a file name")
        pictures.append(n["picture"])
    if t == "Particle" and not (isinstance(n.get("particle"), str) and n["particle"].endswith(".plist")):
        raise ValueError(f"{scene}: {where}: a Particle node names its .plist in \"particle\"")
    if "widget" in n and not (isinstance(n["widget"], dict)
                              and isinstance(n["widget"].get("touchEnabled", True), bool)):
        raise ValueError(f"{scene}: {where}: widget must be {{\"touchEnabled\": bool}}")
    kids = n.get("children", [])
    if not isinstance(kids, list):
        raise ValueError(f"{scene}: {where}: children must be a list")
    for i, c in enumerate(kids):
        cname = c.get("name", "") if isinstance(c, dict) else ""
        _check_node(scene, c, f"{where}/{cname or '#' + str(i)}", pictures, depth + 1)


def find_path(root, path):
    """The node at `path` ("a/b", "" = root): each name the first direct child so named."""
    n = root
    if path == "":
        return n
    for part in path.split("/"):
        n = next((c for c in n.get("children", []) if c.get("name", "") == part), None)
        if n is None:
            return None
    return n


def _check_value(prop, v):
    if prop == "position":
        return _pair(v)
    if prop == "scale":
        return _num(v) or _pair(v)
    if prop == "rotation":
        return _num(v)
    if prop == "opacity":
        return _num(v) and 0 <= v <= 255
    if prop == "visible":
        return isinstance(v, bool)
    if prop == "picture":
        return isinstance(v, str) and v != ""
    return False


def _check_timeline(scene, root, tl, pictures):
    if not isinstance(tl, dict):
        raise ValueError(f"{scene}: timeline must be an object")
    fps, length = tl.get("fps"), tl.get("length")
    if not _num(fps) or not 0 < fps <= 240:
        raise ValueError(f"{scene}: timeline fps must be 1..240")
    if not isinstance(length, int) or isinstance(length, bool) or not 1 <= length <= 1000000:
        raise ValueError(f"{scene}: timeline length must be a whole number of frames")
    unknown = set(tl) - {"fps", "length", "animations", "tracks", "events", "note"}
    if unknown:
        raise ValueError(f"{scene}: timeline: unknown keys {sorted(unknown)}")
    for e in tl.get("events", []):
        if not (isinstance(e, dict) and isinstance(e.get("name"), str)
                and isinstance(e.get("frame"), int) and 0 <= e["frame"] < length):
            raise ValueError(f"{scene}: an event needs a name and a frame inside the timeline")
    names = set()
    for a in tl.get("animations", []):
        if not isinstance(a, dict) or not isinstance(a.get("name"), str):
            raise ValueError(f"{scene}: an animation needs a name")
        s, e = a.get("start"), a.get("end")
        if not (isinstance(s, int) and isinstance(e, int) and 0 <= s <= e < length):
            raise ValueError(f"{scene}: animation {a['name']!r}: need 0 <= start <= end < "
                             f"length ({length})")
        if a["name"] in names:
            raise ValueError(f"{scene}: animation {a['name']!r} defined twice")
        names.add(a["name"])
    for t in tl.get("tracks", []):
        if not isinstance(t, dict):
            raise ValueError(f"{scene}: a track must be an object")
        path, prop = t.get("node"), t.get("property")
        if not isinstance(path, str) or find_path(root, path) is None:
            raise ValueError(f"{scene}: track node path {path!r} names no node")
        if prop not in PROPERTIES:
            raise ValueError(f"{scene}: track {path!r}: unknown property {prop!r}")
        keys = t.get("keys")
        if not isinstance(keys, list) or not keys:
            raise ValueError(f"{scene}: track {path!r} {prop}: needs keys")
        last = -1
        for k in keys:
            f = k.get("frame") if isinstance(k, dict) else None
            if not isinstance(f, int) or not last < f < length:
                raise ValueError(f"{scene}: track {path!r} {prop}: key frames must rise "
                                 f"inside 0..{length - 1}")
            last = f
            if not _check_value(prop, k.get("value")):
                raise ValueError(f"{scene}: track {path!r} {prop}: bad value {k.get('value')!r}")
            if k.get("ease", "linear") not in EASES:
                raise ValueError(f"{scene}: track {path!r}: unknown ease {k.get('ease')!r}")
            if prop == "picture":
                pictures.append(k["value"])


def strip_notes(v):
    """Author notes stay in the sources; the game's files carry only the format's keys."""
    if isinstance(v, dict):
        return {k: strip_notes(x) for k, x in v.items() if k != "note"}
    if isinstance(v, list):
        return [strip_notes(x) for x in v]
    return v


def bake(sc, out_path):
    jsonout.write(out_path, strip_notes(sc))

"""Particle descriptions: checked and written as JSON under the ".plist" names the game
asks for, in the engine's particle format (docs/particle-format.md; the reader is
eng::ParticleSystem::parse).
"""

import numbers

import jsonout

FORMAT = "particle-file/1"

# field -> (kind, low, high); the ranges are the ones the engine's reader accepts, so a
# file that bakes also loads. Absent fields take the engine's defaults.
FIELDS = {
    "texture": ("picture", None, None),             # absent = soft round dots
    "maxParticles": ("int", 0, 5000),                # alive at once
    "emissionRate": ("number", -1.0, 100000.0),      # per second; -1 = maxParticles / life
    "duration": ("number", -1.0, 3600.0),            # seconds of emission; -1 = endless
    "life": ("number", 0.001, 60.0),                 # seconds
    "lifeVariance": ("number", 0.0, 60.0),
    "speed": ("number", -10000.0, 10000.0),          # points per second
    "speedVariance": ("number", 0.0, 10000.0),
    "angle": ("number", -3600.0, 3600.0),            # degrees, 0 = right, 90 = up
    "angleVariance": ("number", 0.0, 3600.0),        # plus or minus
    "gravity": ("vec2", -100000.0, 100000.0),        # points per second squared
    "positionVariance": ("vec2", 0.0, 10000.0),      # plus or minus around the emitter
    "startSize": ("number", 0.0, 2048.0),            # diameter in points
    "startSizeVariance": ("number", 0.0, 2048.0),
    "endSize": ("number", -1.0, 2048.0),             # -1 = keeps the start size
    "endSizeVariance": ("number", 0.0, 2048.0),
    "startColor": ("rgba", 0, 255),
    "endColor": ("rgba", 0, 255),
}


def _num(v):
    return isinstance(v, numbers.Real) and not isinstance(v, bool)


def validate(name, spec):
    if not isinstance(spec, dict):
        raise ValueError(f"{name}: a particle source must be an object")
    unknown = set(spec) - set(FIELDS) - {"note"}
    if unknown:
        raise ValueError(f"{name}: unknown keys {sorted(unknown)}")
    for key, (kind, lo, hi) in FIELDS.items():
        if key not in spec:
            continue
        v = spec[key]
        ok = True
        if kind == "number":
            ok = _num(v) and lo <= v <= hi
        elif kind == "int":
            ok = isinstance(v, int) and not isinstance(v, bool) and lo <= v <= hi
        elif kind == "vec2":
            ok = isinstance(v, list) and len(v) == 2 and all(_num(x) and lo <= x <= hi for x in v)
        elif kind == "rgba":
            ok = isinstance(v, list) and len(v) == 4 and all(_num(x) and lo <= x <= hi for x in v)
        elif kind == "picture":
            ok = isinstance(v, str) and v.endswith(".png")
        if not ok:
            raise ValueError(f"{name}: bad {key} {v!r}")
    for key in ("emissionRate", "duration"):
        if key in spec and spec[key] < 0 and spec[key] != -1:
            raise ValueError(f"{name}: {key} is -1 or not negative")


def complete(spec):
    """The file written to the pack: the format tag, then the source's fields in a fixed
    order (notes left out)."""
    out = {"format": FORMAT}
    for key in FIELDS:
        if key in spec:
            out[key] = spec[key]
    return out


def pictures_used(spec):
    return [spec["texture"]] if "texture" in spec else []


def bake(spec, out_path):
    jsonout.write(out_path, complete(spec))

"""Sounds: voice lines spoken by espeak-ng, effects and music made with sox, encoded to the
format the name asks for (lame for ".mp3", sox for ".wav").

A sound source (see assets/README.md) is one of
  {"kind": "voice", "text": "...", "voice": "pelora"}      text defaults to the file name
  {"kind": "effect", "parts": [PART, ...], "mix": false, "chain": [...], "gain": -1}
  {"kind": "music", "tempo": 120, "tracks": [TRACK, ...], "chain": [...], "gain": -1}
PART  = {"wave": "sine", "freq": 440 | "C5" | "440:880" | [chord], "dur": 0.2,
         "fade": [0, 0.1], "gain": 0, "at": 0.1, "chain": [...]}  or  {"silence": 0.1}
        parts follow one another, or with "mix": true sound together, each starting
        "at" seconds after the start.
TRACK = {"wave": "pluck", "notes": "C5/1 E5+G5/2 R/1", "gain": 0, "chain": [...]}
        a note is NAME[+NAME...]/BEATS; "R" is a rest.
"chain" lists extra sox effect words (e.g. ["reverb", "40"]).

Every sox run uses -R (fixed random seed, for noise) and -D (no dither), espeak-ng and
lame are deterministic, and lame writes no ID3 tag and no replay-gain analysis, so the
same source gives the same bytes.
"""

import os
import re
import shutil
import subprocess
import tempfile

RATE = 44100
SOX = ("sox", "-R", "-D", "-V1")
WAVES = ("sine", "square", "triangle", "sawtooth", "trapezium", "exp", "noise",
         "whitenoise", "tpdfnoise", "pinknoise", "brownnoise", "pluck")

# espeak-ng voice, pitch (0..99), words per minute
VOICES = {
    "pelora": ("en-us+f3", 72, 150),
    "girl": ("en-us+f2", 82, 150),
    "woman": ("en-gb+f4", 55, 145),
    "man": ("en-us+m3", 38, 140),
    "boy": ("en-us+m1", 78, 155),
    "narrator": ("en-us+f5", 60, 150),
}

NOTE_RE = re.compile(r"^([A-Ga-g])([#b]?)(-?\d)$")
SEMITONE = {"c": -9, "d": -7, "e": -5, "f": -4, "g": -2, "a": 0, "b": 2}


def note_freq(text):
    """'A4' -> 440.0, 'C#5', 'Bb3'; numbers pass through."""
    if isinstance(text, (int, float)):
        return float(text)
    m = NOTE_RE.match(text)
    if not m:
        return float(text)
    n = SEMITONE[m.group(1).lower()] + {"#": 1, "b": -1, "": 0}[m.group(2)]
    n += (int(m.group(3)) - 4) * 12
    return round(440.0 * 2 ** (n / 12.0), 3)


def freq_arg(f):
    """sox frequency argument: a single tone or a sweep 'a:b'."""
    if isinstance(f, str) and ":" in f:
        a, b = f.split(":", 1)
        return f"{note_freq(a.strip())}:{note_freq(b.strip())}"
    return str(note_freq(f))


def default_text(name):
    """Words a voice line says when its source gives none: the file name, made readable
    ("speaking/start.mp3" -> "start", "girl-popup (2).mp3" -> "girl popup",
    "butINeed.mp3" -> "but I need")."""
    base = os.path.splitext(os.path.basename(name))[0]
    base = re.sub(r"\(\d+\)|_\d+$", " ", base)
    base = re.sub(r"([a-z])([A-Z])", r"\1 \2", base)
    base = re.sub(r"[-_]+", " ", base)
    return " ".join(base.split()) or "hello"


def validate(name, spec):
    if not isinstance(spec, dict):
        raise ValueError(f"{name}: a sound source must be an object")
    ext = os.path.splitext(name)[1].lower()
    if ext not in (".mp3", ".wav"):
        raise ValueError(f"{name}: sounds are written as .mp3 or .wav")
    kind = spec.get("kind")
    if kind == "voice":
        if spec.get("voice", "pelora") not in VOICES:
            raise ValueError(f"{name}: unknown voice {spec.get('voice')!r}; have {sorted(VOICES)}")
        if "text" in spec and (not isinstance(spec["text"], str) or not spec["text"].strip()):
            raise ValueError(f"{name}: text must be a non-empty string")
    elif kind == "effect":
        parts = spec.get("parts")
        if not isinstance(parts, list) or not parts:
            raise ValueError(f"{name}: an effect needs a non-empty list of parts")
        for p in parts:
            _check_part(name, p)
    elif kind == "music":
        if not isinstance(spec.get("tempo"), (int, float)) or not 20 <= spec["tempo"] <= 400:
            raise ValueError(f"{name}: music needs a tempo in beats per minute (20..400)")
        tracks = spec.get("tracks")
        if not isinstance(tracks, list) or not tracks:
            raise ValueError(f"{name}: music needs a non-empty list of tracks")
        for t in tracks:
            if t.get("wave", "pluck") not in WAVES:
                raise ValueError(f"{name}: unknown wave {t.get('wave')!r}")
            parse_notes(name, t.get("notes", ""))
    else:
        raise ValueError(f"{name}: kind must be voice, effect or music")
    for k in ("chain",):
        if k in spec and not all(isinstance(w, (str, int, float)) for w in spec[k]):
            raise ValueError(f"{name}: chain must list sox effect words")


def _check_part(name, p):
    if not isinstance(p, dict):
        raise ValueError(f"{name}: a part must be an object")
    if "silence" in p:
        if not isinstance(p["silence"], (int, float)) or not 0 < p["silence"] <= 30:
            raise ValueError(f"{name}: silence must be 0..30 seconds")
        return
    if p.get("wave", "sine") not in WAVES:
        raise ValueError(f"{name}: unknown wave {p.get('wave')!r}")
    if not isinstance(p.get("dur"), (int, float)) or not 0 < p["dur"] <= 60:
        raise ValueError(f"{name}: every part needs dur, 0..60 seconds")
    if "at" in p and (not isinstance(p["at"], (int, float)) or not 0 <= p["at"] <= 60):
        raise ValueError(f"{name}: at must be 0..60 seconds")
    freqs = p.get("freq", 440)
    for f in (freqs if isinstance(freqs, list) else [freqs]):
        try:
            freq_arg(f)
        except ValueError:
            raise ValueError(f"{name}: bad frequency {f!r}") from None


def parse_notes(name, text):
    """'C5/1 E5+G5/0.5 R/2' -> [(['C5'], 1.0), (['E5', 'G5'], 0.5), ([], 2.0)]"""
    out = []
    for tok in text.split():
        pitch, _, beats = tok.partition("/")
        try:
            b = float(beats) if beats else 1.0
        except ValueError:
            raise ValueError(f"{name}: bad note length in {tok!r}") from None
        if b <= 0:
            raise ValueError(f"{name}: note length must be positive in {tok!r}")
        notes = [] if pitch.upper() == "R" else pitch.split("+")
        for n in notes:
            if not NOTE_RE.match(n):
                raise ValueError(f"{name}: bad note {n!r} in {tok!r}")
        out.append((notes, b))
    if not out:
        raise ValueError(f"{name}: a track needs notes")
    return out


def run(args, stdin_text=None):
    r = subprocess.run(args, input=stdin_text, capture_output=True,
                       text=stdin_text is not None)
    if r.returncode != 0:
        err = r.stderr if isinstance(r.stderr, str) else r.stderr.decode(errors="replace")
        raise RuntimeError(f"{args[0]} failed ({r.returncode}): {err.strip()}")


def tone(out, wave, freqs, dur, fade=None, gain=0.0, chain=()):
    """One tone, or a chord when `freqs` lists several, as a mono WAV at RATE."""
    freqs = freqs if isinstance(freqs, list) else [freqs]
    synth = ["synth", f"{dur:.5f}"]
    for f in freqs:
        synth += [wave, freq_arg(f)]
    args = list(SOX) + ["-r", str(RATE), "-c", str(len(freqs)), "-n", "-c", "1", "-b", "16",
                        out] + synth
    if len(freqs) > 1:
        args += ["remix", "-"]
    if fade:
        fi, fo = fade
        args += ["fade", "q", f"{fi:.4f}", f"{dur:.5f}", f"{fo:.4f}"]
    if gain:
        args += ["gain", f"{gain}"]
    args += [str(w) for w in chain]
    run(args)


def silence(out, dur):
    run(list(SOX) + ["-r", str(RATE), "-c", "1", "-n", "-b", "16", out, "trim", "0",
                     f"{dur:.5f}"])


def join(out, inputs, mix=False):
    if len(inputs) == 1:
        shutil.copyfile(inputs[0], out)
        return
    run(list(SOX) + (["-m"] if mix else []) + inputs + ["-b", "16", out])


def make_voice(name, spec, tmp):
    voice, pitch, speed = VOICES[spec.get("voice", "pelora")]
    text = spec.get("text") or default_text(name)
    raw = os.path.join(tmp, "voice.wav")
    # The text goes in on standard input, never through a shell or as an option.
    run(["espeak-ng", "-v", voice, "-p", str(spec.get("pitch", pitch)),
         "-s", str(spec.get("speed", speed)), "-w", raw, "--stdin"], stdin_text=text)
    out = os.path.join(tmp, "mixed.wav")
    run(list(SOX) + [raw, "-r", str(RATE), "-c", "1", "-b", "16", out, "rate", "-h",
                     str(RATE), "pad", "0.02", "0.08"])
    return out


def make_effect(name, spec, tmp):
    files = []
    for i, p in enumerate(spec["parts"]):
        f = os.path.join(tmp, f"part{i}.wav")
        if "silence" in p:
            silence(f, p["silence"])
        else:
            chain = list(p.get("chain", ()))
            if p.get("at"):
                chain += ["pad", f"{p['at']:.5f}"]
            tone(f, p.get("wave", "sine"), p.get("freq", 440), p["dur"], p.get("fade"),
                 p.get("gain", 0), chain)
        files.append(f)
    out = os.path.join(tmp, "mixed.wav")
    join(out, files, mix=spec.get("mix", False))
    return out


def make_music(name, spec, tmp):
    beat = 60.0 / spec["tempo"]
    track_files = []
    made = {}
    for ti, t in enumerate(spec["tracks"]):
        wave = t.get("wave", "pluck")
        files = []
        for notes, beats in parse_notes(name, t["notes"]):
            dur = beats * beat
            key = (wave, tuple(notes), round(dur, 6), t.get("gain", 0))
            if key not in made:
                f = os.path.join(tmp, f"n{len(made)}.wav")
                if notes:
                    # plucked strings fade by themselves; other waves get a soft end
                    fade = None if wave == "pluck" else (0.005, min(0.08, dur / 3))
                    tone(f, wave, list(notes), dur, fade, t.get("gain", 0))
                else:
                    silence(f, dur)
                made[key] = f
            files.append(made[key])
        tf = os.path.join(tmp, f"track{ti}.wav")
        join(tf, files)
        if t.get("chain"):
            tf2 = os.path.join(tmp, f"track{ti}fx.wav")
            run(list(SOX) + [tf, "-b", "16", tf2] + [str(w) for w in t["chain"]])
            tf = tf2
        track_files.append(tf)
    out = os.path.join(tmp, "mixed.wav")
    join(out, track_files, mix=True)
    return out


MAKERS = {"voice": make_voice, "effect": make_effect, "music": make_music}


def bake(name, spec, out_path):
    with tempfile.TemporaryDirectory(prefix="baker-") as tmp:
        mixed = MAKERS[spec["kind"]](name, spec, tmp)
        final = os.path.join(tmp, "final.wav")
        chain = [str(w) for w in spec.get("chain", ())]
        # Normalise only: nothing may change the length, or a looping tune would stutter.
        run(list(SOX) + [mixed, "-r", str(RATE), "-c", "1", "-b", "16", final] + chain +
            ["gain", "-n", str(spec.get("gain", -1))])
        if out_path.lower().endswith(".mp3"):
            run(["lame", "--quiet", "--noreplaygain", "--nohist", "-m", "m", "--cbr", "-b",
                 "64", final, out_path])
        else:
            shutil.copyfile(final, out_path)


def tool_versions():
    """Versions of the outside programs, part of every sound's cache key."""
    out = []
    for args in (["sox", "--version"], ["lame", "--version"], ["espeak-ng", "--version"]):
        try:
            r = subprocess.run(args, capture_output=True, text=True)
            out.append((r.stdout or r.stderr).splitlines()[0] if (r.stdout or r.stderr) else "")
        except OSError:
            out.append(args[0] + " missing")
    return out

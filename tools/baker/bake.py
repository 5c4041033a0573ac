#!/usr/bin/python3
"""The asset baker: turns the readable sources in assets/ into the runtime pack.

    /usr/bin/python3 tools/baker/bake.py --src assets --out build/pack

Sources (assets/README.md says more):
  pictures/*.json    picture name -> placeholder description          -> misc/
  sounds/*.json      sound name -> voice, effect or music recipe      -> sounds/
  particles/*.json   particle name -> emitter description             -> misc/
  scenes/**.json     one scene file, its logical name + ".json"       -> scenes/
  scenes/**.py       Python descriptions of scene files (SCENES table)

Outputs whose recipe did not change since the last bake are kept (the pack holds a
manifest of recipe hashes); the others are made in parallel. Files the sources no longer
name are removed. The result does not depend on the time, the order of work or the
number of workers.
"""

import argparse
import concurrent.futures as cf
import hashlib
import json
import os
import re
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True  # no __pycache__ in the source tree

import layout  # noqa: E402
import particles  # noqa: E402
import pictures  # noqa: E402
import scenes  # noqa: E402
import sounds  # noqa: E402

MANIFEST = ".bake-manifest.json"
# Where each picture's label is, for the pack checks (no label may sit under a button).
LABELS = ".labels.json"
MODULES = {"picture": pictures, "sound": sounds, "particle": particles, "scene": scenes}
# Sounds take longest (tunes most of all); starting them first keeps the workers busy to
# the end.
ORDER = {"sound": 0, "picture": 1, "scene": 2, "particle": 3}


class Job:
    __slots__ = ("kind", "name", "spec", "path", "key", "source")

    def __init__(self, kind, name, spec, source):
        self.kind, self.name, self.spec, self.source = kind, name, spec, source
        self.path = layout.pack_path(kind, name)
        self.key = None


def load_tables(folder, kind):
    """Every *.json table in `folder`: {name: (spec, source file)}; "sameAs" is resolved."""
    out = {}
    if not os.path.isdir(folder):
        return out
    for fn in sorted(os.listdir(folder)):
        if not fn.endswith(".json"):
            continue
        path = os.path.join(folder, fn)
        with open(path, encoding="utf-8") as f:
            try:
                table = json.load(f)
            except json.JSONDecodeError as e:
                raise ValueError(f"{kind} table {fn}: {e}") from None
        if not isinstance(table, dict):
            raise ValueError(f"{kind} table {fn}: must be an object of name -> description")
        for name, spec in table.items():
            if name.startswith("#"):  # comments
                continue
            if name in out:
                raise ValueError(f"{kind} {name} is described twice ({out[name][1]}, {fn})")
            out[name] = (spec, fn)
    for name, (spec, fn) in list(out.items()):
        seen = [name]
        while isinstance(spec, dict) and set(spec) == {"sameAs"}:
            target = spec["sameAs"]
            if target not in out or target in seen:
                raise ValueError(f"{kind} {name}: sameAs {target!r} names no {kind} (or loops)")
            seen.append(target)
            spec = out[target][0]
        out[name] = (spec, fn)
    return out


def collect(src):
    jobs = []
    for kind, folder in (("picture", "pictures"), ("sound", "sounds"), ("particle", "particles")):
        for name, (spec, fn) in load_tables(os.path.join(src, folder), kind).items():
            jobs.append(Job(kind, name, spec, f"{folder}/{fn}"))
    for name, (spec, rel) in scenes.load_sources(os.path.join(src, "scenes")).items():
        jobs.append(Job("scene", name, spec, f"scenes/{rel}"))
    return jobs


def check(jobs):
    """Validates every source and the references between them; raises on the first fault."""
    errors = []
    by_path = {}
    for j in jobs:
        try:
            layout.check_name(j.name)
            MODULES[j.kind].validate(j.name, j.spec)
        except ValueError as e:
            errors.append(f"{j.source}: {e}")
            continue
        if j.path in by_path:
            errors.append(f"{j.source}: {j.name} lands on {j.path}, as {by_path[j.path].name} "
                          f"({by_path[j.path].source}) does")
        by_path[j.path] = j
    if errors:
        raise ValueError("\n".join(errors))
    paths = set(by_path)
    # Every asset must be the one the runtime finds for its name.
    for j in jobs:
        got = layout.resolve(paths, layout.file_name(j.kind, j.name))
        if got != j.path:
            errors.append(f"{j.source}: {j.name} would be found at {got}, not at {j.path}")
    # Pictures named by scenes and particles must be baked.
    picture_paths = {j.path for j in jobs if j.kind == "picture"}
    for j in jobs:
        used = []
        if j.kind == "scene":
            used = scenes.validate(j.name, j.spec)
        elif j.kind == "particle":
            used = particles.pictures_used(j.spec)
        for pic in sorted(set(used)):
            if layout.resolve(paths, pic) not in picture_paths:
                errors.append(f"{j.source}: {j.name} uses picture {pic!r}, which no picture "
                              f"table describes")
    if errors:
        raise ValueError("\n".join(errors))


def code_hash():
    h = hashlib.sha256()
    for fn in sorted(os.listdir(HERE)):
        if fn.endswith(".py"):
            with open(os.path.join(HERE, fn), "rb") as f:
                h.update(fn.encode() + b"\0" + f.read())
    return h.hexdigest()


def set_keys(jobs):
    base = {"code": code_hash()}
    extra = {"sound": sounds.tool_versions()}
    try:
        import PIL
        font = pictures._font_file()
        extra["picture"] = [PIL.__version__, font, os.path.getsize(font)]
    except (ImportError, RuntimeError) as e:
        extra["picture"] = [str(e)]
    for j in jobs:
        blob = json.dumps([base, extra.get(j.kind), j.kind, j.name, j.spec], sort_keys=True)
        j.key = hashlib.sha256(blob.encode()).hexdigest()


def bake_one(kind, name, spec, out_root, rel):
    """Makes one output (in a worker). Writes to a temporary file renamed on success, so
    an interrupted bake never leaves a half-written asset behind."""
    t0 = time.monotonic()
    dest = os.path.join(out_root, rel)
    os.makedirs(os.path.dirname(dest), exist_ok=True)
    tmp = os.path.join(os.path.dirname(dest), f".tmp-{os.getpid()}-" + os.path.basename(dest))
    try:
        mod = MODULES[kind]
        if kind == "sound":
            mod.bake(name, spec, tmp)
        else:
            mod.bake(spec, tmp)
        os.replace(tmp, dest)
        if kind == "picture":  # its quick form, when it has one, replaces any older one
            if os.path.exists(tmp + pictures.RUNS_SUFFIX):
                os.replace(tmp + pictures.RUNS_SUFFIX, dest + pictures.RUNS_SUFFIX)
            elif os.path.exists(dest + pictures.RUNS_SUFFIX):
                os.unlink(dest + pictures.RUNS_SUFFIX)
    except Exception as e:  # reported by the parent with the asset's name
        for p in (tmp, tmp + pictures.RUNS_SUFFIX):
            if os.path.exists(p):
                os.unlink(p)
        return rel, f"{type(e).__name__}: {e}", time.monotonic() - t0
    return rel, None, time.monotonic() - t0


def read_manifest(out):
    try:
        with open(os.path.join(out, MANIFEST), encoding="utf-8") as f:
            m = json.load(f)
        return m if isinstance(m, dict) else {}
    except (OSError, ValueError):
        return {}


def write_manifest(out, m):
    path = os.path.join(out, MANIFEST)
    with open(path + ".tmp", "w", encoding="utf-8", newline="\n") as f:
        json.dump(dict(sorted(m.items())), f, indent=0)
        f.write("\n")
    os.replace(path + ".tmp", path)


def write_labels(out, jobs):
    """LABELS: picture name -> [x0, y0, x1, y1], its label's text box in the picture's
    pixels from the top left. Rewritten only when it changes."""
    boxes = {}
    for j in sorted(jobs, key=lambda j: j.name):
        if j.kind == "picture":
            box = pictures.label_box(j.spec)
            if box is not None:
                boxes[j.name] = box
    text = json.dumps(boxes, indent=0, sort_keys=True) + "\n"
    path = os.path.join(out, LABELS)
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except OSError:
        pass
    with open(path + ".tmp", "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    os.replace(path + ".tmp", path)


def remove_empty_dirs(root):
    for dirpath, dirnames, filenames in os.walk(root, topdown=False):
        if dirpath != root and not os.listdir(dirpath):
            os.rmdir(dirpath)


def listed_names(doc):
    """Asset names in the first column of the tables of docs/asset-list.md."""
    names = []
    with open(doc, encoding="utf-8") as f:
        for line in f:
            m = re.match(r"^\|\s*`([^`]+)`", line)
            if m:
                names.append(m.group(1))
    return names


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--src", required=True, help="the assets/ source folder")
    ap.add_argument("--out", required=True, help="the pack folder to fill")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    ap.add_argument("--only", nargs="*", help="bake just these names (the rest is checked)")
    ap.add_argument("--force", action="store_true", help="remake everything")
    ap.add_argument("--stamp", help="file to touch after a successful bake")
    ap.add_argument("--check-list", metavar="DOC",
                    help="report names of this asset list that no source describes")
    ap.add_argument("--quiet", action="store_true")
    ap.add_argument("--verbose", action="store_true", help="also list the slowest outputs")
    a = ap.parse_args(argv)

    t0 = time.monotonic()
    try:
        jobs = collect(a.src)
        check(jobs)
    except ValueError as e:
        print(f"baker: {e}", file=sys.stderr)
        return 1
    if a.check_list:
        paths = {j.path for j in jobs}
        listed = listed_names(a.check_list)
        missing = []
        for n in listed:
            rel = n + ".json" if n.endswith(".csb") else n
            if layout.resolve(paths, rel) is None:
                missing.append(n)
        for n in missing:
            print(f"not yet in the sources: {n}")
        print(f"{len(missing)} of {len(listed)} listed assets are missing")
        return 0

    if a.only is not None:
        wanted = set(a.only)
        unknown = wanted - {j.name for j in jobs}
        if unknown:
            print(f"baker: --only names no source: {sorted(unknown)}", file=sys.stderr)
            return 1
        selected = [j for j in jobs if j.name in wanted]
    else:
        selected = jobs
    set_keys(selected)

    out = os.path.abspath(a.out)
    os.makedirs(out, exist_ok=True)
    for folder in layout.SEARCH_FOLDERS:
        os.makedirs(os.path.join(out, folder), exist_ok=True)
    old = read_manifest(out)
    new = {}
    todo = []
    for j in selected:
        if (not a.force and old.get(j.path) == j.key
                and os.path.isfile(os.path.join(out, j.path))):
            new[j.path] = j.key
        else:
            todo.append(j)
    todo.sort(key=lambda j: (ORDER[j.kind] - (j.kind == "sound" and j.spec.get("kind") == "music"),
                             j.path))

    results = []
    if todo:
        args = [(j.kind, j.name, j.spec, out, j.path) for j in todo]
        if a.jobs > 1 and len(todo) > 1:
            with cf.ProcessPoolExecutor(max_workers=min(a.jobs, len(todo))) as pool:
                results = list(pool.map(bake_one, *zip(*args)))
        else:
            results = [bake_one(*x) for x in args]
    failures = [f"{rel}: {err}" for rel, err, _ in results if err]
    failed = {rel for rel, err, _ in results if err}
    for j in todo:
        if j.path not in failed:
            new[j.path] = j.key
    if a.verbose:
        for rel, _, secs in sorted(results, key=lambda r: -r[2])[:10]:
            print(f"  {secs * 1000:7.0f} ms  {rel}")

    removed = 0
    if a.only is None:
        expected = {j.path for j in jobs}
        for rel in sorted(set(old) - expected):
            p = os.path.join(out, rel)
            if os.path.isfile(p):
                os.unlink(p)
                removed += 1
            if os.path.isfile(p + pictures.RUNS_SUFFIX):
                os.unlink(p + pictures.RUNS_SUFFIX)
        remove_empty_dirs(out)
        for folder in layout.SEARCH_FOLDERS:
            os.makedirs(os.path.join(out, folder), exist_ok=True)
    else:
        # a partial bake leaves the other outputs as they were
        for rel, key in old.items():
            if rel not in new and os.path.isfile(os.path.join(out, rel)):
                new[rel] = key
    write_manifest(out, new)
    write_labels(out, jobs)

    for f in failures:
        print(f"baker: {f}", file=sys.stderr)
    if failures:
        return 1
    if a.stamp:
        with open(a.stamp, "w", encoding="utf-8") as f:
            f.write(f"{len(new)} assets\n")
    if not a.quiet:
        print(f"baker: {len(todo)} made, {len(selected) - len(todo)} unchanged, {removed} removed "
              f"in {time.monotonic() - t0:.1f} s -> {out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())

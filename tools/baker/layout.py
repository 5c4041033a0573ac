"""Where a logical asset name lives in the runtime pack.

The runtime resolves a relative name by trying the pack root first, then each search
folder in the order below. The baker places every asset so that this lookup finds it:
a name whose first folder is one of the search folders goes to the root under its own
name ("sounds/selection.mp3" -> pack/sounds/selection.mp3); any other name goes under
its kind's folder ("home.png" -> pack/misc/home.png,
"allPubSounds/wick-tunes.mp3" -> pack/sounds/allPubSounds/wick-tunes.mp3).
"""

import os
import posixpath

SEARCH_FOLDERS = ("Armatures", "misc", "scenes", "sounds", "starsPop")

# Kind of asset -> its search folder.
KIND_FOLDER = {
    "picture": "misc",
    "particle": "misc",
    "scene": "scenes",
    "sound": "sounds",
}


def check_name(name):
    """Raises ValueError unless `name` is a clean relative pack name."""
    if not name or name != name.strip():
        raise ValueError(f"bad asset name {name!r}")
    if name.startswith("/") or "\\" in name or "\0" in name:
        raise ValueError(f"asset name must be relative with '/' separators: {name!r}")
    parts = name.split("/")
    if any(p in ("", ".", "..") for p in parts):
        raise ValueError(f"asset name has an empty, '.' or '..' part: {name!r}")


def file_name(kind, name):
    """The file that holds logical `name`: scene files carry ".json" after the name."""
    return name + ".json" if kind == "scene" else name


def pack_path(kind, name):
    """Path of the asset inside the pack, relative to the pack root, '/' separated."""
    check_name(name)
    rel = file_name(kind, name)
    if rel.split("/")[0] in SEARCH_FOLDERS:
        return rel
    return posixpath.join(KIND_FOLDER[kind], rel)


def candidates(rel):
    """Every path the runtime tries for relative file `rel`, in order."""
    yield rel
    for folder in SEARCH_FOLDERS:
        yield posixpath.join(folder, rel)


def resolve(pack_files, rel):
    """The pack path the runtime would pick for `rel` among `pack_files`, or None."""
    for c in candidates(rel):
        if c in pack_files:
            return c
    return None


def resolve_on_disk(root, rel):
    for c in candidates(rel):
        if os.path.isfile(os.path.join(root, c)):
            return c
    return None

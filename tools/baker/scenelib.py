"""Small helpers for writing scene descriptions in Python (assets/scenes/*.py).

A description module defines SCENES = {logical name: scene} or a function scenes() that
answers that table; each scene is a plain dict in the scene-file format
(docs/scene-format.md). These helpers only save typing:

    from scenelib import scene, node, sprite, widget, anim, track, key
    SCENES = {"splashLandWick.csb": scene(node("root", size=[960, 640], children=[...]),
                                          fps=30, length=120, animations=[anim(...)],
                                          tracks=[track("logo", "scale", key(0, 0), ...)])}
"""

FORMAT = "scene-file/1"


def _node(type_, name, position=None, children=(), **props):
    n = {"type": type_, "name": name}
    if position is not None:
        n["position"] = [float(position[0]), float(position[1])]
    for k, v in props.items():
        if v is not None:
            n[k] = v
    if children:
        n["children"] = list(children)
    return n


def node(name, position=None, children=(), **props):
    return _node("Node", name, position, children, **props)


def sprite(name, picture, position=None, children=(), **props):
    return _node("Sprite", name, position, children, picture=picture, **props)


def widget(name, position, size, children=(), picture=None, **props):
    return _node("Widget", name, position, children, size=list(size), picture=picture,
                 widget={"touchEnabled": True}, **props)


def particle(name, file, position=None, children=(), **props):
    return _node("Particle", name, position, children, particle=file, **props)


def anim(name, start, end):
    return {"name": name, "start": int(start), "end": int(end)}


def key(frame, value, ease=None):
    k = {"frame": int(frame), "value": value}
    if ease:
        k["ease"] = ease
    return k


def track(path, prop, *keys):
    return {"node": path, "property": prop, "keys": sorted(keys, key=lambda k: k["frame"])}


def scene(root, fps=None, length=None, animations=(), tracks=()):
    s = {"format": FORMAT, "root": root}
    if fps is not None:
        s["timeline"] = {"fps": fps, "length": int(length), "animations": list(animations),
                         "tracks": list(tracks)}
    return s

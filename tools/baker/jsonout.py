"""Stable, readable JSON for pack files: objects one key a line, short lists of plain
values on one line, ASCII only, a newline at the end."""

import json


def _scalar(v):
    return not isinstance(v, (dict, list))


def dumps(v, indent=0):
    pad = " " * indent
    if isinstance(v, dict):
        if not v:
            return "{}"
        items = [f'{pad} {json.dumps(k)}: {dumps(x, indent + 1)}' for k, x in v.items()]
        return "{\n" + ",\n".join(items) + "\n" + pad + "}"
    if isinstance(v, list):
        if all(_scalar(x) for x in v):
            return "[" + ", ".join(json.dumps(x) for x in v) + "]"
        items = [pad + " " + dumps(x, indent + 1) for x in v]
        return "[\n" + ",\n".join(items) + "\n" + pad + "]"
    return json.dumps(v, ensure_ascii=True, allow_nan=False)


def write(path, v):
    with open(path, "w", encoding="ascii", newline="\n") as f:
        f.write(dumps(v))
        f.write("\n")

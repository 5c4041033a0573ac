#!/usr/bin/python3
"""The maker's promotion server, as the game meets it, on 127.0.0.1 for the promotion
peer tests and for trying the popups by hand:

    /usr/bin/python3 tests/peer/feed_server.py [--port N]
    build/pelora --server http://127.0.0.1:N ...

It listens on a free port (or N), prints the port on the first line of standard output
and serves until its standard input closes (a test holds the other end of that pipe, so
the server ends with the test). It is Python's http.server because the peer tests
already run their HTTP peer that way: a separate process, real sockets, nothing shared
with the game's own network code.

Routes (names for /__mode in brackets):
  /tamblewick_extra/universal/back_exit.xml                 [exit]   the exit feed
  /tamblewick_extra/universal/start_universal_landscape.txt [rules]  the rules feed
  /promo/exitImage.png  [exitImage]  400 x 400, four app icons in two rows
  /promo/newImage.png   [newImage]   300 x 300, four new-app icons in two rows
  /promo/adImage.png    [adImage]    800 x 400, the promotion panel
  /privacy/                          the privacy page
  /__mode?route=R&mode=M[&seconds=S][&bytes=N][&text=T]   how R answers from now on
  /__hits               how many requests each path had, as JSON
  /__reset              every route back to "ok", the counts to 0

Modes: ok; 404; slow (waits S seconds, then ok); silent (never answers); garbage (200,
bytes that are neither a feed nor a picture); huge (200, N bytes, default 9 MiB);
drop (says a length, sends half of it, hangs up); wrongsize (a picture of another
size); text (a feed whose body is T); empty (a rules feed with fields 6 and 8 empty).
The pictures are drawn with the asset baker's picture module.
"""

import argparse
import http.server
import io
import json
import os
import sys
import threading
import time
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "baker"))
sys.dont_write_bytecode = True

import pictures  # noqa: E402
from PIL import Image  # noqa: E402

EXIT_PATH = "/tamblewick_extra/universal/back_exit.xml"
RULES_PATH = "/tamblewick_extra/universal/start_universal_landscape.txt"
ROUTES = {
    EXIT_PATH: "exit",
    RULES_PATH: "rules",
    "/promo/exitImage.png": "exitImage",
    "/promo/newImage.png": "newImage",
    "/promo/adImage.png": "adImage",
}
EXIT_IDS = ["com.tamblewick.Bakery", "com.tamblewick.Garden", "com.tamblewick.Castle", "com.tamblewick.Party"]
NEW_IDS = ["com.tamblewick.Ponies", "com.tamblewick.Boats", "com.tamblewick.Stars", "com.tamblewick.Trains"]
PROMOTED_ID = "com.tamblewick.FlowerShop"
ICON_COLOURS = ["#e74c3c", "#27ae60", "#2e86de", "#f39c12"]


def png(img):
    out = io.BytesIO()
    img.save(out, "PNG")
    return out.getvalue()


def sheet(cell, labels):
    """Four icons of `cell` pixels in two rows: labels[0], [1] on top, [2], [3] below."""
    img = Image.new("RGBA", (2 * cell, 2 * cell), (0, 0, 0, 0))
    for i, label in enumerate(labels):
        icon = pictures.render({"size": [cell, cell], "shape": "roundrect", "colour": ICON_COLOURS[i],
                                "label": label, "labelAt": "centre", "labelSize": cell // 5})
        img.paste(icon, ((i % 2) * cell, (i // 2) * cell), icon)
    return png(img)


PICTURES = {
    "exitImage": sheet(200, ["Bakery", "Garden", "Castle", "Party"]),
    "newImage": sheet(150, ["Ponies", "Boats", "Stars", "Trains"]),
    "adImage": png(pictures.render({"size": [800, 400], "shape": "roundrect", "colour": "#9b59b6",
                                    "label": "Flower Shop!", "labelSize": 90})),
}
WRONG_SIZE = png(pictures.render({"size": [64, 64], "shape": "circle", "colour": "#888888"}))
GARBAGE = bytes((i * 7 + 3) % 256 for i in range(3000))


state_lock = threading.Lock()
modes = {}
hits = {}


def reset():
    with state_lock:
        modes.clear()
        hits.clear()


def exit_feed(base):
    return "<ids>" + ",".join(EXIT_IDS) + "</ids><img>" + base + "/promo/exitImage.png</img>"


def rules_feed(base, empty=False):
    thumb = "" if empty else base + "/promo/newImage.png"
    ad = "" if empty else base + "/promo/adImage.png"
    return "|".join([
        "exitAd=on", "privacy=on", "useCase=1", "load=3", "show=0",
        "newApps=" + ",".join(NEW_IDS), "newImage=" + thumb, "promoted=" + PROMOTED_ID, "adImage=" + ad,
    ])


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send_body(self, status, body, content_type="application/octet-stream"):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def base(self):
        return "http://%s:%d" % self.server.server_address[:2]

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        query = {k: v[0] for k, v in urllib.parse.parse_qs(url.query).items()}
        with state_lock:
            hits[url.path] = hits.get(url.path, 0) + 1
        if url.path == "/__mode":
            with state_lock:
                modes[query.get("route", "")] = query
            return self.send_body(200, b"ok", "text/plain")
        if url.path == "/__hits":
            with state_lock:
                body = json.dumps({k: v for k, v in hits.items() if not k.startswith("/__")})
            return self.send_body(200, body.encode(), "application/json")
        if url.path == "/__reset":
            reset()
            return self.send_body(200, b"ok", "text/plain")
        if url.path == "/privacy/":
            return self.send_body(200, b"<html><body>We collect nothing about your child.</body></html>",
                                  "text/html")
        route = ROUTES.get(url.path)
        if route is None:
            return self.send_body(404, b"no such page", "text/plain")
        with state_lock:
            how = dict(modes.get(route, {}))
        self.answer(route, how)

    def answer(self, route, how):
        mode = how.get("mode", "ok")
        is_feed = route in ("exit", "rules")
        if mode == "slow":
            time.sleep(float(how.get("seconds", "3")))
            mode = "ok"
        if mode == "silent":
            time.sleep(float(how.get("seconds", "60")))  # the client gives up first
            self.close_connection = True
            return
        if mode == "404":
            return self.send_body(404, b"not found", "text/plain")
        if mode == "garbage":
            return self.send_body(200, GARBAGE)
        if mode == "huge":
            n = int(how.get("bytes", str(9 << 20)))
            self.send_response(200)
            self.send_header("Content-Length", str(n))
            self.end_headers()
            chunk = b"<ids>" * 13107  # 64 KiB of something feed-like
            sent = 0
            try:
                while sent < n:
                    piece = chunk[:min(len(chunk), n - sent)]
                    self.wfile.write(piece)
                    sent += len(piece)
            except (BrokenPipeError, ConnectionResetError):
                pass  # the client stopped reading at its limit
            return
        if is_feed:
            if mode == "text":
                body = how.get("text", "").encode()
            elif route == "exit":
                body = exit_feed(self.base()).encode()
            else:
                body = rules_feed(self.base(), empty=mode == "empty").encode()
        else:
            body = WRONG_SIZE if mode == "wrongsize" else PICTURES[route]
        if mode == "drop":
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body[:len(body) // 2])
            self.wfile.flush()
            self.close_connection = True
            return
        self.send_body(200, body, "text/plain" if is_feed else "image/png")


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # clients that give up early are part of the tests


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--port", type=int, default=0)
    args = ap.parse_args()
    server = Server(("127.0.0.1", args.port), Handler)
    print(server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdin.read()  # until the test closes the pipe
    os._exit(0)


if __name__ == "__main__":
    main()

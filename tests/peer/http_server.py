#!/usr/bin/python3
"""A small HTTP server on 127.0.0.1 for the network peer tests.

It listens on a free port, prints that port on the first line of standard output and
serves until its standard input closes (the test holds the other end of that pipe, so
the server also ends when the test dies).

Routes:
  /text/WORD          200, the body "WORD"
  /status/CODE        that status, the body "status CODE"
  /bytes/N            200, N bytes (byte i is i % 251), with a Content-Length
  /chunked/N          200, the same N bytes, chunked, without a Content-Length
  /truncated/N        200, says N bytes, sends half of them, then closes
  /redirect?to=URL    302 to URL
  /hits               200, how many requests came before this one
"""

import http.server
import os
import sys
import threading
import urllib.parse

hits = 0
hits_lock = threading.Lock()


def pattern(n):
    return bytes(i % 251 for i in range(n))


def number(text, limit=64 * 1024 * 1024):
    if not text.isdigit() or len(text) > 9:
        return None
    value = int(text)
    return value if value <= limit else None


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

    def do_GET(self):
        global hits
        with hits_lock:
            count = hits
            hits += 1
        url = urllib.parse.urlsplit(self.path)
        parts = url.path.strip("/").split("/")
        head = parts[0] if parts else ""
        arg = parts[1] if len(parts) > 1 else ""

        if head == "text":
            self.send_body(200, arg.encode(), "text/plain")
        elif head == "status" and number(arg) is not None:
            self.send_body(int(arg), ("status " + arg).encode(), "text/plain")
        elif head == "bytes" and number(arg) is not None:
            self.send_body(200, pattern(int(arg)))
        elif head == "chunked" and number(arg) is not None:
            body = pattern(int(arg))
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            for i in range(0, len(body), 4096):
                piece = body[i:i + 4096]
                self.wfile.write(b"%x\r\n" % len(piece) + piece + b"\r\n")
            self.wfile.write(b"0\r\n\r\n")
        elif head == "truncated" and number(arg) is not None:
            n = int(arg)
            self.send_response(200)
            self.send_header("Content-Length", str(n))
            self.end_headers()
            self.wfile.write(pattern(n // 2))
            self.wfile.flush()
            self.close_connection = True
        elif head == "redirect":
            target = urllib.parse.parse_qs(url.query).get("to", [""])[0]
            self.send_response(302)
            self.send_header("Location", target)
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif head == "hits":
            self.send_body(200, str(count).encode(), "text/plain")
        else:
            self.send_body(404, b"no such route", "text/plain")


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # clients that hang up early are part of the tests


def main():
    server = Server(("127.0.0.1", 0), Handler)
    print(server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdin.read()  # until the test closes the pipe
    os._exit(0)


if __name__ == "__main__":
    main()

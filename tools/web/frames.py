#!/usr/bin/env python3
"""The web page's frame time beside the desktop's, on the same frames.

    tools/web/frames.py [--build build] [--site build-web] [--rounds 1]

Both sides draw every frame of chapter 1 (the playthrough script from launch, then the
storyboard's 2 s) at 960 x 640, at the same virtual times, with the same renderer:
  page     tests/web/drive.js plays the script in headless Chromium (`?test`: stepped
           frame by frame, cross-origin isolated so that its clock ticks in 5 us); the
           page times each renderRunningScene ("draw") and that plus the canvas upload
  native   bench_pelora's BM_ChapterOneEveryFrameDrawn times each renderRunningScene,
           with the page's threads (helpers:0, the calling thread alone) and with the
           desktop's default (band helpers on a machine with the cores)
Several rounds alternate the two, so that a busy machine weighs on both alike; the
table shows each round and the median of the rounds' ratios. The desktop on one thread
still decodes pictures ahead on its two decoding threads, where the page decodes a
screen's pictures inside its first frame: the means and p95s carry that, the medians
hardly. Nothing here passes or fails: the
figures are for reading (speed lives in benchmarks, not tests).

Needs `make web` (the page and playwright-core) and the native build's bench_pelora.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPT = os.path.join(ROOT, "tests", "playthrough", "scripts", "chapter1.txt")


def node_path():
    cache = os.environ.get("PELORA_WEB_CACHE") or os.path.join(
        os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache"), "pelora", "web")
    return os.environ.get("PELORA_WEB_NODE_PATH") or os.path.join(cache, "node", "node_modules")


def page_round(site, work):
    out = os.path.join(work, "page")
    env = dict(os.environ, NODE_PATH=node_path())
    r = subprocess.run(["node", os.path.join(ROOT, "tests", "web", "drive.js"), "--site", site, "--script", SCRIPT,
                        "--out", out], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    try:
        with open(os.path.join(out, "result.json")) as f:
            result = json.load(f)
    except OSError:
        sys.exit("drive.js wrote no result:\n" + r.stdout)
    if r.returncode != 0 or "scriptStats" not in result:
        sys.exit("drive.js failed:\n" + r.stdout + "\n" + str(result.get("failure", "")))
    return result


def native_round(build):
    exe = os.path.join(build, "bench", "bench_pelora")
    r = subprocess.run([exe, "--benchmark_filter=BM_ChapterOneEveryFrameDrawn", "--benchmark_format=json"],
                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    if r.returncode != 0:
        sys.exit(exe + " failed")
    rows = {}
    for b in json.loads(r.stdout)["benchmarks"]:
        helpers = "0" if "helpers:0" in b["name"] else "default"
        rows[helpers] = {"frames": b["frames"], "meanMs": b["drawMeanMs"], "medianMs": b["drawMedianMs"],
                         "p95Ms": b["drawP95Ms"]}
    return rows


def load():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--site", default=os.path.join(ROOT, "build-web"))
    ap.add_argument("--rounds", type=int, default=1)
    a = ap.parse_args()
    if not os.path.exists(os.path.join(a.site, "pelora.wasm")):
        sys.exit("no page in %s (make web)" % a.site)
    rounds = []
    with tempfile.TemporaryDirectory(prefix="pelora-frames-") as work:
        for i in range(a.rounds):
            before = load()
            page = page_round(a.site, work)
            native = native_round(a.build)
            rounds.append({"page": page, "native": native, "load": before + " / " + load()})

    def row(name, stats):
        return "%-34s %7d %9.3f %9.3f %9.3f" % (name, stats["frames"], stats["medianMs"], stats["meanMs"], stats["p95Ms"])

    print("chapter 1, every frame drawn at 960 x 640 (ms a frame)")
    for i, r in enumerate(rounds):
        p, n = r["page"], r["native"]
        iso = "isolated" if p.get("isolated") else "NOT isolated (100 us clock)"
        print("\nround %d (load average before / after: %s; page %s)" % (i + 1, r["load"], iso))
        print("%-34s %7s %9s %9s %9s" % ("", "frames", "median", "mean", "p95"))
        print(row("page: draw", p["scriptStats"]["draw"]))
        print(row("page: draw + canvas upload", p["scriptStats"]["render"]))
        print(row("native, 1 thread (as the page)", n["0"]))
        print(row("native, default band helpers", n["default"]))
    picks = {"page draw": lambda r: r["page"]["scriptStats"]["draw"],
             "page draw + upload": lambda r: r["page"]["scriptStats"]["render"],
             "native 1 thread": lambda r: r["native"]["0"],
             "native default": lambda r: r["native"]["default"]}
    # Each round's ratio (page and desktop measured minutes apart, under about the same
    # load), then the median over the rounds.
    print("\nratios (median of the %d rounds' own):     median     mean" % len(rounds))
    for num, den in [("page draw", "native 1 thread"), ("page draw + upload", "native 1 thread"),
                     ("page draw", "native default")]:
        ratio = {m: statistics.median(picks[num](r)[m] / picks[den](r)[m] for r in rounds) for m in ("medianMs", "meanMs")}
        print("  %-38s %6.2fx  %6.2fx" % (num + " / " + den, ratio["medianMs"], ratio["meanMs"]))
    live = rounds[-1]["page"].get("live") or {}
    if live:
        print("\nnormal page (its own animation frames, not isolated): %d bytes loaded, first frame at %.0f ms, "
              "main menu at %.0f ms" % (live.get("bytes", 0), live.get("firstFrameMs", 0), live.get("mainMenuMs", 0)))


if __name__ == "__main__":
    main()

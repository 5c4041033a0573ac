#!/usr/bin/env python3
"""The web page's frame time beside the desktop's, on the same frames.

    tools/web/frames.py [--build build] [--site build-web] [--rounds 7] [--warm 2]
                        [--also-flags "--js-flags=--no-liftoff"]

Both sides draw every frame of chapter 1 (the playthrough script from launch, then the
storyboard's 2 s) at 960 x 640, at the same virtual times, with the same renderer:
  page     tests/web/drive.js plays the script in headless Chromium (`?test`: stepped
           frame by frame, cross-origin isolated so that its clock ticks in 5 us); the
           page times each renderRunningScene ("draw") and that plus the canvas upload
  native   bench_pelora's BM_ChapterOneEveryFrameDrawn times each renderRunningScene,
           with the page's threads (helpers:0, the calling thread alone) and with the
           desktop's default (band helpers on a machine with the cores)

Warm-up: the browser compiles WebAssembly first with its baseline compiler and moves a
function to its optimizing one once it has run a while (in the background, guided by
what the baseline code saw); which frames were drawn by which code depended on how busy
the machine was. Each round therefore plays the chapter --warm times untimed first,
each play on a new page that the last one opened: the same renderer hands the new page's
identical module the code compiled so far, so the timed play runs on the optimizing
tier's code wherever the chapter runs hot. The table shows the untimed plays' medians.

Several rounds alternate the two sides, each page play between two desktop runs, so
that a busy machine weighs on both alike: a round's ratio is the page's draw median over
the mean of the two desktop medians around it. The figure is the median of the rounds'
ratios, with their spread. It is taken with the
browser's default flags (the command line is printed); --also-flags runs the same rounds
once more with extra Chromium arguments and prints them as an extra line, never as the
figure. The desktop on one thread still decodes pictures ahead on its two decoding
threads, where the page decodes a screen's pictures inside its first frame: the means
and p95s carry that, the medians hardly. Nothing here passes or fails: the figures are
for reading (speed lives in benchmarks, not tests).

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


def page_round(site, work, warm, flags):
    out = os.path.join(work, "page")
    env = dict(os.environ, NODE_PATH=node_path(), PELORA_CHROMIUM_ARGS=flags)
    r = subprocess.run(["node", os.path.join(ROOT, "tests", "web", "drive.js"), "--site", site, "--script", SCRIPT,
                        "--out", out, "--warm", str(warm)], env=env, stdout=subprocess.PIPE,
                       stderr=subprocess.STDOUT, text=True)
    try:
        with open(os.path.join(out, "result.json")) as f:
            result = json.load(f)
        with open(os.path.join(out, "chapter1", "played.json")) as f:
            played = json.load(f)
    except OSError:
        sys.exit("drive.js wrote no result:\n" + r.stdout)
    if r.returncode != 0 or "scriptStats" not in played:
        sys.exit("drive.js failed:\n" + r.stdout + "\n" + str(played.get("failure", "")))
    if played.get("events") is None or played.get("errors"):
        sys.exit("the page had errors: %s" % played.get("errors"))
    played["browser"] = result
    return played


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
        return f.read().split()[0]


def spread(values):
    """min .. max, and the middle half (quartiles) when there are enough values."""
    v = sorted(values)
    text = "%.2f .. %.2f" % (v[0], v[-1])
    if len(v) >= 4:
        q = statistics.quantiles(v, n=4, method="inclusive")
        text += ", middle half %.2f .. %.2f" % (q[0], q[2])
    return text


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--site", default=os.path.join(ROOT, "build-web"))
    ap.add_argument("--rounds", type=int, default=7)
    ap.add_argument("--warm", type=int, default=2, help="untimed plays before the timed one (default 2)")
    ap.add_argument("--also-flags", default="", help="extra Chromium arguments for a second set of rounds")
    a = ap.parse_args()
    if not os.path.exists(os.path.join(a.site, "pelora.wasm")):
        sys.exit("no page in %s (make web)" % a.site)
    if os.environ.get("PELORA_CHROMIUM_ARGS"):
        sys.exit("PELORA_CHROMIUM_ARGS is set: the figure is taken with the browser's default flags "
                 "(use --also-flags for others)")
    configs = [""] + ([a.also_flags] if a.also_flags else [])
    rounds = {c: [] for c in configs}
    with tempfile.TemporaryDirectory(prefix="pelora-frames-") as work:
        for i in range(a.rounds):
            # native, page, native (, other page, native): each page play has a desktop
            # run just before and just after it, and its ratio is to their mean.
            native = native_round(a.build)
            for flags in configs:
                before = load()
                page = page_round(a.site, work, a.warm, flags)
                after = native_round(a.build)
                rounds[flags].append({"page": page, "native": [native, after], "load": before + "/" + load()})
                native = after

    first = rounds[""][0]["page"]["browser"]
    print("chapter 1, every frame drawn at 960 x 640 (ms a frame)")
    print("browser: %s, %s" % (first.get("version", "?"), first.get("v8", "?")))
    print("its command line (Playwright's switches and the driver's; no --js-flags):\n  %s"
          % first.get("commandLine", " ".join(first.get("args", []))))
    print("each round: %d untimed play%s, then the timed one, each on a page the last one opened; the page %s" %
          (a.warm, "" if a.warm == 1 else "s",
           "cross-origin isolated (5 us clock)" if rounds[""][0]["page"].get("isolated") else "NOT isolated (100 us clock)"))

    def both(r, helpers, key):
        return statistics.mean(n[helpers][key] for n in r["native"])

    def figures(flags):
        rs = rounds[flags]
        print("\n%s" % ("default flags" if not flags else "extra flags (not the figure): " + flags))
        print("%5s %9s | %-19s | %-11s | %-18s | %-14s | %6s" % (
            "round", "load", "page draw med/mean", "untimed med", "native 1t med/mean", "native default", "ratio"))
        ratios, means = [], []
        for i, r in enumerate(rs):
            d = r["page"]["scriptStats"]["draw"]
            warm = " ".join("%.3f" % w["draw"]["medianMs"] for w in r["page"].get("warmStats") or []) or "-"
            nmed, nmean = both(r, "0", "medianMs"), both(r, "0", "meanMs")
            ratio = d["medianMs"] / nmed
            ratios.append(ratio)
            means.append(d["meanMs"] / nmean)
            print("%5d %9s | %8.3f / %8.3f | %11s | %7.3f / %8.3f | %14.3f | %5.2fx" % (
                i + 1, r["load"], d["medianMs"], d["meanMs"], warm, nmed, nmean, both(r, "default", "medianMs"),
                ratio))
        page_med = statistics.median(r["page"]["scriptStats"]["draw"]["medianMs"] for r in rs)
        upload_med = statistics.median(r["page"]["scriptStats"]["render"]["medianMs"] for r in rs)
        native_med = statistics.median(both(r, "0", "medianMs") for r in rs)
        native_def = statistics.median(both(r, "default", "medianMs") for r in rs)
        print("page draw / native one thread, median of the %d rounds' ratios: %.2fx (%s); of the means: %.2fx" % (
            len(rs), statistics.median(ratios), spread(ratios), statistics.median(means)))
        print("medians over the rounds: page draw %.3f ms (with the canvas upload %.3f ms), native one thread "
              "%.3f ms, native default %.3f ms" % (page_med, upload_med, native_med, native_def))
        return statistics.median(ratios)

    figure = figures("")
    for flags in configs[1:]:
        figures(flags)
    print("\nfigure (default flags): page draw / native one thread = %.2fx" % figure)
    # Other work on the machine (another build, another test run) weighs on the two sides
    # unevenly even seconds apart: say so rather than let a busy run pass for a steady one.
    busiest = max(float(x) for rs in rounds.values() for r in rs for x in r["load"].split("/"))
    if busiest > max(1.0, (os.cpu_count() or 1) / 8):
        print("note: the load average reached %.1f on %d cores during the rounds; on a busy machine the "
              "rounds' ratios spread and the figure moves with them (take it on a quiet one)" % (busiest, os.cpu_count() or 1))


if __name__ == "__main__":
    main()

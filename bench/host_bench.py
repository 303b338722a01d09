#!/usr/bin/env python3
"""Host benchmarks against a bare Qt WebEngine program, as ratios of pairs.

Both programs load the same page (bench/app) from a custom scheme out of
memory; the page measures page -> host -> page round trips itself. Measured:
start to the page's load event, mean round trip over 1,000 sequential and
10,000 concurrent calls, and total memory (Pss of every process of the tree,
its lowest over two seconds after the round trips).
Also: the start of the same page packed with 2,000 more files (about 54 MB,
a third of them encrypted scripts) against the one-page application, the
size of the packed one-page application, and the start of a real
single-page application (an empty TiddlyWiki, about 2.5 MB, built from its
npm package at bench time and packed with its page encrypted) to its load
event against the bare engine loading the same file. The start is also
given against the bare program keeping its profile on disk, as the host
does (its storage, cookies and cache are opened before the first page),
and the round trips against the bare program with the host's two safety
measures on the message path (a second script world that relays the page's
messages with their origin, and replies that run only in a document of the
application's origin), which shows what those measures cost.

Every figure is a ratio taken within one round: the programs of a round run
one after the other (the order reversed every round), so both sides of a
ratio meet the same machine load. The first round warms the file cache and
is dropped. Printed: the median of the rounds' ratios, their interquartile
range and their minimum and maximum.

Environment: BENCH_PAIRS (rounds, default 10), BENCH_NICE (the measured
programs' priority when run as root, default -10; 0 leaves it), BUILD_DIR, and
BRENNIMAR_HOST / BRENNIMAR_PACK / BRENNIMAR_BARE for binaries outside the
build folder (a private copy, while others relink the build).
"""
import json
import os
import random
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.environ.get("BUILD_DIR", os.path.join(ROOT, "build"))
PAIRS = max(2, int(os.environ.get("BENCH_PAIRS", "10")))
WARMUP = 1
TIDDLYWIKI = os.environ.get("BENCH_TIDDLYWIKI", "tiddlywiki@5.4.1")
# The measured programs run ahead of other work on a shared machine (both
# sides alike); raising a priority needs root, so others run at their own.
NICE = int(os.environ.get("BENCH_NICE", "-10")) if os.geteuid() == 0 else 0


def start_xvfb():
    r, w = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            pass_fds=[w], stderr=subprocess.DEVNULL)
    os.close(w)
    display = b""
    while not display.endswith(b"\n"):
        chunk = os.read(r, 16)
        if not chunk:
            raise RuntimeError("Xvfb did not start")
        display += chunk
    os.close(r)
    return proc, ":" + display.decode().strip()


def processes():
    """pid -> (ppid, command line) of every process."""
    out = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    ppid = int(f.read().rsplit(")", 1)[1].split()[1])
                with open(f"/proc/{entry}/cmdline", "rb") as f:
                    cmd = f.read().replace(b"\0", b" ").decode(errors="replace").strip()
                out[int(entry)] = (ppid, cmd)
            except OSError:
                pass
    return out


def tree(pid):
    """pid and every descendant."""
    children = {}
    for p, (ppid, _) in processes().items():
        children.setdefault(ppid, []).append(p)
    out, todo = [], [pid]
    while todo:
        p = todo.pop()
        out.append(p)
        todo.extend(children.get(p, []))
    return out


def other_engines():
    """Browser engines and hosts of others running now (ours are all ended between runs)."""
    mine = set(tree(os.getpid()))
    return sorted(cmd.split()[0].rsplit("/", 1)[-1] for p, (_, cmd) in processes().items()
                  if p not in mine and cmd and ("QtWebEngineProcess" in cmd or "brennimar" in cmd.split()[0]
                                                or "bare_webengine" in cmd.split()[0]))


def load_average():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def memory_kb(pid):
    """Pss and private memory (Private_Clean + Private_Dirty) of the tree. Pss
    shares pages with every process that maps them, other developers' browser
    engines too; private memory is the part no other process can change."""
    pss = private = 0
    for p in tree(pid):
        try:
            with open(f"/proc/{p}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Pss:"):
                        pss += int(line.split()[1])
                    elif line.startswith(("Private_Clean:", "Private_Dirty:")):
                        private += int(line.split()[1])
        except OSError:
            pass
    return pss, private


def run_once(cmd, env, stream, full=True):
    """Starts a program and reads the page's BENCH lines; `full` waits for the
    round trips and the memory too, otherwise the load event ends the run."""
    t0 = time.time()
    proc = subprocess.Popen(cmd, env=env, stdout=subprocess.PIPE if stream == "stdout" else subprocess.DEVNULL,
                            stderr=subprocess.PIPE if stream == "stderr" else subprocess.DEVNULL,
                            text=True, start_new_session=True,
                            preexec_fn=(lambda: os.setpriority(os.PRIO_PROCESS, 0, NICE)) if NICE else None)
    pipe = proc.stdout if stream == "stdout" else proc.stderr
    loaded = result = None
    deadline = time.time() + 180
    try:
        for line in pipe:
            if "BENCH loaded " in line:
                loaded = json.loads(line.split("BENCH loaded ", 1)[1]) / 1000.0 - t0
                if not full:
                    break
            elif "BENCH result " in line:
                result = json.loads(line.split("BENCH result ", 1)[1])
            elif "BENCH done" in line:
                break
            if time.time() > deadline:
                break
        memory = (0, 0)
        if full:
            # The engine's memory swings by a third while it collects its
            # garbage; its floor over two seconds is what stays.
            time.sleep(1.0)
            samples = []
            for _ in range(9):
                samples.append(memory_kb(proc.pid))
                time.sleep(0.25)
            memory = (min(m[0] for m in samples), min(m[1] for m in samples))
    finally:
        os.killpg(proc.pid, signal.SIGKILL)
        proc.wait()
        pipe.close()
    if loaded is None or (full and result is None):
        raise RuntimeError("no result from " + " ".join(cmd))
    if not full:
        return {"start": loaded}
    return {"start": loaded, "seq": result["sequentialMeanMs"], "par": result["parallelMeanMs"], "pss": memory[0], "private": memory[1]}


def add_many_files(folder, count=2000, total=54_000_000):
    """Scripts, style sheets and pictures in 20 subfolders, `total` bytes in all."""
    rng = random.Random(42)
    words = ["function", "return", "const", "value", "document", "window", "style", "margin", "padding",
             "color", "the", "and", "of", "data", "=>", "{", "}", ";\n"]
    avg = total // count
    for i in range(count):
        size = avg // 2 + rng.randrange(avg)
        sub = os.path.join(folder, f"part{i % 20}")
        os.makedirs(sub, exist_ok=True)
        if i % 3 == 2:
            name, data = f"picture{i}.png", b"\x89" + os.urandom(size - 1)
        else:
            text = " ".join(rng.choice(words) for _ in range(size // 4 + 1))
            name = f"module{i}.js" if i % 3 == 0 else f"sheet{i}.css"
            data = text.encode()[:size]
        with open(os.path.join(sub, name), "wb") as f:
            f.write(data)


LOAD_REPORTER = b"<script>window.addEventListener('load', function () { console.log('BENCH loaded ' + Date.now()); });</script>"


def build_wiki(folder):
    """An empty TiddlyWiki single file as `folder`/index.html, built with the
    npm package's own command line (cached under the build folder); the
    reason when it cannot be had."""
    if not shutil.which("npm") or not shutil.which("node"):
        return "npm or node is not installed"
    cache = os.path.join(BUILD, "bench-cache", "npm")
    tw = os.path.join(cache, "node_modules", "tiddlywiki", "tiddlywiki.js")
    version = TIDDLYWIKI.rsplit("@", 1)[-1]
    try:
        with open(os.path.join(os.path.dirname(tw), "package.json")) as f:
            have = json.load(f).get("version")
    except OSError:
        have = None
    if have != version:
        os.makedirs(cache, exist_ok=True)
        try:
            done = subprocess.run(["npm", "install", "--prefix", cache, "--no-audit", "--no-fund", "--loglevel=error",
                                   TIDDLYWIKI], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                                  timeout=300)
        except subprocess.TimeoutExpired:
            return "npm install timed out (is the npm registry reachable?)"
        if done.returncode != 0 or not os.path.exists(tw):
            return "npm install " + TIDDLYWIKI + " failed: " + (done.stderr.strip().splitlines() or ["?"])[-1]
    source = os.path.join(os.path.dirname(folder), "wiki-source")
    for args in ([source, "--init", "empty"], [source, "--build", "index"]):
        done = subprocess.run(["node", tw] + args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                              timeout=300)
        if done.returncode != 0:
            return "tiddlywiki " + " ".join(args[1:]) + " failed: " + done.stderr.strip()[-200:]
    with open(os.path.join(source, "output", "index.html"), "rb") as f:
        html = f.read()
    head = html.find(b"<head>")
    if head < 0:
        return "the built wiki has no <head>"
    head += len(b"<head>")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "index.html"), "wb") as f:
        f.write(html[:head] + LOAD_REPORTER + html[head:])
    return None


def pack(packer, host, folder, out):
    subprocess.run([packer, "--init", folder], check=True, stdout=subprocess.DEVNULL)
    name = os.path.basename(folder) + ".web"
    subprocess.run([packer, os.path.join(folder, name), "-o", out, "--host", host], check=True,
                   stdout=subprocess.DEVNULL)


def spread(ratios):
    """median, first and third quartile, minimum, maximum."""
    q1, med, q3 = statistics.quantiles(ratios, n=4, method="inclusive")
    return med, q1, q3, min(ratios), max(ratios)


def main():
    packer = os.environ.get("BRENNIMAR_PACK", os.path.join(BUILD, "src/pack/brennimar-pack"))
    host = os.environ.get("BRENNIMAR_HOST", os.path.join(BUILD, "src/host/brennimar-host"))
    bare = os.environ.get("BRENNIMAR_BARE", os.path.join(BUILD, "bench/bare_webengine"))
    for exe in (packer, host, bare):
        if not os.path.exists(exe):
            sys.exit(f"missing {exe}: build first (./scripts/build)")
    work = tempfile.mkdtemp(prefix="brn-hostbench-")
    try:
        app = os.path.join(work, "benchapp")
        shutil.copytree(os.path.join(ROOT, "bench/app"), app)
        packed = os.path.join(work, "benchapp-packed")
        pack(packer, host, app, packed)
        big = os.path.join(work, "bigapp")
        shutil.copytree(os.path.join(ROOT, "bench/app"), big)
        add_many_files(big)
        big_packed = os.path.join(work, "bigapp-packed")
        pack(packer, host, big, big_packed)
        wiki = os.path.join(work, "wiki")
        wiki_packed = os.path.join(work, "wiki-packed")
        wiki_skipped = build_wiki(wiki)
        if not wiki_skipped:
            pack(packer, host, wiki, wiki_packed)

        xvfb, display = start_xvfb()
        env = dict(os.environ, DISPLAY=display, XDG_CONFIG_HOME=os.path.join(work, "config"),
                   XDG_DATA_HOME=os.path.join(work, "data"))
        if os.geteuid() == 0:
            env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
        programs = [
            ("host", lambda: run_once([packed, "--debug"], env, "stderr")),
            ("bare", lambda: run_once([bare, app], env, "stdout")),
            # The host keeps its pages' storage and cache on disk; so does this one.
            ("bareondisk", lambda: run_once([bare, app], dict(env, BARE_PROFILE_DIR=os.path.join(work, "bareprofile")),
                                            "stdout", full=False)),
            ("bareguarded", lambda: run_once([bare, app], dict(env, BARE_GUARDED="1"), "stdout")),
            ("big", lambda: run_once([big_packed, "--debug"], env, "stderr")),
        ]
        if not wiki_skipped:
            programs += [
                ("wikihost", lambda: run_once([wiki_packed, "--debug"], env, "stderr", full=False)),
                ("wikibare", lambda: run_once([bare, wiki], env, "stdout", full=False)),
            ]
        others_before = other_engines()
        load_before = load_average()
        t_start = time.time()
        rounds = []
        try:
            for i in range(WARMUP + PAIRS):
                order = programs if i % 2 == 0 else list(reversed(programs))
                results = {name: run() for name, run in order}
                if i >= WARMUP:
                    rounds.append(results)
        finally:
            xvfb.terminate()
            xvfb.wait()
        others_after = other_engines()

        print(f"{PAIRS} rounds after {WARMUP} dropped warm-up round; in each the programs run one after the other, "
              f"the order reversed every round; one Xvfb display 1280x1024x24 for all; {time.time() - t_start:.0f} s")
        print(f"load average at start {load_before}, at end {load_average()} ({os.cpu_count()} cores); "
              f"measured programs at nice {NICE}")
        for when, others in (("start", others_before), ("end", others_after)):
            names = sorted(set(others))
            print(f"other hosts or browser engines running at {when}: " +
                  (", ".join(f"{n} x{others.count(n)}" for n in names) if others else "none"))
        print("ratios: median of the rounds' ratios, interquartile range, minimum-maximum")

        def row(title, num, den, key, unit, goal, scale=1.0):
            a = statistics.median(r[num][key] for r in rounds) * scale
            b = statistics.median(r[den][key] for r in rounds) * scale
            med, q1, q3, lo, hi = spread([r[num][key] / r[den][key] for r in rounds])
            print(f"{title:44s} {num:8s} {a:9.3f} {unit:2s} {den:8s} {b:9.3f} {unit:2s} ratio {med:5.2f}x  "
                  f"IQR {q1:4.2f}-{q3:4.2f}  min-max {lo:4.2f}-{hi:4.2f}  (goal {goal})")

        row("start to the page's load event", "host", "bare", "start", "s", "<= 1.05x")
        row("  the same, bare with its profile on disk", "host", "bareondisk", "start", "s", "-")
        row("round trip, 1,000 sequential calls (mean)", "host", "bare", "seq", "ms", "<= 1.15x")
        row("round trip, 10,000 calls at once (mean)", "host", "bare", "par", "ms", "<= 1.15x")
        row("  1,000 sequential, bare guarded as the host", "host", "bareguarded", "seq", "ms", "-")
        row("  10,000 at once, bare guarded as the host", "host", "bareguarded", "par", "ms", "-")
        row("total memory, Pss of all processes", "host", "bare", "pss", "MB", "<= 1.03x", 1 / 1000)
        row("  the same, bare guarded as the host", "host", "bareguarded", "pss", "MB", "-", 1 / 1000)
        row("private memory of all processes", "host", "bare", "private", "MB", "-", 1 / 1000)
        size = os.path.getsize(big_packed) / 1e6
        row("start, 2,000 files (%.0f MB packed) / one page" % size, "big", "host", "start", "s", "<= 1.05x")
        if wiki_skipped:
            print(f"{'start to load, TiddlyWiki (2.5 MB, encrypted)':44s} skipped: {wiki_skipped}")
        else:
            title = "start to load, TiddlyWiki %.1f MB, encrypted" % (os.path.getsize(os.path.join(wiki, "index.html")) / 1e6)
            row(title, "wikihost", "wikibare", "start", "s", "<= 1.05x")
        print(f"{'packed one-page application':44s} {os.path.getsize(packed) / 1e6:.2f} MB  (goal <= 2 MB)")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Host benchmarks against a bare Qt WebEngine program, as ratios from one run.

Both programs load the same page (bench/app) from a custom scheme out of
memory; the page measures page -> host -> page round trips itself. Measured:
start to the page's load event, mean round trip over 1,000 sequential and
10,000 concurrent calls, and total memory (Pss of every process of the tree).
Also: the start of the same page packed with 2,000 more files (about 54 MB,
a third of them encrypted scripts) against the one-page application, and
the size of the packed one-page application.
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
RUNS = int(os.environ.get("BENCH_RUNS", "3"))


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


def tree(pid):
    """pid and every descendant."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    ppid = int(f.read().rsplit(")", 1)[1].split()[1])
                children.setdefault(ppid, []).append(int(entry))
            except OSError:
                pass
    out, todo = [], [pid]
    while todo:
        p = todo.pop()
        out.append(p)
        todo.extend(children.get(p, []))
    return out


def pss_kb(pid):
    total = 0
    for p in tree(pid):
        try:
            with open(f"/proc/{p}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Pss:"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


def run_once(cmd, env, stream):
    t0 = time.time()
    proc = subprocess.Popen(cmd, env=env, stdout=subprocess.PIPE if stream == "stdout" else subprocess.DEVNULL,
                            stderr=subprocess.PIPE if stream == "stderr" else subprocess.DEVNULL,
                            text=True, start_new_session=True)
    pipe = proc.stdout if stream == "stdout" else proc.stderr
    loaded = result = None
    deadline = time.time() + 180
    for line in pipe:
        if "BENCH loaded " in line:
            loaded = json.loads(line.split("BENCH loaded ", 1)[1]) / 1000.0 - t0
        elif "BENCH result " in line:
            result = json.loads(line.split("BENCH result ", 1)[1])
        elif "BENCH done" in line:
            break
        if time.time() > deadline:
            break
    time.sleep(1.0)  # let the engine settle before reading memory
    memory = pss_kb(proc.pid)
    os.killpg(proc.pid, signal.SIGKILL)
    proc.wait()
    if loaded is None or result is None:
        raise RuntimeError("no result from " + " ".join(cmd))
    return {"start": loaded, "seq": result["sequentialMeanMs"], "par": result["parallelMeanMs"], "pss": memory}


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


def main():
    pack = os.path.join(BUILD, "src/pack/brennimar-pack")
    host = os.path.join(BUILD, "src/host/brennimar-host")
    bare = os.path.join(BUILD, "bench/bare_webengine")
    for exe in (pack, host, bare):
        if not os.path.exists(exe):
            sys.exit(f"missing {exe}: build first (./scripts/build)")
    work = tempfile.mkdtemp(prefix="brn-hostbench-")
    try:
        app = os.path.join(work, "benchapp")
        shutil.copytree(os.path.join(ROOT, "bench/app"), app)
        subprocess.run([pack, "--init", app], check=True, stdout=subprocess.DEVNULL)
        packed = os.path.join(work, "benchapp-packed")
        subprocess.run([pack, os.path.join(app, "benchapp.web"), "-o", packed, "--host", host], check=True,
                       stdout=subprocess.DEVNULL)
        big = os.path.join(work, "bigapp")
        shutil.copytree(os.path.join(ROOT, "bench/app"), big)
        add_many_files(big)
        subprocess.run([pack, "--init", big], check=True, stdout=subprocess.DEVNULL)
        big_packed = os.path.join(work, "bigapp-packed")
        subprocess.run([pack, os.path.join(big, "bigapp.web"), "-o", big_packed, "--host", host], check=True,
                       stdout=subprocess.DEVNULL)
        xvfb, display = start_xvfb()
        env = dict(os.environ, DISPLAY=display, XDG_CONFIG_HOME=os.path.join(work, "config"),
                   XDG_DATA_HOME=os.path.join(work, "data"))
        if os.geteuid() == 0:
            env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
        try:
            host_runs, bare_runs, big_runs = [], [], []
            for _ in range(RUNS):  # alternate, so all meet the same machine load
                bare_runs.append(run_once([bare, app], env, "stdout"))
                host_runs.append(run_once([packed, "--debug"], env, "stderr"))
                big_runs.append(run_once([big_packed, "--debug"], env, "stderr"))
        finally:
            xvfb.terminate()
        med = lambda runs, key: statistics.median(r[key] for r in runs)
        print(f"runs: {RUNS} of each, alternating; medians")
        rows = [
            ("start to first completed navigation", "start", "s", "<= 1.15x"),
            ("round trip, 1,000 sequential calls (mean)", "seq", "ms", "<= 1.3x"),
            ("round trip, 10,000 calls at once (mean)", "par", "ms", "<= 1.3x"),
            ("total memory, Pss of all processes", "pss", "kB", "<= 1.05x"),
        ]
        for title, key, unit, goal in rows:
            h, b = med(host_runs, key), med(bare_runs, key)
            print(f"{title:45s} host {h:10.3f} {unit:2s}  bare {b:10.3f} {unit:2s}  ratio {h / b:5.2f}x  (goal {goal})")
        g, h = med(big_runs, "start"), med(host_runs, "start")
        size = os.path.getsize(big_packed) / 1e6
        print(f"{'start, 2,000 files (%.0f MB packed) / one page' % size:45s} big  {g:10.3f} s   page {h:10.3f} s   "
              f"ratio {g / h:5.2f}x  (goal <= 1.10x)")
        print(f"{'packed one-page application':45s} {os.path.getsize(packed) / 1e6:.2f} MB  (goal <= 2 MB)")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()

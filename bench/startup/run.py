#!/usr/bin/env python3
"""Start-up benchmark of the Linux edition against WebKitGTK's bare MiniBrowser.

Both load the same loopback page (bench/startup/site, served by demo/serve.py on the demo
port, so the linux-demo build's home address points at it), on one virtual display, in
alternating runs. For each run it measures the time from launch to the page's load event (the
page reports it to the server, whose request log carries the time) and, 3 s later, the
proportional set size (PSS) of the whole process tree: the program and the web processes.

  bench/startup/run.py [--runs N] [--app build/linux-demo/bundle/veltrin_delivery_app]

Run scripts/run or `cmake --build --preset linux-demo` first. Prints a table and the ratio
against the targets (time at most 1.1 x MiniBrowser's, PSS at most MiniBrowser's + 25 MiB).
"""
import argparse
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"
PORT = 47800
URL = "http://127.0.0.1:%d/" % PORT


def tree(pid):
    """The process and all its descendants, from /proc."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            children.setdefault(int(fields[1]), []).append(int(entry))
        except (OSError, IndexError):
            pass
    out, todo = [], [pid]
    while todo:
        p = todo.pop()
        out.append(p)
        todo.extend(children.get(p, []))
    return out


def pss_kib(pids):
    total = 0
    for p in pids:
        try:
            with open("/proc/%d/smaps_rollup" % p) as f:
                for line in f:
                    if line.startswith("Pss:"):
                        total += int(line.split()[1])
                        break
        except OSError:
            pass
    return total


def load_times(log):
    try:
        with open(log) as f:
            return [float(line.split()[0]) for line in f if "GET /beacon?loaded=" in line]
    except OSError:
        return []


def one_run(command, env, log, work):
    before = len(load_times(log))
    out = open(os.path.join(work, "program.out"), "ab")
    start = time.time()
    proc = subprocess.Popen(command, env=env, stdout=out, stderr=out, start_new_session=True)
    try:
        deadline = start + 30
        while len(load_times(log)) <= before:
            if time.time() > deadline or proc.poll() is not None:
                raise RuntimeError("%s: no load event within 30 s" % command[0])
            time.sleep(0.005)
        loaded = load_times(log)[before]
        time.sleep(3)
        pss = pss_kib(tree(proc.pid))
        return loaded - start, pss
    finally:
        try:
            os.killpg(proc.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.wait()
        time.sleep(0.5)


def main():
    parser = argparse.ArgumentParser(description="Start-up time and memory against MiniBrowser")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--app", default=os.path.join(ROOT, "build/linux-demo/bundle/veltrin_delivery_app"))
    args = parser.parse_args()
    for program in (args.app, MINIBROWSER):
        if not os.access(program, os.X_OK):
            sys.exit("missing %s (build the linux-demo preset; MiniBrowser comes with libwebkit2gtk-4.1-0)" % program)

    work = tempfile.mkdtemp(prefix="veltrin-bench-")
    log = os.path.join(work, "requests.log")
    display_file = os.path.join(work, "display")
    # Xvfb picks a free display number and writes it to descriptor 3.
    xvfb = subprocess.Popen(["sh", "-c", "exec Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>'%s'"
                             % display_file], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    server = subprocess.Popen([sys.executable, os.path.join(ROOT, "demo/serve.py"), "--port", str(PORT), "--root",
                               os.path.join(ROOT, "bench/startup/site"), "--log", log],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    try:
        for _ in range(100):
            if os.path.exists(display_file) and os.path.getsize(display_file) > 0:
                break
            time.sleep(0.1)
        display = ":" + open(display_file).read().strip()
        if not server.stdout.readline().startswith(b"Serving"):
            raise RuntimeError("the page server did not start (is port %d taken?)" % PORT)
        home = os.path.join(work, "home")
        env = dict(os.environ, DISPLAY=display, HOME=home, XDG_DATA_HOME=home + "/data",
                   XDG_CACHE_HOME=home + "/cache", XDG_CONFIG_HOME=home + "/config", NO_AT_BRIDGE="1")
        programs = {"veltrin_delivery_app": [args.app], "MiniBrowser": [MINIBROWSER, URL]}
        results = {name: [] for name in programs}
        # One warm-up each (disk caches), then alternating measured runs.
        for name, command in programs.items():
            one_run(command, env, log, work)
        for i in range(args.runs):
            for name, command in programs.items():
                results[name].append(one_run(command, env, log, work))
        print("%-22s %12s %12s   (median of %d runs)" % ("", "load event", "PSS", args.runs))
        medians = {}
        for name, runs in results.items():
            t = statistics.median(r[0] for r in runs)
            m = statistics.median(r[1] for r in runs) / 1024.0
            medians[name] = (t, m)
            print("%-22s %10.0f ms %9.1f MiB   runs: %s" % (name, t * 1000, m,
                  ", ".join("%.0f ms/%.0f MiB" % (r[0] * 1000, r[1] / 1024.0) for r in runs)))
        (ta, ma), (tm, mm) = medians["veltrin_delivery_app"], medians["MiniBrowser"]
        print("time ratio %.2f (target <= 1.10): %s" % (ta / tm, "met" if ta <= 1.1 * tm else "NOT met"))
        print("PSS difference %+.1f MiB (target <= +25 MiB): %s" % (ma - mm, "met" if ma - mm <= 25 else "NOT met"))
    finally:
        server.terminate()
        xvfb.terminate()
        server.wait()
        xvfb.wait()
    return 0


if __name__ == "__main__":
    sys.exit(main())

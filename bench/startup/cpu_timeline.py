#!/usr/bin/env python3
"""Where each process's main thread spends a start: the application and MiniBrowser, one start
each, recorded with the kernel's scheduler events (perf, as root), printed as 10 ms rows of the
time each main thread ran (one # per millisecond), with the moments the programs and their web
and network processes were started and the home page was asked for and loaded.

  bench/startup/cpu_timeline.py [--app build/linux-demo/bundle/veltrin_delivery_app] [--until 450]

Needs `perf` (linux-perf) and the same set-up as run.py (the linux-demo build, port 47800 free).
Each program is started once unrecorded first (disk caches).
"""
import argparse
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run  # noqa: E402  (the benchmark's own paths and server)

EVENTS = ["sched:sched_switch", "sched:sched_wakeup", "sched:sched_process_exec"]


def record(command, env, work, log):
    """One start of command under perf; returns ((launch as wall time, as monotonic time), the
    recording's path)."""
    warm = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            start_new_session=True)
    time.sleep(2)
    os.killpg(warm.pid, 15)
    warm.wait()
    open(log, "w").close()
    data = os.path.join(work, "perf.data")
    perf = subprocess.Popen(["perf", "record", "-k", "CLOCK_MONOTONIC", "-a", "-o", data] +
                            sum((["-e", e] for e in EVENTS), []) + ["--", "sleep", "2"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(0.4)
    launch = (time.time(), time.monotonic())
    proc = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            start_new_session=True)
    perf.wait()
    os.killpg(proc.pid, 15)
    proc.wait()
    return launch, data


def main_thread_slices(data, mono, until):
    """The run slices of each process's main thread (pid == tid), in ms from the launch."""
    out = subprocess.run(["perf", "sched", "timehist", "-i", data], capture_output=True, text=True).stdout
    slices = {}
    for line in out.splitlines():
        f = line.split()
        if len(f) < 6 or not re.match(r"\d+\.\d+$", f[0]):
            continue
        m = re.match(r"(.+)\[(\d+)\]$", f[2])  # a main thread shows its pid alone
        if not m:
            continue
        end = (float(f[0]) - mono) * 1000
        try:
            ran = float(f[5])
        except ValueError:
            continue
        if -5 < end < until + 50:
            slices.setdefault(f[2], []).append((end - ran, end))
    return slices


def execs(data, mono):
    out = subprocess.run(["perf", "script", "-i", data, "-F", "comm,pid,time,event,trace"],
                         capture_output=True, text=True).stdout
    found = []
    for line in out.splitlines():
        m = re.search(r"(\d+\.\d+):\s+sched:sched_process_exec: filename=(\S+)", line)
        if m and float(m.group(1)) >= mono - 0.01:
            found.append(((float(m.group(1)) - mono) * 1000, os.path.basename(m.group(2))))
    return found


def show(name, launch, data, log, until):
    wall, mono = launch
    requests = [((float(line.split()[0]) - wall) * 1000, line.split()[2]) for line in open(log)]
    marks = {}
    for at, path in requests:
        label = "asked for /" if path == "/" else "load event" if path.startswith("/beacon?loaded=") else None
        if label and label not in marks:
            marks[label] = at
    for at, program in execs(data, mono):
        # Only the program and its web engine's processes (perf's own timer starts meanwhile).
        if program.startswith((name, "WebKit")):
            marks.setdefault(program + " started", at)
    slices = main_thread_slices(data, mono, until)
    # The program, then its web and network processes (the first of each, by the time it ran).
    busiest = sorted(slices, key=lambda k: -sum(b - a for a, b in slices[k]))
    shown = []
    for kind in (name[:15], "WebKitWebProces", "WebKitNetworkPr"):
        shown += [k for k in busiest if k.startswith(kind)][:1]
    print("\n%s: %s" % (name, ", ".join("%s %.0f ms" % (label, at) for label, at in sorted(marks.items(),
                                                                                         key=lambda kv: kv[1]))))
    print("  ms  " + "".join("%-13s" % re.sub(r"\[\d+\]$", "", k)[:12] for k in shown))
    for start in range(0, until, 10):
        cells = []
        for k in shown:
            busy = sum(max(0.0, min(e, start + 10) - max(s, start)) for s, e in slices[k])
            cells.append("%-13s" % ("#" * int(round(busy))))
        here = [label for label, at in marks.items() if start <= at < start + 10]
        print("%5d " % start + "".join(cells) + ("  <- " + ", ".join(here) if here else ""))


def main():
    parser = argparse.ArgumentParser(description="Main-thread CPU over a start, against MiniBrowser")
    parser.add_argument("--app", default=os.path.join(run.ROOT, "build/linux-demo/bundle/veltrin_delivery_app"))
    parser.add_argument("--until", type=int, default=450, help="ms from the launch to show")
    args = parser.parse_args()
    work, log, xvfb, server, env = run.start_display_and_site("veltrin-cpu-")
    try:
        for name, command in (("veltrin_delivery_app", [args.app]), ("MiniBrowser", [run.MINIBROWSER, run.URL])):
            launch, data = record(command, env, work, log)
            show(name, launch, data, log, args.until)
    finally:
        run.stop_display_and_site(xvfb, server)
    return 0


if __name__ == "__main__":
    sys.exit(main())

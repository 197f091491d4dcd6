#!/usr/bin/env python3
"""Start-up benchmark of the Linux edition against WebKitGTK's bare MiniBrowser.

Both load the same loopback page (bench/startup/site, served by demo/serve.py on the demo
port, so the linux-demo build's home address points at it), on one virtual display, in
alternating runs. For each run it measures the time from launch to the page's load event (the
page reports it to the server, whose request log carries the time) and, 3 s later, the
proportional set size (PSS) of the whole process tree: the program and the web processes.

  bench/startup/run.py [--runs N] [--app build/linux-demo/bundle/veltrin_delivery_app]

Run scripts/run or `cmake --build --preset linux-demo` first. Prints a table, the timeline of
each start (from launch: the application's library loaded, the window shown, the web process
started, the home page requested, its load event) and the ratio against the targets (time at
most 0.9 x MiniBrowser's, PSS at most MiniBrowser's + 8 MiB), with the PSS of each kind of
process (the program, its web and network processes). MiniBrowser also runs with its
window made the application's size as it maps: the memory target is taken against that run,
so that it counts what the application adds and not the larger page it draws (the difference
against MiniBrowser's own window is printed too).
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


def pss_by_process(pids, program):
    """The tree's PSS by kind of process: the program itself, its web processes, its network
    process and the rest, in KiB."""
    kinds = {}
    for p in pids:
        try:
            with open("/proc/%d/comm" % p) as f:
                comm = f.read().strip()
        except OSError:
            continue
        kind = ("web process" if comm.startswith("WebKitWebProces") else
                "network process" if comm.startswith("WebKitNetworkP") else
                "program" if p == program else "other")
        kinds[kind] = kinds.get(kind, 0) + pss_kib([p])
    return kinds


def request_times(log, marker):
    try:
        with open(log) as f:
            return [float(line.split()[0]) for line in f if marker in line]
    except OSError:
        return []


def load_times(log):
    return request_times(log, "GET /beacon?loaded=")


SAME_SIZE = "MiniBrowser 1280x820"

# The stages of a start, in the order they usually come; each is the moment it was first seen.
STAGES = ["engine loaded", "window shown", "web process", "request sent", "load event"]


class MapWatch:
    """The first top-level window (not override-redirect) mapped on the display after arm(): the
    moment a program shows its window (the Linux edition shows its window after its first frame). Xlib through ctypes:
    the root window's substructure events, polled on a thread of its own."""

    def __init__(self, display):
        import ctypes
        import ctypes.util
        self.ctypes = ctypes
        self.x = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        self.x.XPending.argtypes = [ctypes.c_void_p]
        self.x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        self.x.XFlush.argtypes = [ctypes.c_void_p]
        self.x.XResizeWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_uint, ctypes.c_uint]
        self.resize_to = None
        self.dpy = self.x.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError("cannot open %s" % display)
        substructure_notify = 1 << 19
        self.x.XSelectInput(self.dpy, self.x.XDefaultRootWindow(self.dpy), substructure_notify)
        self.x.XFlush(self.dpy)
        self.mapped = None
        self.armed = False
        self.stop = False
        import threading
        self.thread = threading.Thread(target=self._watch, daemon=True)
        self.thread.start()

    def arm(self, resize_to=None):
        self.mapped = None
        self.resize_to = resize_to
        self.armed = True

    def _watch(self):
        event = self.ctypes.create_string_buffer(192)
        map_notify = 19
        while not self.stop:
            while self.x.XPending(self.dpy):
                self.x.XNextEvent(self.dpy, event)
                kind = self.ctypes.c_int.from_buffer(event).value
                # XMapEvent: type, serial, send_event, display, event, window, override_redirect.
                # A window that is not the program's own top-level (a toolkit helper, a menu)
                # maps with override_redirect set.
                if kind == map_notify and self.armed and self.mapped is None and \
                        not self.ctypes.c_int.from_buffer(event, 48).value:
                    self.mapped = time.time()
                    if self.resize_to:
                        window = self.ctypes.c_ulong.from_buffer(event, 40).value
                        self.x.XResizeWindow(self.dpy, window, *self.resize_to)
                        self.x.XFlush(self.dpy)
            time.sleep(0.002)


def web_process_started(pid):
    for p in tree(pid):
        try:
            with open("/proc/%d/comm" % p) as f:
                if f.read().startswith("WebKitWebProces"):
                    return True
        except OSError:
            pass
    return False


def engine_loaded(pid, marker):
    try:
        with open("/proc/%d/maps" % pid) as f:
            return marker in f.read()
    except OSError:
        return False


def one_run(command, env, log, work, watch, engine_marker, resize_to=None):
    before = len(load_times(log))
    requests_before = len(request_times(log, "GET / "))
    out = open(os.path.join(work, "program.out"), "ab")
    watch.arm(resize_to)
    start = time.time()
    proc = subprocess.Popen(command, env=env, stdout=out, stderr=out, start_new_session=True)
    seen = {}
    try:
        deadline = start + 30
        step = 0
        while len(load_times(log)) <= before:
            if time.time() > deadline or proc.poll() is not None:
                raise RuntimeError("%s: no load event within 30 s" % command[0])
            # The process's own stages are looked for every 10 ms (a walk of /proc costs).
            step += 1
            if step % 2 == 0:
                now = time.time()
                if engine_marker and "engine loaded" not in seen and engine_loaded(proc.pid, engine_marker):
                    seen["engine loaded"] = now
                if "web process" not in seen and web_process_started(proc.pid):
                    seen["web process"] = now
            time.sleep(0.005)
        loaded = load_times(log)[before]
        seen["load event"] = loaded
        sent = request_times(log, "GET / ")
        if len(sent) > requests_before:
            seen["request sent"] = sent[requests_before]
        if watch.mapped is not None:
            seen["window shown"] = watch.mapped
        time.sleep(3)
        kinds = pss_by_process(tree(proc.pid), proc.pid)
        return loaded - start, sum(kinds.values()), {stage: at - start for stage, at in seen.items()}, kinds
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


def start_display_and_site(prefix):
    """A work folder, Xvfb on a free display and the page server logging to requests.log there;
    returns (work, log, xvfb, server, env), env being the programs' environment (that display, a
    home of their own)."""
    work = tempfile.mkdtemp(prefix=prefix)
    log = os.path.join(work, "requests.log")
    display_file = os.path.join(work, "display")
    # Xvfb picks a free display number and writes it to descriptor 3.
    xvfb = subprocess.Popen(["sh", "-c", "exec Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>'%s'"
                             % display_file], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    server = subprocess.Popen([sys.executable, os.path.join(ROOT, "demo/serve.py"), "--port", str(PORT), "--root",
                               os.path.join(ROOT, "bench/startup/site"), "--log", log],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    for _ in range(100):
        if os.path.exists(display_file) and os.path.getsize(display_file) > 0:
            break
        time.sleep(0.1)
    if not server.stdout.readline().startswith(b"Serving"):
        stop_display_and_site(xvfb, server)
        raise RuntimeError("the page server did not start (is port %d taken?)" % PORT)
    home = os.path.join(work, "home")
    env = dict(os.environ, DISPLAY=":" + open(display_file).read().strip(), HOME=home, XDG_DATA_HOME=home + "/data",
               XDG_CACHE_HOME=home + "/cache", XDG_CONFIG_HOME=home + "/config", NO_AT_BRIDGE="1")
    return work, log, xvfb, server, env


def stop_display_and_site(xvfb, server):
    server.terminate()
    xvfb.terminate()
    server.wait()
    xvfb.wait()


def main():
    parser = argparse.ArgumentParser(description="Start-up time and memory against MiniBrowser")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--app", default=os.path.join(ROOT, "build/linux-demo/bundle/veltrin_delivery_app"))
    args = parser.parse_args()
    for program in (args.app, MINIBROWSER):
        if not os.access(program, os.X_OK):
            sys.exit("missing %s (build the linux-demo preset; MiniBrowser comes with libwebkit2gtk-4.1-0)" % program)

    work, log, xvfb, server, env = start_display_and_site("veltrin-bench-")
    display = env["DISPLAY"]
    try:
        # The application's own library, loaded by the engine; MiniBrowser has none of its own.
        # MiniBrowser opens a smaller window than the application (1024 x 768 against 1280 x
        # 820), and a page's memory grows with the area it is drawn in: it runs a second time
        # with its window made the application's size as it maps, for the memory the
        # application adds beyond its larger page.
        programs = {"veltrin_delivery_app": ([args.app], "/data/app.so", None),
                    "MiniBrowser": ([MINIBROWSER, URL], None, None),
                    SAME_SIZE: ([MINIBROWSER, URL], None, (1280, 820))}
        watch = MapWatch(display)
        results = {name: [] for name in programs}
        # One warm-up each (disk caches), then alternating measured runs.
        for name, (command, marker, size) in programs.items():
            one_run(command, env, log, work, watch, marker, size)
        for i in range(args.runs):
            for name, (command, marker, size) in programs.items():
                results[name].append(one_run(command, env, log, work, watch, marker, size))
        print("%-24s %12s %12s   (median of %d runs)" % ("", "load event", "PSS", args.runs))
        medians = {}
        for name, runs in results.items():
            t = statistics.median(r[0] for r in runs)
            m = statistics.median(r[1] for r in runs) / 1024.0
            medians[name] = (t, m)
            print("%-24s %10.0f ms %9.1f MiB   runs: %s" % (name, t * 1000, m,
                  ", ".join("%.0f ms/%.0f MiB" % (r[0] * 1000, r[1] / 1024.0) for r in runs)))
        print("\nPSS by process, MiB (median):")
        kinds = ["program", "web process", "network process", "other"]
        print("%-24s" % "" + "".join("%18s" % kind for kind in kinds))
        for name, runs in results.items():
            print("%-24s" % name + "".join("%18.1f" % (statistics.median(r[3].get(kind, 0) for r in runs) / 1024.0)
                                           for kind in kinds))
        print("\nTimeline from launch, ms (median, with the spread):")
        print("%-24s" % "" + "".join("%22s" % stage for stage in STAGES))
        for name, runs in results.items():
            cells = []
            for stage in STAGES:
                at = [r[2][stage] * 1000 for r in runs if stage in r[2]]
                cells.append("%5.0f (%4.0f-%4.0f)" % (statistics.median(at), min(at), max(at)) if at else "-")
            print("%-24s" % name + "".join("%22s" % cell for cell in cells))
        (ta, ma), (tm, mm) = medians["veltrin_delivery_app"], medians["MiniBrowser"]
        spread = {name: (min(r[0] for r in runs), max(r[0] for r in runs)) for name, runs in results.items()}
        ratios = sorted(a[0] / b[0] for a, b in zip(results["veltrin_delivery_app"], results["MiniBrowser"]))
        print("\ntime ratio %.2f of the medians; run by run %.2f (%.2f-%.2f); load event %.0f-%.0f ms against %.0f-%.0f ms"
              % (ta / tm, statistics.median(ratios), ratios[0], ratios[-1], spread["veltrin_delivery_app"][0] * 1000,
                 spread["veltrin_delivery_app"][1] * 1000, spread["MiniBrowser"][0] * 1000,
                 spread["MiniBrowser"][1] * 1000))
        print("time ratio (target <= 0.90): %s" % ("met" if ta <= 0.9 * tm else "NOT met"))
        # What the wrapper adds is measured against the same page drawn at the same size: a page's
        # surfaces grow with the window, and the application's window is larger than MiniBrowser's.
        ms = medians[SAME_SIZE][1]
        print("PSS difference against MiniBrowser in a window of the application's size %+.1f MiB (target <= +8 MiB): %s"
              % (ma - ms, "met" if ma - ms <= 8 else "NOT met"))
        print("PSS difference against MiniBrowser in its own smaller window %+.1f MiB" % (ma - mm))
        watch.stop = True
    finally:
        stop_display_and_site(xvfb, server)
    return 0


if __name__ == "__main__":
    sys.exit(main())

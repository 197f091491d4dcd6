#!/usr/bin/env python3
"""What the Linux edition shows to screen readers over the accessibility bus (AT-SPI).

Runs inside a D-Bus session of its own (run.sh), on an Xvfb display of its own, against the
end-to-end build of the application and the loopback test site. Each check is a function;
the run fails when any of them fails.
"""
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

import pyatspi
from gi.repository import GLib

BUNDLE, SERVER, SITE_DIR = sys.argv[1], sys.argv[2], sys.argv[3]


def free_port():
    # A loopback port nothing listens on now, so runs on one machine do not wait for each other.
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


PORT = free_port()
START_LIMIT = 60
TOOLBAR_HEIGHT = 54


def pump(seconds=0.0):
    """Lets bus events in (they arrive through GLib's main context) while waiting."""
    end = time.monotonic() + seconds
    context = GLib.MainContext.default()
    while True:
        while context.iteration(False):
            pass
        if time.monotonic() >= end:
            return
        time.sleep(0.05)


def wait_for(what, predicate, limit=20):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        try:
            value = predicate()
        except Exception:  # the tree changes under us while the page loads
            value = None
        if value:
            return value
        pump(0.1)
    raise AssertionError("timed out waiting for " + what)


def walk(accessible, depth=0):
    """Every accessible below this one (this one first), across the web view's own tree."""
    if accessible is None or depth > 60:
        return
    yield accessible
    try:
        count = accessible.childCount
    except Exception:
        return
    for i in range(count):
        try:
            child = accessible.getChildAtIndex(i)
        except Exception:
            continue
        yield from walk(child, depth + 1)


def find(root, role, name=None, prefix=None):
    for a in walk(root):
        try:
            if a.getRole() != role:
                continue
            if name is not None and a.name != name:
                continue
            if prefix is not None and not a.name.startswith(prefix):
                continue
            return a
        except Exception:
            continue
    return None


def extents(accessible):
    e = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return (e.x, e.y, e.width, e.height)


def press(accessible):
    action = accessible.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    assert names, "%s has no action" % accessible.name
    action.doAction(0)


class Site:
    def __init__(self, work):
        self.log = os.path.join(work, "requests.log")
        out = open(os.path.join(work, "server.out"), "w")
        self.process = subprocess.Popen(["python3", SERVER, "--port", str(PORT), "--root", SITE_DIR, "--log", self.log],
                                        stdout=out, stderr=subprocess.STDOUT)
        wait_for("the test site", lambda: "Serving" in open(os.path.join(work, "server.out")).read(), 30)

    def count(self, start):
        try:
            # Each line: a time stamp, then the request line.
            return sum(1 for line in open(self.log) if line.partition(" ")[2].startswith(start))
        except FileNotFoundError:
            return 0

    def stop(self):
        self.process.terminate()
        self.process.wait(10)


class App:
    def __init__(self, work, extra_env=None):
        home = os.path.join(work, "home")
        os.makedirs(home, exist_ok=True)
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_DATA_HOME=os.path.join(home, ".local/share"), XDG_CACHE_HOME=os.path.join(home, ".cache"))
        env.pop("NO_AT_BRIDGE", None)
        # The test site is the application's home for this run (a build with the test hooks).
        env["VELTRIN_TEST_HOME_URL"] = "http://127.0.0.1:%d/" % PORT
        # A sanitized build stops at any memory error, but the toolkit's and the accessibility
        # bridge's allocations kept for the life of the process are not reported as leaks here;
        # our own leaks are checked by the unit and render tests.
        env["ASAN_OPTIONS"] = (env["ASAN_OPTIONS"] + ":" if env.get("ASAN_OPTIONS") else "") + "detect_leaks=0"
        env.update(extra_env or {})
        self.downloads = os.path.join(home, "Downloads")
        self.process = subprocess.Popen([os.path.join(BUNDLE, "veltrin_delivery_app")], env=env,
                                        stdout=open(os.path.join(work, "app.out"), "w"), stderr=subprocess.STDOUT,
                                        start_new_session=True)
        self.root = wait_for("the application on the accessibility bus", self._find, START_LIMIT)
        self.frame = wait_for("its window", lambda: find(self.root, pyatspi.ROLE_FRAME, "Veltrin Delivery"))

    def _find(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app is not None and app.get_process_id() == self.process.pid:
                    return app
            except Exception:
                continue
        return None

    def button(self, name):
        return wait_for("button " + name, lambda: find(self.root, pyatspi.ROLE_PUSH_BUTTON, name))

    def stop(self):
        try:
            os.killpg(self.process.pid, 15)
        except ProcessLookupError:
            pass
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            os.killpg(self.process.pid, 9)


def check_toolbar_buttons(app, site):
    fx, fy, fw, _ = extents(app.frame)
    previous_right = None
    for name in ("Back", "Refresh", "Open in browser"):
        x, y, w, h = extents(app.button(name))
        assert (w, h) == (40, 40), "%s is %dx%d" % (name, w, h)
        assert fy <= y and y + h <= fy + TOOLBAR_HEIGHT, "%s is not in the toolbar (y %d, window %d)" % (name, y, fy)
        assert fx + fw // 2 < x < fx + fw, "%s is not on the toolbar's right side" % name
        if previous_right is not None:
            assert x >= previous_right, "%s is out of order" % name
        previous_right = x + w
        states = app.button(name).getState()
        assert states.contains(pyatspi.STATE_FOCUSABLE) and states.contains(pyatspi.STATE_ENABLED), name
    logo = find(app.root, pyatspi.ROLE_IMAGE, "Veltrin Delivery logo")
    assert logo is not None, "the logo has no description"
    assert find(app.root, pyatspi.ROLE_LABEL, "Veltrin Delivery") is not None, "the product name is not exposed"


def check_page_is_reachable_and_buttons_act(app, site):
    # The page's own links sit in the tree below the engine's view, after the toolbar.
    link = wait_for("the page's links", lambda: find(app.root, pyatspi.ROLE_LINK, "Next page"))
    before = site.count("GET / ")
    press(app.button("Refresh"))
    wait_for("the page reloaded by Refresh's action", lambda: site.count("GET / ") > before)
    link = wait_for("the page's links", lambda: find(app.root, pyatspi.ROLE_LINK, "Next page"))
    press(link)
    wait_for("the second page", lambda: site.count("GET /second.html") >= 1)
    wait_for("the second page's document", lambda: find(app.root, pyatspi.ROLE_LINK, "Next page") is None)
    press(app.button("Back"))
    wait_for("the home page back after Back's action", lambda: find(app.root, pyatspi.ROLE_LINK, "Next page"))


def check_focus_follows_keyboard(app, site):
    events = []
    listener = lambda e: events.append((e.source.name, e.detail1))
    pyatspi.Registry.registerEventListener(listener, "object:state-changed:focused")
    try:
        refresh = app.button("Refresh")
        assert refresh.queryComponent().grabFocus(), "Refresh did not take focus"
        wait_for("Refresh focused", lambda: app.button("Refresh").getState().contains(pyatspi.STATE_FOCUSED))
        # Tab moves the keyboard focus, and the accessible focus with it.
        subprocess.run(["xdotool", "key", "Tab"], check=True)
        wait_for("Open in browser focused after Tab",
                 lambda: app.button("Open in browser").getState().contains(pyatspi.STATE_FOCUSED))
        assert not app.button("Refresh").getState().contains(pyatspi.STATE_FOCUSED)
        wait_for("the focus events", lambda: ("Open in browser", 1) in events)
    finally:
        pyatspi.Registry.deregisterEventListener(listener, "object:state-changed:focused")


def check_download_is_announced(app, site):
    shown = []
    listener = lambda e: shown.append((e.source.getRole(), e.source.name)) if e.detail1 else None
    pyatspi.Registry.registerEventListener(listener, "object:state-changed:showing")
    try:
        press(wait_for("the downloads link", lambda: find(app.root, pyatspi.ROLE_LINK, "Downloads")))
        button = wait_for("the explicit download button",
                          lambda: find(app.root, pyatspi.ROLE_PUSH_BUTTON, "Explicit call"))
        press(button)
        target = os.path.join(app.downloads, "day summary.txt")
        wait_for("the saved file", lambda: os.path.exists(target))
        text = "Downloaded to " + target
        notice = wait_for("the notice", lambda: find(app.root, pyatspi.ROLE_NOTIFICATION, text))
        attributes = dict(a.split(":", 1) for a in notice.getAttributes())
        assert attributes.get("live") == "polite", attributes
        wait_for("the notice announced", lambda: (pyatspi.ROLE_NOTIFICATION, text) in shown)
    finally:
        pyatspi.Registry.deregisterEventListener(listener, "object:state-changed:showing")


def check_find_in_page(app, site):
    # The page's own field has the keyboard, with something typed in it.
    wait_for("the find page", lambda: site.count("GET /beacon?loaded=find") >= 1)
    typed = wait_for("the page's field", lambda: find(app.root, pyatspi.ROLE_ENTRY, "Typed here"))
    x, y, w, h = extents(typed)
    subprocess.run(["xdotool", "mousemove", str(x + w // 2), str(y + h // 2), "click", "1"], check=True)
    subprocess.run(["xdotool", "type", "--delay", "60", "ab"], check=True)
    wait_for("the page's field typed into", lambda: site.count("GET /beacon?typed=ab ") >= 1)

    def field():
        return find(app.root, pyatspi.ROLE_ENTRY, "Find in page")

    def status(text):
        return lambda: find(app.root, pyatspi.ROLE_NOTIFICATION, text)

    def key(*keys):
        subprocess.run(["xdotool", "key", "--delay", "80"] + list(keys), check=True)

    def type_text(text):
        subprocess.run(["xdotool", "type", "--delay", "60", text], check=True)

    # Ctrl+F opens the bar with its field focused; typing searches as it goes. A search that
    # finds nothing leaves the page as it was: Esc gives the keyboard back to the page's field.
    key("ctrl+f")
    wait_for("the find field", field)
    wait_for("the find field focused", lambda: field().getState().contains(pyatspi.STATE_FOCUSED))
    assert field().getState().contains(pyatspi.STATE_EDITABLE), "the find field is not editable"
    type_text("zebra")
    wait_for("no results", status("No results"))
    key("Escape")
    wait_for("the find bar closed", lambda: field() is None)
    type_text("c")
    wait_for("a key after Esc typed into the page's field", lambda: site.count("GET /beacon?typed=abc ") >= 1)

    # Opened again: the last search, selected, so typing replaces it.
    key("ctrl+f")
    wait_for("the find field again", field)
    text = field().queryText()
    assert text.getText(0, -1) == "zebra", text.getText(0, -1)
    selection = text.getSelection(0)
    assert (selection[0], selection[1]) == (0, 5), "the last search is not selected: %r" % (selection,)
    type_text("consignment")
    wait_for("the count of matches", status("1 of 3"))
    text = field().queryText()
    assert text.getText(0, -1) == "consignment", text.getText(0, -1)
    assert text.caretOffset == len("consignment"), text.caretOffset

    # Enter moves to the next match, Shift+Enter back, and past the last it wraps to the first.
    for keys, expected in ((["Return"], "2 of 3"), (["shift+Return"], "1 of 3"), (["Return", "Return"], "3 of 3"),
                           (["Return"], "1 of 3")):
        key(*keys)
        wait_for("%s after %s" % (expected, " ".join(keys)), status(expected))

    # A screen reader sets the text through the editable text interface: a new search.
    assert field().queryEditableText().setTextContents("no such words"), "the text was not set"
    wait_for("no results for the text set", status("No results"))

    # The toolkit's input method: a character entered by its code (Ctrl+Shift+U, the digits,
    # Space) shows in the field while it is composed, then is typed over the selection.
    key("ctrl+a", "ctrl+shift+u")
    type_text("e9")
    wait_for("the code being composed in the field", lambda: field().queryText().getText(0, -1) == "ue9")
    key("space")
    wait_for("the composed character typed", lambda: field().queryText().getText(0, -1) == "\u00e9")
    key("Escape")
    wait_for("the find bar closed again", lambda: field() is None)


def check_error_view(app, site):
    heading = wait_for("the error heading",
                       lambda: find(app.root, pyatspi.ROLE_HEADING, "Unable to load Veltrin Delivery"))
    assert heading is not None
    message = find(app.root, pyatspi.ROLE_LABEL, prefix="The web view could not be created")
    assert message is not None, "the failure's text is not exposed"
    retry = app.button("Retry")
    assert site.count("GET / ") == 0
    press(retry)
    wait_for("the home page after Retry's action", lambda: site.count("GET / ") >= 1)
    wait_for("the error view gone", lambda: find(app.root, pyatspi.ROLE_PUSH_BUTTON, "Retry") is None)
    wait_for("the page's links", lambda: find(app.root, pyatspi.ROLE_LINK, "Next page"))


def main():
    work = tempfile.mkdtemp(prefix="veltrin-atspi-")
    # -noreset: a server that resets when its last client leaves drops a client arriving meanwhile.
    display = subprocess.Popen(["Xvfb", "-displayfd", "1", "-screen", "0", "1600x1000x24", "-nolisten", "tcp",
                                "-noreset"], stdout=subprocess.PIPE)
    os.environ["DISPLAY"] = ":" + display.stdout.readline().decode().strip()
    failures = []
    site = None
    try:
        runs = [({}, [check_toolbar_buttons, check_page_is_reachable_and_buttons_act, check_focus_follows_keyboard,
                      check_download_is_announced]),
                ({"VELTRIN_TEST_FAIL_WEB_VIEW_INITS": "1"}, [check_error_view]),
                ({"VELTRIN_TEST_HOME_URL": "http://127.0.0.1:%d/find.html" % PORT, "GTK_IM_MODULE": "gtk-im-context-simple"},
                 [check_find_in_page])]
        for number, (env, checks) in enumerate(runs):
            app_work = os.path.join(work, "run%d" % number)
            os.makedirs(app_work)
            if site:
                site.stop()
            site = Site(app_work)
            app = App(app_work, env)
            try:
                for check in checks:
                    try:
                        check(app, site)
                        print("ok   " + check.__name__, flush=True)
                    except Exception as e:  # report every check, not only the first failing one
                        failures.append(check.__name__)
                        print("FAIL %s: %s" % (check.__name__, e), flush=True)
            finally:
                app.stop()
    finally:
        if site:
            site.stop()
        display.terminate()
        display.wait()
        if not failures:
            shutil.rmtree(work, ignore_errors=True)
        else:
            print("work directory kept: " + work)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

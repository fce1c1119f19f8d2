#!/usr/bin/python3
"""The window as a screen reader finds it: its AT-SPI accessibility tree.

Starts the program on a display of its own with the accessibility bus, reads
the tree through pyatspi and checks every control's name, role and states,
then drives whole runs from the tree alone, as a screen reader's user would:
chooses the method, presses Start, reads the state during the run, the log,
the counts line and the progress bar, ticks "Update changed files", runs
again, and presses Exit.

  tests/app/with-xvfb 1280x1024 /usr/bin/python3 tests/app/accessibility_tree_test.py PROGRAM

It runs itself on a D-Bus session of its own (dbus-run-session), on which the
accessibility bus starts. Status 77 (skipped) without pyatspi or
dbus-run-session (scripts/install-deps test installs them).
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

try:
    import pyatspi
except ImportError:
    print("accessibility_tree_test: pyatspi is missing: skipped", file=sys.stderr)
    sys.exit(77)

if os.environ.get("TOLLVANE_OWN_SESSION") != "1":
    session = shutil.which("dbus-run-session")
    if session is None:
        print("accessibility_tree_test: dbus-run-session is missing: skipped", file=sys.stderr)
        sys.exit(77)
    os.environ["TOLLVANE_OWN_SESSION"] = "1"
    os.execv(session, [session, "--", sys.executable] + sys.argv)

PROGRAM = sys.argv[1]
TITLE = "Tollvane Version 1.5.2 "
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL: " + what, file=sys.stderr)


def wait_for(predicate, what, seconds=60):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.05)
    check(False, "timed out waiting for " + what)
    return None


def find_frame(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is None:
            continue
        try:
            if app.get_process_id() != pid:
                continue
        except Exception:
            continue
        for frame in app:
            if frame is not None and frame.name == TITLE:
                return frame
    return None


def states(node):
    names = []
    state_set = node.getState()
    for state, name in ((pyatspi.STATE_ENABLED, "enabled"), (pyatspi.STATE_CHECKED, "checked"),
                        (pyatspi.STATE_EDITABLE, "editable"), (pyatspi.STATE_FOCUSABLE, "focusable"),
                        (pyatspi.STATE_SHOWING, "showing"),
                        (pyatspi.STATE_READ_ONLY, "read-only")):
        if state_set.contains(state):
            names.append(name)
    return names


def children(frame):
    """The frame's controls: (role, name, description) each, and the nodes by name."""
    rows, nodes = [], {}
    for child in frame:
        rows.append((child.getRoleName(), child.name, child.description))
        nodes[child.name] = child
    return rows, nodes


def press(node):
    action = node.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    for wanted in ("Press", "press", "Toggle", "toggle", "click"):
        if wanted in names:
            return action.doAction(names.index(wanted))
    return action.doAction(0)


def text_of(node):
    text = node.queryText()
    return text.getText(0, text.characterCount)


def main():
    folder = tempfile.mkdtemp(prefix="tollvane-atspi-")
    with open(os.path.join(folder, "Standardcfg.dat"), "wb") as f:
        f.write(b"a=1\nph1Realm1Active=1\n")
    fifo = os.path.join(folder, "MACLIST.TXT")
    os.mkfifo(fifo, 0o600)
    environment = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                       QT_ACCESSIBILITY="1", XDG_CONFIG_HOME=folder)
    program = subprocess.Popen([PROGRAM], cwd=folder, env=environment)
    try:
        frame = wait_for(lambda: find_frame(program.pid), "the window in the tree")
        if frame is None:
            return
        rows, nodes = children(frame)
        key_hint = "(8 characters /  Current is default key)"
        expected = [
            ("label", "Please Select MAC file\uff1a", ""),
            ("text", "MAC list file", ""),
            ("label", "Please Select Standard file\uff1a", ""),
            ("text", "Standard configuration file", ""),
            ("push button", "Browse for the MAC list file", ""),
            ("push button", "Browse for the standard configuration file", ""),
            ("push button", "Start", ""),
            ("push button", "Exit", ""),
            ("text", "Log", "Every rejected line of the MAC list and the end of each run"),
            ("password text", "Key", key_hint),
            ("label", "Encryption Key :", ""),
            ("label", key_hint, ""),
            ("panel", "Encryption", ""),
            ("radio button", "DES Encryption", ""),
            ("radio button", "RC4 Encryption", ""),
            ("radio button", "No Encryption", ""),
            ("check box", "Update changed files",
             "Start replaces the device files whose bytes differ and leaves equal ones"),
        ]
        check(rows == expected, "the controls at start: %r" % (rows,))
        check("File prefix" not in nodes, "the hidden prefix box is left out")
        check("checked" in states(nodes["DES Encryption"]), "DES is checked at start")
        for name in ("MAC list file", "Standard configuration file"):
            check("read-only" in states(nodes[name]), name + " is read-only")
        check("read-only" not in states(nodes["Key"]) and "read-only" not in states(nodes["Log"]),
              "the key box and the log take input")

        # A run over the list that the test feeds through the FIFO.
        press(nodes["No Encryption"])
        wait_for(lambda: "checked" in states(nodes["No Encryption"]), "No Encryption checked")
        press(nodes["Start"])
        writer = os.open(fifo, os.O_WRONLY)  # once the run has opened the list
        rows, nodes = children(frame)
        check("Stop" in nodes and "Start" not in nodes, "Start reads Stop during a run")
        stop = nodes.get("Stop")
        check(stop is not None and "enabled" in states(stop), "Stop can be pressed")
        for name in ("MAC list file", "Standard configuration file", "Key",
                     "Browse for the MAC list file", "Browse for the standard configuration file",
                     "DES Encryption", "RC4 Encryption", "No Encryption", "Update changed files"):
            check("enabled" not in states(nodes[name]), name + " is disabled during the run")
        check("enabled" in states(nodes["Exit"]), "Exit stays enabled")
        check("read-only" in states(nodes["Log"]), "the log is read-only during the run")
        check(("progress bar", "Progress", "The share of the MAC list read") in rows,
              "the progress bar joins the tree")
        check("0 files written, 0 lines rejected" in nodes, "the counts line joins the tree")
        lines = b"".join(b"00112233440%d,P%d,u,r,p\n" % (i, i) for i in range(1, 4)) + b"bad\n"
        os.write(writer, lines)
        os.close(writer)
        log = wait_for(lambda: (lambda t: t if t.endswith("# Done ! \n") else None)(
            text_of(nodes["Log"])), "the end of the run in the log")
        check(log == "Line parse error on line:4 >>> bad\u2028\n# Done ! \n", "the log: %r" % log)
        rows, nodes = children(frame)
        counts = "3 files written, 1 line rejected, 0 files not written, 0 files existed"
        check(counts in nodes, "the counts line after the run: %r" % [r[1] for r in rows])
        check("Start" in nodes and "enabled" in states(nodes["Start"]), "Start is back")
        bar = nodes.get("Progress")
        if bar is not None:
            value = bar.queryValue()
            check(value.currentValue == value.maximumValue == 1000, "the bar is full")
        for i in range(1, 4):
            with open(os.path.join(folder, "00112233440%d.dat" % i), "rb") as f:
                check(f.read().startswith(b"a=1\r\nph1Realm1Active=1\r\nph1Realm1DisplayName=P"),
                      "device file %d" % i)

        # Again over a regular list, with "Update changed files".
        os.unlink(fifo)
        with open(fifo, "wb") as f:
            f.write(lines)
        press(nodes["Update changed files"])
        wait_for(lambda: "checked" in states(nodes["Update changed files"]), "the update box ticked")
        press(nodes["Start"])
        wait_for(lambda: text_of(nodes["Log"]).count("# Done ! ") == 2, "the second run's end")
        rows, nodes = children(frame)
        counts = ("0 files written, 0 updated, 3 unchanged, 1 line rejected, 0 files not written, "
                  "0 files existed")
        check(counts in nodes, "the counts line of the update: %r" % [r[1] for r in rows])

        press(nodes["Exit"])
        check(program.wait(timeout=30) == 0, "Exit ends the program with status 0")
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()
        for name in os.listdir(folder):
            os.unlink(os.path.join(folder, name))
        os.rmdir(folder)


main()
if failures:
    print("%d check(s) failed" % len(failures), file=sys.stderr)
    sys.exit(1)
print("accessibility tree: all checks passed")

"""Drives a program's windows on an X display as a person would: waits for a
window by its caption, presses keys in it, clicks its close box, sees it go
and takes its picture. The full runs of the Qt window (tests/full_run) and
the runs of the Windows window under Wine (tests/win32) both drive their
windows through it, each case on a display of its own
(tests/run-with-display), so every window on the display is the case's.
"""

import os
import re
import subprocess
import time

# Generous: the sanitizer build starts slowly, and Wine starts its own
# services with the first program of a session; nothing waits this long when
# all is well.
TIMEOUT = 60


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def check_equal(actual, expected, what):
    check(actual == expected, f"{what}:\n  actual:   {actual!r}\n  expected: {expected!r}")


def lines(text):
    """A message as a dialog shows it: CR LF, CR and LF each break a line."""
    return text.replace("\r\n", "\n").replace("\r", "\n")


class X11Program:
    """A program started on the display, and the windows it shows there.

    window_pid: whether the program's windows carry its process id (_NET_WM_PID),
    as Qt's do; a Windows program under Wine is started through wine-run, so
    its windows carry the id of another process and are found by caption alone.
    """

    def __init__(self, command, workdir, shots, env, window_pid=True, stdout=None):
        self.workdir = workdir
        self.shots = shots
        self.process = subprocess.Popen(command, cwd=workdir, env=env, stdout=stdout)
        self.window_pid = window_pid

    @property
    def pid(self):
        return self.process.pid

    def x_window(self, caption):
        """Waits for a visible window with this exact caption; its X id."""
        command = ["xdotool", "search", "--sync", "--onlyvisible"]
        if self.window_pid:
            command += ["--all", "--pid", str(self.pid)]
        command += ["--name", "^" + re.escape(caption) + "$"]
        try:
            out = subprocess.run(command, capture_output=True, text=True, timeout=TIMEOUT).stdout
        except subprocess.TimeoutExpired:
            out = ""
        check(out.strip() != "", f'no window "{caption}" appeared')
        return out.split()[0]

    def shot(self, caption, name):
        subprocess.run(["import", "-window", self.x_window(caption),
                        os.path.join(self.shots, name)], check=True)

    def press(self, caption, key):
        """A key (xdotool's name: "Return", "alt+n") pressed in the window;
        its X id."""
        window = self.x_window(caption)
        subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True)
        subprocess.run(["xdotool", "key", key], check=True)
        return window

    def answer(self, caption, key):
        """A dialog answered with a key, once it is off the screen: the next
        question has the same caption and must not be taken for this one."""
        self.wait_closed(self.press(caption, key))

    def click_close_box(self, caption):
        """Clicks the close box at the right end of the caption, where Wine
        draws it in the frames it draws itself."""
        window = self.x_window(caption)
        geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window],
                                  capture_output=True, text=True, check=True).stdout
        values = dict(line.split("=") for line in geometry.split())
        x = int(values["X"]) + int(values["WIDTH"]) - 10
        y = int(values["Y"]) + 10
        subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y), "click", "1"],
                       check=True)

    def wait_closed(self, window):
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline:
            state = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True)
            if state.returncode != 0 or "IsViewable" not in state.stdout:
                return
            time.sleep(0.05)
        raise Failure(f"window {window} stayed open after the key press")

    def exit_code(self):
        try:
            return self.process.wait(timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            self.kill()
            raise Failure("the program did not end (a dialog nobody expected?)")

    def running(self):
        return self.process.poll() is None

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    def page_files(self):
        return sorted(name for name in os.listdir(self.workdir) if name.endswith(".html"))

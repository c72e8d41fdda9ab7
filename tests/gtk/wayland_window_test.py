#!/usr/bin/env python3
# The real tarvane window as a Wayland compositor receives it, on outputs of scale 1 and 2: its
# application ID and title, its size in logical pixels and the buffer it is drawn in. Each scale
# runs the program on a weston of its own (tools/weston.sh --protocol), whose log holds every
# request the program made: wayland_window_test.py WESTON_SH DESKTOP_ENTRY PROGRAM.
# Depends on Python's standard library only.
import json
import os
import re
import subprocess
import sys
import time
import unittest

PATIENCE_S = 60
# The design's client area, 10050 x 7020 twips at 15 twips a pixel.
CLIENT_WIDTH = 670
CLIENT_HEIGHT = 468

WESTON = None
DESKTOP_ENTRY = None
PROGRAM = None

MESSAGE = re.compile(r"\[proto\] client (\S+) rq (\w+)@(\d+)\.(\w+)\((.*)\)$")
NEW_ID = re.compile(r"new id (\w+)@(\d+)")
OBJECT = re.compile(r"(\w+)@(\d+)")
STRING = re.compile(r'"((?:[^"\\]|\\.)*)"')


class Toplevel:
    """What one client asked of its toplevel, as the compositor applies it: state set on the
    surface takes effect at its commit."""

    def __init__(self, client, surface):
        self.client = client
        self.surface = surface
        self.app_id = None
        self.title = None
        self.pending = {"buffer": None, "scale": 1, "geometry": None}
        self.committed = None


def shown_toplevel(log, scale, program):
    """Reads the protocol log as it grows until a client's toplevel is committed with a buffer at
    the output's scale; returns that toplevel, or None once the program has ended."""
    xdg_surfaces = {}  # (client, xdg_surface id) -> wl_surface id
    toplevels = {}  # (client, xdg_toplevel id) -> Toplevel
    by_xdg_surface = {}  # (client, xdg_surface id) -> Toplevel
    by_surface = {}  # (client, wl_surface id) -> Toplevel
    buffers = {}  # (client, wl_buffer id) -> (width, height)
    deadline = time.monotonic() + PATIENCE_S
    partial = ""
    while time.monotonic() < deadline:
        chunk = log.read()
        if not chunk:
            if program.poll() is not None:
                return None
            time.sleep(0.02)
            continue
        lines = (partial + chunk).split("\n")
        partial = lines.pop()
        for line in lines:
            match = MESSAGE.search(line)
            if not match:
                continue
            client, interface, object_id, request, args = match.groups()
            key = (client, object_id)
            if interface == "wl_shm_pool" and request == "create_buffer":
                new = NEW_ID.search(args)
                numbers = [int(n) for n in args[new.end():].split(",")[1:] if n.strip()]
                buffers[(client, new.group(2))] = (numbers[1], numbers[2])
            elif interface == "xdg_wm_base" and request == "get_xdg_surface":
                new = NEW_ID.search(args)
                surface = OBJECT.findall(args[new.end():])[0][1]
                xdg_surfaces[(client, new.group(2))] = surface
            elif interface == "xdg_surface" and request == "get_toplevel":
                toplevel = Toplevel(client, xdg_surfaces[key])
                toplevels[(client, NEW_ID.search(args).group(2))] = toplevel
                by_surface[(client, toplevel.surface)] = toplevel
                by_xdg_surface[key] = toplevel
            elif interface == "xdg_toplevel" and key in toplevels:
                if request == "set_app_id":
                    toplevels[key].app_id = STRING.search(args).group(1)
                elif request == "set_title":
                    toplevels[key].title = STRING.search(args).group(1)
            elif interface == "xdg_surface" and request == "set_window_geometry":
                toplevel = by_xdg_surface.get(key)
                if toplevel is not None:
                    toplevel.pending["geometry"] = [int(n) for n in args.split(",")]
            elif interface == "wl_surface" and key in by_surface:
                toplevel = by_surface[key]
                if request == "attach":
                    found = OBJECT.search(args)
                    toplevel.pending["buffer"] = buffers.get((client, found.group(2))) if found else None
                elif request == "set_buffer_scale":
                    toplevel.pending["scale"] = int(args)
                elif request == "commit":
                    toplevel.committed = dict(toplevel.pending)
                    if toplevel.committed["buffer"] and toplevel.committed["scale"] == scale:
                        return toplevel
    raise AssertionError("the window was not shown at scale %d within %d s" % (scale, PATIENCE_S))


def report(scale, program):
    """Run under tools/weston.sh: starts the program, prints what the compositor got of its
    window once it shows, and ends it."""
    with open(os.environ["TARVANE_WESTON_LOG"], encoding="utf-8", errors="replace") as log:
        process = subprocess.Popen([program], stdin=subprocess.DEVNULL)
        try:
            toplevel = shown_toplevel(log, scale, process)
            if toplevel is None:
                raise AssertionError("the program ended with %d" % process.returncode)
            still_running = process.poll() is None
        finally:
            process.terminate()
            process.wait()
    json.dump({"app_id": toplevel.app_id, "title": toplevel.title,
               "buffer": toplevel.committed["buffer"], "scale": toplevel.committed["scale"],
               "geometry": toplevel.committed["geometry"], "running": still_running},
              sys.stdout)


def shown_at(scale):
    output = subprocess.run(
        [WESTON, "--protocol", "--scale=%d" % scale, sys.executable, os.path.abspath(__file__),
         "--report", str(scale), PROGRAM],
        check=True, stdout=subprocess.PIPE, timeout=PATIENCE_S * 2).stdout
    return json.loads(output)


class WaylandWindow(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.shown = {scale: shown_at(scale) for scale in (1, 2)}

    def test_the_window_names_the_desktop_entry_and_the_program(self):
        # The desktop finds the entry, and so the icon, by the window's application ID.
        app_id = os.path.basename(DESKTOP_ENTRY)[: -len(".desktop")]
        for scale, shown in self.shown.items():
            with self.subTest(scale=scale):
                self.assertTrue(shown["running"])
                self.assertEqual(shown["app_id"], app_id)
                self.assertEqual(shown["title"], "Tarvane")

    def test_logical_size_stays_and_the_buffer_doubles_at_scale_2(self):
        one, two = self.shown[1], self.shown[2]
        # The window proper, without the shadow around it: the client area's width, and its
        # height under GTK's title bar.
        x, y, width, height = one["geometry"]
        self.assertEqual(width, CLIENT_WIDTH)
        self.assertGreater(height, CLIENT_HEIGHT)
        self.assertEqual(two["geometry"], one["geometry"])
        self.assertGreaterEqual(one["buffer"][0], x + width)
        self.assertGreaterEqual(one["buffer"][1], y + height)
        self.assertEqual(two["scale"], 2)
        self.assertEqual(two["buffer"], [2 * n for n in one["buffer"]])


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "--report":
        report(int(sys.argv[2]), sys.argv[3])
        sys.exit(0)
    WESTON, DESKTOP_ENTRY, PROGRAM = sys.argv[1:4]
    unittest.main(argv=sys.argv[:1] + sys.argv[4:], verbosity=2)

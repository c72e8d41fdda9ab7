#!/usr/bin/env python3
# Reads and drives the real tarvane window through the accessibility bus, as a screen reader does:
# the text boxes' names and their labels, the list's name and its context menu, the option
# buttons' role, action and arrow keys, the status line and the list's rows, and where each
# control lies. Run under dbus-run-session on a display of its own whose text resolution is
# TARVANE_TEST_DPI (tests/gtk/with-text-dpi.sh): accessibility_test.py PROGRAM [TEST].
# Depends on python3-pyatspi (the system's python3) and nothing of the program's sources.
import os
import subprocess
import sys
import tempfile
import time
import unittest

import pyatspi

PROGRAM = None
# Far more than the window takes to show or answer on a loaded machine of two cores: only a
# window that never does fails.
PATIENCE_S = 60
DPI = float(os.environ.get("TARVANE_TEST_DPI", "96"))

# The window's client area and the places of its controls in twips, as the window is designed:
# role, name, which of the controls of that role and name (in the window's order), left, top,
# width, height. The path box is as wide as the start widens it; a label's size is its text's.
CLIENT_AREA = (10050, 7020)
PLACES = [
    (pyatspi.ROLE_LABEL, "工作路径", 0, 240, 840, None, None),
    (pyatspi.ROLE_LABEL, "By Morvek", 0, 7920, 240, None, None),
    (pyatspi.ROLE_TEXT, "工作路径", 0, 1560, 795, 8290, 510),
    (pyatspi.ROLE_SCROLL_PANE, "搜索结果", 0, 240, 1440, 9615, 3780),
    (pyatspi.ROLE_TEXT, "添加后缀", 0, 2040, 5280, 1695, 510),
    (pyatspi.ROLE_TEXT, "替换字符", 0, 5520, 5280, 1695, 510),
    (pyatspi.ROLE_TEXT, "替换字符", 1, 8160, 5280, 1695, 510),
    (pyatspi.ROLE_RADIO_BUTTON, "添加后缀", 0, 300, 5340, 1815, 420),
    (pyatspi.ROLE_RADIO_BUTTON, "替换字符", 0, 3900, 5340, 1815, 420),
    (pyatspi.ROLE_PUSH_BUTTON, "开始搜索", 0, 300, 6360, 1455, 495),
    (pyatspi.ROLE_PUSH_BUTTON, "开始操作", 0, 1740, 6360, 1455, 495),
    (pyatspi.ROLE_PUSH_BUTTON, "关于程序", 0, 3180, 6360, 1455, 495),
    (pyatspi.ROLE_PUSH_BUTTON, "软件定制", 0, 4620, 6360, 1455, 495),
    (pyatspi.ROLE_PUSH_BUTTON, "退出程序", 0, 8460, 6360, 1455, 495),
]
# The line runs through its place, ten pixels thick at any resolution.
LINE = (7320, 5520, 720, 10)
LIST_NAME = "搜索结果"

KEY_TAB, KEY_LEFT, KEY_UP, KEY_RIGHT, KEY_DOWN = 0xFF09, 0xFF51, 0xFF52, 0xFF53, 0xFF54


def pixels(twips):
    return twips / 15 * DPI / 96


def wait_for(probe, what):
    deadline = time.monotonic() + PATIENCE_S
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.05)


def descendants(node):
    for child in node:
        if child is None:
            continue
        yield child
        yield from descendants(child)


def relation_targets(node, kind):
    targets = []
    for relation in node.getRelationSet():
        if relation.getRelationType() == kind:
            targets += [relation.getTarget(i) for i in range(relation.getNTargets())]
    return targets


def actions(node):
    try:
        action = node.queryAction()
    except NotImplementedError:
        return {}
    return {action.getName(i): i for i in range(action.nActions)}


def text_of(node):
    text = node.queryText()
    return text.getText(0, text.characterCount)


def checked(node):
    return node.getState().contains(pyatspi.STATE_CHECKED)


def focused(node):
    return node.getState().contains(pyatspi.STATE_FOCUSED)


def press_key(keysym):
    pyatspi.Registry.generateKeyboardEvent(keysym, None, pyatspi.KEY_SYM)


class AccessibleWindow(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        # A state folder of its own: no journal of another run is offered for undo.
        self.state = tempfile.TemporaryDirectory()
        self.process = subprocess.Popen([PROGRAM],
                                        env=dict(os.environ, XDG_STATE_HOME=self.state.name))
        self.frame = wait_for(self.find_frame, "the program's window on the accessibility bus")
        self.nodes = list(descendants(self.frame))

    def tearDown(self):
        self.process.terminate()
        self.process.wait(timeout=PATIENCE_S)
        self.folder.cleanup()
        self.state.cleanup()

    def find_frame(self):
        for app in pyatspi.Registry.getDesktop(0):
            if app is None or app.get_process_id() != self.process.pid:
                continue
            for frame in app:
                if frame is not None and frame.getRole() == pyatspi.ROLE_FRAME and frame.name == "Tarvane":
                    # Built once its controls are: the last one put in is the line.
                    if any(n.getRole() == pyatspi.ROLE_SEPARATOR for n in descendants(frame)):
                        return frame
        return None

    def by_role(self, role):
        return [n for n in self.nodes if n.getRole() == role]

    def one(self, role, name):
        found = [n for n in self.by_role(role) if n.name == name]
        self.assertEqual(len(found), 1, "one %s named %r" % (pyatspi.Role(role), name))
        return found[0]

    def label_texts(self):
        # Read afresh: the status line's text changes as the program works.
        return [n.name for n in descendants(self.frame) if n.getRole() == pyatspi.ROLE_LABEL]

    def press(self, node, action):
        node.queryAction().doAction(actions(node)[action])

    def test_text_boxes_are_named_by_the_labels_shown_for_them(self):
        boxes = self.by_role(pyatspi.ROLE_TEXT)
        cases = [  # in the window's order: path, extension, find, replacement
            ("工作路径", pyatspi.ROLE_LABEL, ""),
            ("添加后缀", pyatspi.ROLE_RADIO_BUTTON, ""),
            ("替换字符", pyatspi.ROLE_RADIO_BUTTON, "查找内容"),
            ("替换字符", pyatspi.ROLE_RADIO_BUTTON, "替换为"),
        ]
        self.assertEqual(len(boxes), len(cases))
        for box, (name, label_role, description) in zip(boxes, cases):
            with self.subTest(name=name, description=description):
                self.assertEqual(box.name, name)
                self.assertEqual(box.description, description)
                labels = relation_targets(box, pyatspi.RELATION_LABELLED_BY)
                self.assertEqual([(l.getRole(), l.name) for l in labels], [(label_role, name)])

    def focus_owner(self):
        return next((n for n in descendants(self.frame) if focused(n)), None)

    def test_list_is_named_for_assistive_tools(self):
        # Named for itself, not by GTK's type name; the scroller around it too, which has the
        # focus while the list is empty: Tab from the path box reaches it.
        self.assertEqual([n.name for n in self.by_role(pyatspi.ROLE_LIST)], [LIST_NAME])
        self.assertEqual([n.name for n in self.by_role(pyatspi.ROLE_SCROLL_PANE)], [LIST_NAME])
        wait_for(lambda: focused(self.one(pyatspi.ROLE_TEXT, "工作路径")), "the path box's focus")
        press_key(KEY_TAB)
        owner = wait_for(lambda: self.focus_owner() not in (None, self.one(pyatspi.ROLE_TEXT, "工作路径"))
                         and self.focus_owner(), "the focus past the path box")
        self.assertIn(owner.getRole(), [pyatspi.ROLE_SCROLL_PANE, pyatspi.ROLE_LIST])
        self.assertEqual(owner.name, LIST_NAME)

    def test_option_buttons_are_radio_buttons_walked_with_every_arrow(self):
        add_ext = self.one(pyatspi.ROLE_RADIO_BUTTON, "添加后缀")
        replace = self.one(pyatspi.ROLE_RADIO_BUTTON, "替换字符")
        self.assertEqual(self.by_role(pyatspi.ROLE_CHECK_BOX), [])
        # Tab into the group, as a keyboard user does: none is chosen yet, so it is entered at the
        # first.
        wait_for(lambda: focused(self.one(pyatspi.ROLE_TEXT, "工作路径")), "the path box's focus")
        for _ in range(20):
            if focused(add_ext):
                break
            before = self.focus_owner()
            press_key(KEY_TAB)
            wait_for(lambda: self.focus_owner() not in (None, before), "the focus to move on")
        self.assertTrue(focused(add_ext), "Tab reaches the first option button")
        self.assertFalse(checked(add_ext) or checked(replace))
        # Each arrow goes to the other option of the two and chooses it: Up and Left to the
        # previous, Down and Right to the next, round the group's ends.
        for key, name, target, other in [
                (KEY_DOWN, "Down", replace, add_ext), (KEY_DOWN, "Down", add_ext, replace),
                (KEY_UP, "Up", replace, add_ext), (KEY_UP, "Up", add_ext, replace),
                (KEY_RIGHT, "Right", replace, add_ext), (KEY_RIGHT, "Right", add_ext, replace),
                (KEY_LEFT, "Left", replace, add_ext), (KEY_LEFT, "Left", add_ext, replace)]:
            with self.subTest(key=name, to=target.name):
                press_key(key)
                wait_for(lambda: focused(target) and checked(target) and not checked(other),
                         "%s to focus and choose %s" % (name, target.name))
        # The choice is the program's: the start button runs add extension, which asks for one.
        self.press(self.one(pyatspi.ROLE_PUSH_BUTTON, "开始操作"), "click")
        wait_for(lambda: "没有输入后缀名！" in self.label_texts(), "the status 没有输入后缀名！")

    def test_option_buttons_are_chosen_through_their_action(self):
        add_ext = self.one(pyatspi.ROLE_RADIO_BUTTON, "添加后缀")
        replace = self.one(pyatspi.ROLE_RADIO_BUTTON, "替换字符")
        start = self.one(pyatspi.ROLE_PUSH_BUTTON, "开始操作")
        self.assertFalse(checked(add_ext) or checked(replace))
        # Each choice sets the operation the start button runs: its complaint about empty
        # boxes names what it wanted, read back from the status line.
        for option, other, complaint in [(replace, add_ext, "没有正确输入！"),
                                         (add_ext, replace, "没有输入后缀名！")]:
            with self.subTest(option=option.name):
                self.press(option, "option.choose")
                wait_for(lambda: checked(option) and not checked(other), option.name + " chosen")
                self.press(start, "click")
                wait_for(lambda: complaint in self.label_texts(), "the status " + complaint)

    def test_controls_lie_at_their_places_times_the_text_factor(self):
        def edges(node):
            box = node.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
            return [box.x, box.y, box.x + box.width, box.y + box.height]

        def expect_near(got, want, what):
            for side, g, w in zip(["left", "top", "right", "bottom"], got, want):
                if w is not None:
                    self.assertLessEqual(abs(g - w), 1, "%s: %s edge %s for %s" % (what, side, got, want))

        path = self.one(pyatspi.ROLE_TEXT, "工作路径")
        # The window's first frame gives the controls their places, maybe a while after they
        # are on the bus.
        client = wait_for(lambda: edges(path.parent)[2] > edges(path.parent)[0] and edges(path.parent),
                          "the window laid out")
        expect_near(client[2:], [client[0] + pixels(CLIENT_AREA[0]), client[1] + pixels(CLIENT_AREA[1])],
                    "the client area")

        def place(left, top, width, height):
            x, y = client[0] + pixels(left), client[1] + pixels(top)
            return [x, y, None if width is None else x + pixels(width),
                    None if height is None else y + pixels(height)]

        for role, name, which, left, top, width, height in PLACES:
            with self.subTest(role=pyatspi.Role(role), name=name, which=which):
                found = [n for n in self.by_role(role) if n.name == name]
                self.assertGreater(len(found), which)
                expect_near(edges(found[which]), place(left, top, width, height), name)
        # The list inside its scroller, as its own box.
        [scroller] = self.by_role(pyatspi.ROLE_SCROLL_PANE)
        [inner] = self.by_role(pyatspi.ROLE_LIST)
        expect_near(edges(inner), edges(scroller), "the list in its scroller")
        [line] = self.by_role(pyatspi.ROLE_SEPARATOR)
        left, top, width, thickness = LINE
        x, y = client[0] + pixels(left), client[1] + pixels(top)
        expect_near(edges(line), [x, y - thickness / 2, x + pixels(width), y + thickness / 2], "the line")
        self.assertEqual(line.queryComponent().getSize()[1], thickness)

    def test_search_results_and_status_line_are_read(self):
        names = ["a.txt", "照片.jpg"]
        for name in names:
            open(os.path.join(self.folder.name, name), "w").close()
        path = self.one(pyatspi.ROLE_TEXT, "工作路径")
        # GTK 4.8 does not set a text box's text for the bus; typed, as a user would, into the
        # path box, which has the focus when the window shows.
        self.assertTrue(path.getState().contains(pyatspi.STATE_FOCUSED))
        pyatspi.Registry.generateKeyboardEvent(0, self.folder.name, pyatspi.KEY_STRING)
        wait_for(lambda: text_of(path) == self.folder.name, "the path typed")
        self.press(self.one(pyatspi.ROLE_PUSH_BUTTON, "开始搜索"), "click")
        done = "搜索完成！共%d个项目" % len(names)
        wait_for(lambda: done in self.label_texts(), "the status " + done)
        lists = self.by_role(pyatspi.ROLE_LIST)
        self.assertEqual(len(lists), 1)
        prefix = self.folder.name + "/"

        def rows():
            shown = []
            for item in descendants(lists[0]):
                if item.getRole() == pyatspi.ROLE_LABEL:
                    shown.append(item.name)
            return sorted(shown) == sorted(prefix + n for n in names) and shown

        wait_for(rows, "the listed files among the list's rows")

    def test_the_lists_menu_item_is_read_with_its_state(self):
        path = self.one(pyatspi.ROLE_TEXT, "工作路径")
        self.assertTrue(path.getState().contains(pyatspi.STATE_FOCUSED))
        # Tab from the path box reaches the list; there the Menu key opens its menu (the keys
        # come in order: the menu opens only once the focus is on the list).
        pyatspi.Registry.generateKeyboardEvent(0xFF09, None, pyatspi.KEY_SYM)  # Tab
        pyatspi.Registry.generateKeyboardEvent(0xFF67, None, pyatspi.KEY_SYM)  # Menu

        def menu_items():
            return [n for n in descendants(self.frame) if n.getRole() == pyatspi.ROLE_MENU_ITEM]

        items = wait_for(menu_items, "the list's menu item on the bus")
        self.assertEqual([item.name for item in items], ["撤销上次添加后缀"])
        # Nothing to undo in a fresh state folder: the item is greyed.
        self.assertFalse(items[0].getState().contains(pyatspi.STATE_SENSITIVE))
        pyatspi.Registry.generateKeyboardEvent(0xFF1B, None, pyatspi.KEY_SYM)  # Escape
        wait_for(lambda: not any(n.getState().contains(pyatspi.STATE_SHOWING)
                                 for n in menu_items()), "the menu closed")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: accessibility_test.py PROGRAM")
    PROGRAM = sys.argv.pop(1)
    unittest.main(verbosity=2)

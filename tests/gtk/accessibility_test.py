#!/usr/bin/env python3
# Reads and drives the real tarvane window through the accessibility bus, as a screen reader does:
# the text boxes' names and their labels, the option buttons' action, the status line and the
# list. Run under dbus-run-session on a display of its own: accessibility_test.py PROGRAM.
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


class AccessibleWindow(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.process = subprocess.Popen([PROGRAM])
        self.frame = wait_for(self.find_frame, "the program's window on the accessibility bus")
        self.nodes = list(descendants(self.frame))

    def tearDown(self):
        self.process.terminate()
        self.process.wait(timeout=PATIENCE_S)
        self.folder.cleanup()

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
            ("添加后缀", pyatspi.ROLE_CHECK_BOX, ""),
            ("替换字符", pyatspi.ROLE_CHECK_BOX, "查找内容"),
            ("替换字符", pyatspi.ROLE_CHECK_BOX, "替换为"),
        ]
        self.assertEqual(len(boxes), len(cases))
        for box, (name, label_role, description) in zip(boxes, cases):
            with self.subTest(name=name, description=description):
                self.assertEqual(box.name, name)
                self.assertEqual(box.description, description)
                labels = relation_targets(box, pyatspi.RELATION_LABELLED_BY)
                self.assertEqual([(l.getRole(), l.name) for l in labels], [(label_role, name)])

    def test_option_buttons_are_chosen_through_their_action(self):
        add_ext = self.one(pyatspi.ROLE_CHECK_BOX, "添加后缀")
        replace = self.one(pyatspi.ROLE_CHECK_BOX, "替换字符")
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


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: accessibility_test.py PROGRAM")
    PROGRAM = sys.argv.pop(1)
    unittest.main(verbosity=2)

#!/usr/bin/env python3
"""Reads the window as a screen reader does, over AT-SPI, and drives it with key
presses alone: every input has a name, the mode radios are tied to their group,
Tab and the arrow keys reach each mode and its boxes in screen order, and a pass
run from the keyboard renames the files on disk. The file list reads as a list:
its rows by name in the window's order, their count, the selected row, and the
events of a moving selection and of new rows after a pass.

Usage: accessibility_tree.py PROGRAM (run under a session bus and a display)."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

import locale

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

failures = []

# Key presses go through xdotool, which needs an X display; on a Wayland display the
# checks that need them are left to the run on Xvfb.
KEYS = bool(os.environ.get("DISPLAY")) and os.environ.get("GDK_BACKEND") != "wayland"


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message, file=sys.stderr)


def pump():
    """Hands the events that have come in to their listeners."""
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def wait_for(what, seconds=15):
    deadline = time.time() + seconds
    while time.time() < deadline:
        pump()
        value = what()
        if value:
            return value
        time.sleep(0.1)
    return None


class Events:
    """The events a screen reader listens to, as they arrive."""
    KINDS = ("object:children-changed", "object:visible-data-changed", "object:selection-changed",
             "object:active-descendant-changed",
             "object:state-changed:selected", "object:state-changed:focused")

    def __init__(self):
        self.seen = []
        self.listener = Atspi.EventListener.new(self.seen.append)
        for kind in self.KINDS:
            self.listener.register(kind)

    def clear(self):
        pump()
        self.seen.clear()

    def of(self, prefix, source_role=None):
        pump()
        return [e for e in self.seen if e.type.startswith(prefix)
                and (source_role is None or (e.source is not None and role(e.source) == source_role))]


def find_app(pid):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def walk(node):
    """Every node, as a reader walks the tree: not into the rows of a list that
    manages its own descendants (they are read through the list)."""
    yield node
    if node.get_state_set().contains(Atspi.StateType.MANAGES_DESCENDANTS):
        return
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            yield from walk(child)


def role(node):
    return node.get_role_name()


def relation_targets(node, kind):
    targets = []
    for relation in node.get_relation_set():
        if relation.get_relation_type() == kind:
            targets += [relation.get_target(i) for i in range(relation.get_n_targets())]
    return targets


def has_state(node, state):
    return node.get_state_set().contains(state)


def focused(app):
    for node in walk(app):
        if has_state(node, Atspi.StateType.FOCUSED):
            return node
    return None


def key(*keys):
    subprocess.run(["xdotool", "key", "--clearmodifiers", *keys], check=True)
    time.sleep(0.3)


def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "30", text], check=True)
    time.sleep(0.3)


def focused_name(app):
    node = wait_for(lambda: focused(app), 3)
    return node.get_name() if node is not None else None


def expect_focus(app, name, what):
    actual = wait_for(lambda: (lambda n: n if n == name else None)(focused_name(app)), 3)
    check(actual == name, f"{what}: the focus is on {focused_name(app)!r}, not {name!r}")


def checked_mode(app):
    for node in walk(app):
        if role(node) == "radio button" and has_state(node, Atspi.StateType.CHECKED):
            return node.get_name()
    return None


def named(app, name, kind):
    for node in walk(app):
        if node.get_name() == name and role(node) == kind:
            return node
    return None


def listing(folder):
    return sorted(os.listdir(folder))


def file_list(app):
    for node in walk(app):
        if role(node) == "list" and node.get_name().startswith("文件列表"):
            return node
    return None


def rows(app):
    """The names of the list's rows as read through the tree, and their roles."""
    node = file_list(app)
    if node is None:
        return None
    children = [node.get_child_at_index(i) for i in range(node.get_child_count())]
    check(all(role(c) == "list item" for c in children), f"rows that are not list items: {[role(c) for c in children]}")
    return [c.get_name() for c in children]


def selected_rows(app):
    selection = file_list(app)
    return [selection.get_selected_child(i).get_name() for i in range(selection.get_n_selected_children())]


def in_window_order(names):
    """The names in the order the window shows them: the session's collation."""
    return sorted(names, key=locale.strxfrm)


def pass_by_keys(app, folder, mode, boxes, expected):
    """Reaches the mode group from wherever the focus is, chooses the mode with the
    arrow keys, fills its boxes in tab order and presses Enter."""
    for _ in range(12):
        node = focused(app)
        if node is not None and role(node) == "radio button":
            break
        key("shift+Tab")
    order = ["批量删除", "批量插入", "批量替换", "序列命名"]
    for _ in range(4):
        current = checked_mode(app)
        if current == mode:
            break
        key("Down" if order.index(mode) > order.index(current) else "Up")
    check(checked_mode(app) == mode, f"the arrows never reached {mode}")
    for name, text in boxes:
        key("Tab")
        expect_focus(app, name, f"{mode}: the boxes in screen order")
        key("ctrl+a")
        type_text(text)
    key("Return")
    check(wait_for(lambda: listing(folder) == expected, 10),
          f"{mode} by keys left {listing(folder)}, not {expected}")
    check(wait_for(lambda: rows(app) == in_window_order(expected), 5),
          f"{mode} by keys: the list reads {rows(app)}, not {in_window_order(expected)}")


def pass_by_actions(app, folder, mode, boxes, expected):
    """The same through the accessibility interface alone: the radio's and the start
    button's actions, and the boxes' editable text."""
    radio = named(app, mode, "radio button")
    radio.do_action(0)
    check(wait_for(lambda: checked_mode(app) == mode, 3), f"the action chose {checked_mode(app)}, not {mode}")
    for name, text in boxes:
        box = named(app, name, "text")
        check(wait_for(lambda: box.get_state_set().contains(Atspi.StateType.ENABLED), 3), f"{name} is disabled")
        box.set_text_contents(text)
    named(app, "开始执行", "push button").do_action(0)
    check(wait_for(lambda: listing(folder) == expected, 10),
          f"{mode} by actions left {listing(folder)}, not {expected}")
    check(wait_for(lambda: rows(app) == in_window_order(expected), 5),
          f"{mode} by actions: the list reads {rows(app)}, not {in_window_order(expected)}")


def list_by_keys_and_actions(app, folder, events):
    """The list as a reader follows it: focus, a selection moved by keys and by the
    selection interface, and the new rows of a pass."""
    names = listing(folder)
    node = file_list(app)
    check(node is not None, "no list named by its label")
    if node is None:
        return
    check(node.get_child_count() == len(names), f"the list counts {node.get_child_count()} rows, not {len(names)}")
    check(node.get_state_set().contains(Atspi.StateType.MANAGES_DESCENDANTS), "the list does not manage its rows")
    check(selected_rows(app) == [], f"rows selected before any choice: {selected_rows(app)}")

    if KEYS:
        events.clear()
        node.grab_focus()
        check(wait_for(lambda: file_list(app).get_state_set().contains(Atspi.StateType.FOCUSED), 3),
              "the list never took the focus")
        key("Down")
        check(wait_for(lambda: selected_rows(app) == names[:1], 3), f"Down selected {selected_rows(app)}, not {names[:1]}")
        first = node.get_child_at_index(0)
        check(has_state(first, Atspi.StateType.SELECTED) and has_state(first, Atspi.StateType.FOCUSED),
              "the selected row is not selected and focused")
        key("Down")
        check(wait_for(lambda: selected_rows(app) == names[1:2], 3), f"Down selected {selected_rows(app)}, not {names[1:2]}")
        check(not has_state(first, Atspi.StateType.SELECTED), "the row left behind is still selected")
        descendants = wait_for(lambda: [e.any_data.get_name() for e in events.of("object:active-descendant-changed", "list")
                                        if e.any_data is not None][-2:] == names[:2] and
                               events.of("object:active-descendant-changed", "list"), 3)
        check(descendants, "the moving selection sent no active-descendant events naming its rows: "
              f"{[(e.type, e.any_data) for e in events.seen]}")
        check(len(events.of("object:selection-changed", "list")) >= 2, "the moving selection sent no selection events")
        check(any(e.source is not None and e.source.get_name() == names[1] and e.detail1 == 1
                  for e in events.of("object:state-changed:focused")), "the newly selected row's focus was not told")

    # Through the selection interface, as a reader selects for its user.
    events.clear()
    check(node.select_child(0), "select_child refused the first row")
    check(wait_for(lambda: selected_rows(app) == names[:1], 3), f"select_child selected {selected_rows(app)}")
    check(wait_for(lambda: events.of("object:selection-changed", "list"), 3), "select_child sent no selection event")
    check(node.is_child_selected(0) and not node.is_child_selected(1),
          "is_child_selected disagrees with the selection")

    # A pass replaces every row: the list tells so once, not once a row.
    events.clear()
    expected = [name.replace("n", "m", 1) for name in names]
    pass_by_actions(app, folder, "批量替换", [("替换文字", "n"), ("替换为", "m")], expected)
    # (The bridge forwards no children-changed of a list that manages its rows.)
    refreshes = events.of("object:visible-data-changed", "list")
    check(len(refreshes) == 1, f"{len(refreshes)} visible-data-changed events for one refresh")
    changes = events.of("object:children-changed", "list")
    check(len(changes) <= 2, f"{len(changes)} children-changed events for one refresh")
    check(selected_rows(app) == [], f"rows selected after the pass: {selected_rows(app)}")


def preview_by_keys(app, folder):
    """Ctrl+Shift+P from a box opens the preview in the window: a list named 预览 with
    a row per file, clear of every text box, the focus left in the box; Esc in the
    preview closes it alone and gives the focus back to the box."""
    named(app, "批量删除", "radio button").do_action(0)
    box = named(app, "删除文字", "text")
    check(wait_for(lambda: has_state(box, Atspi.StateType.ENABLED), 3), "the delete box is disabled")
    box.grab_focus()
    expect_focus(app, "删除文字", "before the preview")
    key("ctrl+shift+p")
    # The toolkit's list of rows reads as a scroll pane holding them.
    preview = wait_for(lambda: next((n for n in walk(app) if n.get_name() == "预览"
                                     and role(n) in ("table", "list", "scroll pane")), None), 5)
    check(preview is not None, f"no preview list after Ctrl+Shift+P: {[(role(n), n.get_name()) for n in walk(app)][-12:]}")
    if preview is None:
        return
    check(wait_for(lambda: has_state(preview, Atspi.StateType.SHOWING), 3), "the preview list does not show")
    expect_focus(app, "删除文字", "the preview opened")
    area = preview.get_extents(Atspi.CoordType.WINDOW)
    for node in walk(app):
        if role(node) == "text" and has_state(node, Atspi.StateType.SHOWING):
            r = node.get_extents(Atspi.CoordType.WINDOW)
            overlap = (r.x < area.x + area.width and area.x < r.x + r.width and
                       r.y < area.y + area.height and area.y < r.y + r.height)
            check(not overlap, f"the preview covers the box {node.get_name()}")
    type_text("q")
    # The rows are drawn by a focusable part inside the scroll pane.
    inner = next((n for n in walk(preview) if has_state(n, Atspi.StateType.FOCUSABLE)), preview)
    inner.grab_focus()
    in_preview = wait_for(lambda: has_state(inner, Atspi.StateType.FOCUSED), 3)
    check(in_preview, "the preview's rows never took the focus")
    if not in_preview:
        return
    key("Escape")
    check(wait_for(lambda: not has_state(preview, Atspi.StateType.SHOWING), 3), "Esc left the preview open")
    expect_focus(app, "删除文字", "Esc in the preview")
    check(Atspi.Text.get_text(box, 0, -1) == "q", "the box lost what was typed")
    key("BackSpace")
    check(listing(folder) != [], "the preview or its Esc changed the folder")


def end(window):
    """Ends a window program as a desktop session would, and at last by force."""
    window.terminate()
    try:
        window.wait(10)
    except subprocess.TimeoutExpired:
        window.kill()


def long_list(program, env, work):
    """A folder of thousands of names, Latin and Chinese: the count, rows read far
    apart in the window's order, and a row brought into view by selecting it."""
    folder = os.path.join(work, "many")
    os.mkdir(folder)
    names = [f"IMG_{i:04d}.jpg" for i in range(1500)] + [f"照片_{i:04d}.jpg" for i in range(1500)] + ["阿.txt"]
    for name in names:
        open(os.path.join(folder, name), "w").close()
    order = in_window_order(names)
    window = subprocess.Popen([program, folder], env=env)
    try:
        app = wait_for(lambda: find_app(window.pid), 30)
        check(app is not None, "the second window never showed on the accessibility bus")
        if app is None:
            return
        node = wait_for(lambda: file_list(app))
        check(node is not None and node.get_name() == f"文件列表：[ {len(names)} 个文件 ]",
              f"the long list's name: {node and node.get_name()}")
        check(node.get_child_count() == len(names), f"the long list counts {node.get_child_count()}, not {len(names)}")
        for index in (0, 1, 1499, 1500, len(names) - 1):
            row = node.get_child_at_index(index)
            check(row.get_name() == order[index], f"row {index} reads {row.get_name()!r}, not {order[index]!r}")
            check(row.get_index_in_parent() == index, f"row {index} says it is row {row.get_index_in_parent()}")
            check(row.get_parent().get_role_name() == "list", "a row's parent is not the list")
        last = node.get_child_at_index(len(names) - 1)
        check(not has_state(last, Atspi.StateType.SHOWING), "the last row shows before any scrolling")
        check(node.select_child(len(names) - 1), "select_child refused the last row")
        check(wait_for(lambda: has_state(last, Atspi.StateType.SHOWING), 3), "the selected last row was not scrolled into view")
        # The row's place on the screen is inside the list's, and the list finds it there.
        box = node.get_extents(Atspi.CoordType.SCREEN)
        cell = last.get_extents(Atspi.CoordType.SCREEN)
        check(cell.height > 0 and box.y <= cell.y and cell.y + cell.height <= box.y + box.height,
              f"the last row at {cell.x},{cell.y} {cell.width}x{cell.height} is outside the list's {box.x},{box.y} "
              f"{box.width}x{box.height}")
        hit = node.get_accessible_at_point(cell.x + 2, cell.y + cell.height // 2, Atspi.CoordType.SCREEN)
        check(hit is not None and hit.get_name() == order[-1], f"the list finds {hit and hit.get_name()!r} at the last row")
        check(not has_state(node.get_child_at_index(0), Atspi.StateType.SHOWING), "the first row still shows")
    finally:
        end(window)


def main():
    locale.setlocale(locale.LC_ALL, "")
    program = sys.argv[1]
    if not KEYS:
        print("no X display: the checks by key presses are skipped here (xdotool needs X11)")
    work = tempfile.mkdtemp(prefix="quillmark-a11y-")
    folder = os.path.join(work, "files")
    os.mkdir(folder)
    for name in ("a.txt", "b.txt"):
        open(os.path.join(folder, name), "w").close()
    # The pass opens the home page afterwards; nothing is opened here.
    shims = os.path.join(work, "bin")
    os.mkdir(shims)
    with open(os.path.join(shims, "xdg-open"), "w") as shim:
        shim.write("#!/bin/sh\nexit 0\n")
    os.chmod(os.path.join(shims, "xdg-open"), 0o755)
    env = dict(os.environ, PATH=shims + os.pathsep + os.environ["PATH"])
    env.pop("NO_AT_BRIDGE", None)
    # The accessibility bus and its registry up before the program looks for them.
    Atspi.get_desktop(0).get_child_count()
    events = Events()
    window = subprocess.Popen([program, folder], env=env)
    try:
        app = wait_for(lambda: find_app(window.pid), 30)
        if app is None:
            print("FAIL: the program never showed on the accessibility bus", file=sys.stderr)
            return 1
        wait_for(lambda: any(role(n) == "push button" for n in walk(app)))

        # Names.
        nodes = list(walk(app))
        texts = [n for n in nodes if role(n) == "text"]
        names = sorted(n.get_name() for n in texts)
        print("text boxes:", names)
        check(all(names), f"a text box without a name: {names}")
        check(names == sorted(["文件夹选择", "删除文字", "插入文字", "插入位置", "替换文字", "替换为",
                               "主体文字", "序列起始编号", "后缀名"]), f"the text boxes' names: {names}")
        for box in texts:
            labels = [t.get_name() for t in relation_targets(box, Atspi.RelationType.LABELLED_BY)]
            check(any(label.startswith(box.get_name()) or label.lstrip("+ ").startswith(box.get_name())
                      for label in labels), f"{box.get_name()} is labelled by {labels}")
        lists = [n for n in nodes if n.get_name().startswith("文件列表") and role(n) not in ("label",)]
        print("list:", [(role(n), n.get_name()) for n in lists])
        check(any(n.get_name() == "文件列表：[ 2 个文件 ]" for n in lists), "the list is not named by its label")
        # The folder given on the command line is chosen as the picker chooses it.
        path_box = named(app, "文件夹选择", "text")
        shown = Atspi.Text.get_text(path_box, 0, -1) if path_box is not None else None
        check(shown == folder + "/", f"the path box shows {shown!r}, not the folder given with its separator")
        radios = [n for n in nodes if role(n) == "radio button"]
        check(len(radios) == 4, f"{len(radios)} radio buttons")
        for radio in radios:
            groups = [t.get_name() for t in relation_targets(radio, Atspi.RelationType.LABELLED_BY)]
            check(groups == ["操作模式"], f"{radio.get_name()} is labelled by {groups}")
            check(radio.get_name() != "", "a radio button without a name")

        if KEYS:
            # Keys alone: the window holds the keyboard focus, the start button has it.
            subprocess.run(["xdotool", "search", "--sync", "--pid", str(window.pid), "--onlyvisible", "--name", "Quillmark",
                            "windowfocus", "--sync"], check=False, stdout=subprocess.DEVNULL)
            time.sleep(0.5)
            expect_focus(app, "开始执行", "at the start")
            key("Tab")
            expect_focus(app, "选择...", "Tab from the start button")
            key("Tab")
            expect_focus(app, "批量删除", "Tab into the mode group")
            key("Tab")
            expect_focus(app, "删除文字", "Tab from the mode group")
            key("shift+Tab")
            expect_focus(app, "批量删除", "Shift+Tab back into the group")
            # The arrows move the mode.
            key("Down")
            check(wait_for(lambda: checked_mode(app) == "批量插入", 3), f"Down chose {checked_mode(app)}")
            key("Down")
            check(wait_for(lambda: checked_mode(app) == "批量替换", 3), f"Down chose {checked_mode(app)}")
            key("Tab")
            expect_focus(app, "替换文字", "Replace: the first box")
            key("Tab")
            expect_focus(app, "替换为", "Replace: the second box")
            key("shift+Tab", "shift+Tab")
            expect_focus(app, "批量替换", "back to the mode group")
            key("Down")
            check(wait_for(lambda: checked_mode(app) == "序列命名", 3), f"Down chose {checked_mode(app)}")
            for box in ("主体文字", "序列起始编号", "后缀名"):
                key("Tab")
                expect_focus(app, box, "Sequence: the boxes in screen order")
            key("shift+Tab", "shift+Tab", "shift+Tab")
            expect_focus(app, "序列命名", "back to the mode group")
            key("Up", "Up")
            check(wait_for(lambda: checked_mode(app) == "批量插入", 3), f"Up chose {checked_mode(app)}")
            key("Tab")
            expect_focus(app, "插入文字", "Insert: the first box")
            type_text("X")
            key("Tab")
            expect_focus(app, "插入位置", "Insert: the second box")
            type_text("0")
            # Enter runs the pass from a text box.
            key("Return")
            expected = ["Xa.txt", "Xb.txt"]
            renamed = wait_for(lambda: sorted(os.listdir(folder)) == expected, 10)
            check(renamed, f"the pass by keys left {sorted(os.listdir(folder))}, not {expected}")
            check(wait_for(lambda: any(n.get_name() == "文件列表：[ 2 个文件 ]" for n in walk(app)
                                       if role(n) != "label"), 3), "the list's name after the pass")

            # A pass in each mode by key presses alone, then by accessibility actions alone.
            pass_by_keys(app, folder, "批量替换", [("替换文字", "X"), ("替换为", "Y")], ["Ya.txt", "Yb.txt"])
            pass_by_keys(app, folder, "批量删除", [("删除文字", "Y")], ["a.txt", "b.txt"])
            pass_by_keys(app, folder, "序列命名", [("主体文字", "f"), ("序列起始编号", "1"), ("后缀名", "dat")],
                         ["f1.dat", "f2.dat"])
            pass_by_keys(app, folder, "批量插入", [("插入文字", "z"), ("插入位置", "9")], ["f1.datz", "f2.datz"])
        else:
            # Without the key passes the folder holds a.txt and b.txt still; bring
            # it where they would have left it, by actions alone.
            pass_by_actions(app, folder, "序列命名", [("主体文字", "f"), ("序列起始编号", "1"), ("后缀名", "datz")],
                            ["f1.datz", "f2.datz"])
        pass_by_actions(app, folder, "批量替换", [("替换文字", "f"), ("替换为", "g")], ["g1.datz", "g2.datz"])
        pass_by_actions(app, folder, "批量删除", [("删除文字", "z")], ["g1.dat", "g2.dat"])
        pass_by_actions(app, folder, "批量插入", [("插入文字", "h"), ("插入位置", "1")], ["hg1.dat", "hg2.dat"])
        pass_by_actions(app, folder, "序列命名", [("主体文字", "n"), ("序列起始编号", "5"), ("后缀名", "txt")],
                        ["n5.txt", "n6.txt"])

        list_by_keys_and_actions(app, folder, events)
        if KEYS:
            preview_by_keys(app, folder)
    finally:
        end(window)
    try:
        long_list(program, env, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        print(f"{len(failures)} failures", file=sys.stderr)
        return 1
    print("accessibility tree and keyboard: all passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())

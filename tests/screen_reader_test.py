#!/usr/bin/python3
"""What a screen reader hears of the real programs, through AT-SPI.

Starts each program under the running X server, with the accessibility bus of the current D-Bus
session, and reads its window's accessible tree as Orca would: no object may be called by a name
of the program's design, and the named controls must say what the user sees.
    screen_reader_test.py BIN_DIR
"""
import os
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

BIN = os.path.abspath(sys.argv[1])
# Names of the designs that once reached screen readers, and a few more of the same kind.
DESIGN_NAMES = {"picPanel", "txtJapanese", "txtTamuzel", "Text1", "Text2", "Text3", "Text4", "Text5", "Text6", "Dir1",
                "grd", "txtName", "txtNum", "lstProgression", "txtFirst", "txtDistance", "txtMax", "FormMain",
                "FormMain_client", "Frame1", "Frame2"}
failures = []


def find_application(pid, deadline):
    while time.monotonic() < deadline:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            try:
                if app is not None and app.get_process_id() == pid and app.get_child_count() > 0:
                    return app
            except gi.repository.GLib.Error:
                pass
        time.sleep(0.1)
    return None


def walk(node, depth=0):
    yield node, depth
    if depth > 12:
        return
    count = node.get_child_count()
    for i in range(min(count, 400)):
        child = node.get_child_at_index(i)
        if child is not None:
            yield from walk(child, depth + 1)


def tree_of(name, expected, extra=None, cwd=None):
    process = subprocess.Popen([os.path.join(BIN, name)], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               cwd=cwd)
    try:
        app = find_application(process.pid, time.monotonic() + 30)
        if app is None:
            failures.append(f"{name}: no application on the accessibility bus")
            return
        # The window's controls appear once it is shown.
        deadline = time.monotonic() + 30
        while True:
            nodes = [(n.get_name(), n.get_role_name(), n) for n, _ in walk(app)]
            names = {(n, r) for n, r, _ in nodes}
            if all(e in names for e in expected) or time.monotonic() > deadline:
                break
            time.sleep(0.2)
        for e in expected:
            if e not in names:
                failures.append(f"{name}: nothing is heard as {e}; heard {sorted(names)}")
        for n, r, _ in nodes:
            if n in DESIGN_NAMES or (n.split("(")[0] in DESIGN_NAMES and n.endswith(")")):
                failures.append(f"{name}: a {r} is heard by its design name {n!r}")
        if extra:
            extra(name, nodes)
    finally:
        process.terminate()
        process.wait(timeout=30)


def deviation_table(name, nodes):
    tables = [n for _, r, n in nodes if r == "table"]
    if not tables:
        failures.append(f"{name}: no table")
        return
    table = tables[0]
    corner = table.get_child_at_index(0)
    if corner is None or corner.get_name() != "名前":
        failures.append(f"{name}: the table's corner reads {corner and corner.get_name()!r}, not 名前")
    headers = [table.get_child_at_index(i).get_name() for i in range(1, 4)]
    if headers != ["数値", "平均との差", "偏差値"]:
        failures.append(f"{name}: the column headers read {headers}")


tree_of("Tamuzel", [("日本語", "text"), ("タムゼル語", "text")])
tree_of("Morivex", [("ぺたポコ", "text"), ("ペタぽこ", "text")])
tree_of("Nadelix", [("最初に削除する文字数", "text"), ("変換後の文字列", "text")])
tree_of("Deviation", [("名前", "text"), ("数値", "text"), ("偏差値の表", "table")], deviation_table)
tree_of("Progression", [("初項", "text"), ("数列", "list")])
tree_of("Strikel", [("次の文字列を含む行を削除する", "text")])
tree_of("Vornick", [("保存先フォルダー", "tree")])
tree_of("Slidora", [("タイル 1", "image"), ("タイル 15", "image")],
        cwd=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fifteen_puzzle", "pictures"))

for failure in failures:
    print("FAIL:", failure, file=sys.stderr)
print("PASS" if not failures else f"{len(failures)} failures")
sys.exit(1 if failures else 0)

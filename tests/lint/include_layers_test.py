#!/usr/bin/env python3
# Checks that the C++ files' includes keep to the runtime's layers and that forms/ has no loop of includes.
#   tests/lint/include_layers_test.py SOURCE_DIR
# It reads the files git knows in a checkout, and every file below SOURCE_DIR but the build folders
# in an unpacked source tree. Each include against a rule is printed as
#   FILE:LINE: #include "WHAT" — RULE
# and so is each include of a loop; the exit code is 1 when there is any, 0 when there is none.
import os
import re
import subprocess
import sys
from collections import deque

# The programs' folders: the one list of them, in the top CMakeLists.txt, so that a new program is
# covered by the rule that the runtime names none.
PROGRAMS = "<the programs' folders>"

# The rules, one a row: the files a row applies to, the folders they may not include, and why. A
# folder ends in "/"; "all but A B" is every file outside the folders A and B.
RULES = [
    ("runtime/core/", ["runtime/forms/", "runtime/platform/", "runtime/picture/"],
     "the core is the lowest layer: it includes no layer above it"),
    ("runtime/platform/", ["runtime/forms/", "runtime/picture/"],
     "the platform layer answers the form engine and stands below it"),
    ("runtime/picture/", ["runtime/forms/"],
     "the picture library stands below the form engine"),
    ("all but runtime/forms/", ["runtime/forms/internal/"],
     "forms/internal/ is the form engine's own"),
    ("all but runtime/forms/ runtime/platform/", ["runtime/platform/"],
     "only the form engine talks to the window system"),
    ("runtime/", [PROGRAMS],
     "the runtime names no program"),
]

# The folder whose files may not include each other in a loop. A file's unit is its path without
# the extension, so that x.h and x.cpp count as one: x.cpp including y.h while y.cpp includes x.h is
# a loop too.
LOOP_FREE = "runtime/forms/"
LOOP_RULE = "the includes in runtime/forms/ go round in a loop"

CPP_SUFFIXES = (".h", ".hpp", ".hh", ".cpp", ".cc", ".cxx")
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]')


def list_files(top):
    """The tree's files, relative to top, with "/" between folders."""
    try:
        root = subprocess.run(["git", "-C", top, "rev-parse", "--show-toplevel"], capture_output=True,
                              text=True, check=True).stdout.strip()
        if os.path.realpath(root) == os.path.realpath(top):
            out = subprocess.run(["git", "-C", top, "ls-files", "-z"], capture_output=True, check=True).stdout
            return [name for name in out.decode().split("\0") if name]
    except (OSError, subprocess.CalledProcessError):
        pass
    files = []
    for folder, dirs, names in os.walk(top):
        dirs[:] = [d for d in dirs if d != ".git" and not (folder == top and d.startswith("build"))]
        files += [os.path.relpath(os.path.join(folder, name), top).replace(os.sep, "/") for name in names]
    return files


def program_folders(top):
    """The folders of the foreach(program_dir ...) list of the top CMakeLists.txt, each ending in "/"."""
    with open(os.path.join(top, "CMakeLists.txt"), encoding="utf-8") as f:
        text = f.read()
    match = re.search(r"foreach\s*\(\s*program_dir\s+([^)]*)\)", text)
    folders = match.group(1).split() if match else []
    if not folders:
        sys.exit(f"{top}/CMakeLists.txt: no list of the programs' folders (foreach(program_dir ...)) found")
    return [folder.rstrip("/") + "/" for folder in folders]


def applies(who, path):
    if who.startswith("all but "):
        return not any(path.startswith(folder) for folder in who[len("all but "):].split())
    return path.startswith(who)


def resolve(includer, name, known):
    """The tree path an include names: beside the includer when such a file is there, else from the top."""
    beside = os.path.normpath(os.path.join(os.path.dirname(includer), name)).replace(os.sep, "/")
    return beside if beside in known else os.path.normpath(name).replace(os.sep, "/")


def read_includes(top, files):
    """(file, line number, the include as written, the tree path it names) for every include."""
    known = set(files)
    includes = []
    for path in files:
        if not path.endswith(CPP_SUFFIXES) or not os.path.isfile(os.path.join(top, path)):
            continue  # deleted but not yet staged
        with open(os.path.join(top, path), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                match = INCLUDE.match(line)
                if match:
                    includes.append((path, number, match.group(0).strip(), resolve(path, match.group(1), known)))
    return includes


def layer_violations(includes, programs):
    found = []
    for path, number, written, target in includes:
        for who, forbidden, why in RULES:
            folders = programs if forbidden == [PROGRAMS] else forbidden
            if applies(who, path) and any(target.startswith(folder) for folder in folders):
                found.append(f"{path}:{number}: {written} — {why}")
                break
    return found


def unit(path):
    return os.path.splitext(path)[0]


def loops(includes):
    """The loops among the units of LOOP_FREE, as the includes that make them: for each unit in a loop,
    a shortest loop through it."""
    edges = {}  # unit -> {unit it includes: the first include that does it}
    for path, number, written, target in includes:
        if path.startswith(LOOP_FREE) and target.startswith(LOOP_FREE) and unit(path) != unit(target):
            edges.setdefault(unit(path), {}).setdefault(unit(target), (path, number, written))
    found, seen = [], set()
    for component in strongly_connected(edges):
        for start in sorted(component) if len(component) > 1 else []:
            cycle = shortest_cycle(start, edges, component)
            first = cycle.index(min(cycle))
            cycle = cycle[first:] + cycle[:first]
            if tuple(cycle) in seen:
                continue
            seen.add(tuple(cycle))
            names = " → ".join(os.path.basename(u) for u in cycle + cycle[:1])
            for a, b in zip(cycle, cycle[1:] + cycle[:1]):
                path, number, written = edges[a][b]
                found.append(f"{path}:{number}: {written} — {LOOP_RULE}: {names}")
    return found


def strongly_connected(edges):
    """Tarjan's strongly connected components of the graph, each a set of units."""
    index, low, on_stack, stack, components = {}, {}, set(), [], []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for nxt in edges.get(node, {}):
            if nxt not in index:
                visit(nxt)
                low[node] = min(low[node], low[nxt])
            elif nxt in on_stack:
                low[node] = min(low[node], index[nxt])
        if low[node] == index[node]:
            component = set()
            while True:
                member = stack.pop()
                on_stack.discard(member)
                component.add(member)
                if member == node:
                    break
            components.append(component)

    for node in sorted(edges):
        if node not in index:
            visit(node)
    return components


def shortest_cycle(start, edges, component):
    """The units of a shortest way from start back to start inside the component, start first."""
    came_from = {start: None}
    queue = deque([start])
    while queue:
        node = queue.popleft()
        for nxt in sorted(edges.get(node, {})):
            if nxt == start:
                way = [node]
                while came_from[way[-1]] is not None:
                    way.append(came_from[way[-1]])
                return way[::-1]
            if nxt in component and nxt not in came_from:
                came_from[nxt] = node
                queue.append(nxt)
    raise AssertionError("a strongly connected component without a cycle")


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: include_layers_test.py SOURCE_DIR")
    top = os.path.realpath(sys.argv[1])
    files = list_files(top)
    includes = read_includes(top, files)
    found = layer_violations(includes, program_folders(top)) + loops(includes)
    for line in found:
        print(line)
    print(f"include layers: {len(includes)} includes, {len(found)} against the rules")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())

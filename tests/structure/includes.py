#!/usr/bin/env python3
"""The program's includes keep its architecture.

Reads every #include "..." of the program's folders and fails, naming the includes, when
  - a folder includes one that the table below does not let it use (the link lines of the
    folders' CMakeLists.txt state the same), or
  - includes close a circle between units, a unit being a header and its source file: a source
    that includes a header which includes the source's own header again is such a circle.

usage: includes.py SOURCE_ROOT
"""
import os
import re
import sys

# Which folders of ours each folder may include, besides itself.
ALLOWED = {
    "app": {"files", "decoder", "picture", "settings", "shell", "resources", "editor"},
    "files": {"decoder", "picture", "editor", "shell"},
    "decoder": {"picture"},
    "settings": {"editor"},
    "picture": set(),
    "editor": set(),
    "shell": set(),
    # Only the build-time programs: the tool table says which button pictures the prerenderer
    # draws, the kinds table which MIME types the desktop entry and the metadata name.
    "resources": {"editor", "picture"},
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def units(root):
    """Every unit ("folder/name") with the units it includes."""
    graph = {}
    for folder in ALLOWED:
        for dirpath, _, names in os.walk(os.path.join(root, folder)):
            for name in names:
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(dirpath, name)
                unit = os.path.splitext(os.path.relpath(path, root))[0]
                targets = graph.setdefault(unit, set())
                with open(path, encoding="utf-8") as f:
                    for include in INCLUDE.findall(f.read()):
                        # Either from the root or beside the including file.
                        for base in (root, dirpath):
                            target = os.path.join(base, include)
                            if os.path.exists(target):
                                rel = os.path.splitext(os.path.relpath(target, root))[0]
                                if rel != unit:
                                    targets.add(rel)
                                break
    return graph


def circles(graph):
    """The strongly connected components of more than one unit (Tarjan's algorithm)."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []
    sys.setrecursionlimit(10000)

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on_stack.add(v)
        for w in graph.get(v, ()):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            component = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                component.append(w)
                if w == v:
                    break
            if len(component) > 1:
                found.append(sorted(component))

    for v in sorted(graph):
        if v not in index:
            visit(v)
    return found


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    root = sys.argv[1]
    graph = units(root)
    faults = []
    for unit, targets in sorted(graph.items()):
        folder = unit.split(os.sep)[0]
        for target in sorted(targets):
            other = target.split(os.sep)[0]
            if other in ALLOWED and other != folder and other not in ALLOWED[folder]:
                faults.append(f"{unit} includes {target}: {folder}/ may not use {other}/")
    for component in circles(graph):
        faults.append("includes close a circle between " + ", ".join(component))
    for fault in faults:
        print("FAIL:", fault)
    if faults:
        sys.exit(1)
    print(f"includes: {len(graph)} units in {len(ALLOWED)} folders, no include against the "
          "folders' order and no circle")


if __name__ == "__main__":
    main()

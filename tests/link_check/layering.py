#!/usr/bin/env python3
"""Checks that the system's libraries stack in layers.

    layering.py --graph DOT --source ROOT [--every-node-known]

DOT is a link graph in Graphviz form: the one the build writes
(link_graph.dot in the build directory) or the output of
`cmake --graphviz`. Each library has a layer below; a library may link
only libraries of its own layer or lower ones, and the links must not form
a cycle. Every source of a library (the files under its folders) may
include only headers of libraries it reaches through its links, never one
of a higher layer. With --every-node-known every node of the graph must be
a library of the table; the build's graph holds only the system's
libraries, where an unknown one is a new library nobody placed. Prints one
line per fault and exits 1 when there is any.
"""
import argparse
import os
import re
import sys

# Lowest first. A library's folders hold its sources; a file belongs to the
# library of the longest folder (or file) that contains it.
LAYERS = [
    {"support_platform": ["support/platform"]},
    {"support": ["support"]},
    {"support_regex": ["support/regex"],
     "support_demangle": ["support/demangle"],
     "support_backtrace": ["support/backtrace"]},
    {"preprocessor_locations": ["preprocessor/locations"],
     "preprocessor_charsets": ["preprocessor/charsets"]},
    {"preprocessor": ["preprocessor"]},
    {"diagnostics": ["diagnostics"]},
    {"options": ["options"]},
    {"driver": ["driver"]},
    {"fortran_personality": ["driver/fortran_personality.cc"],
     "c_personality": ["c"],
     "cxx_personality": ["cxx"],
     "wrapper_support": ["wrappers"]},
]

SOURCE_SUFFIXES = (".h", ".cc", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
NODE = re.compile(r'^\s*"([^"]+)"\s*(?:\[([^\]]*)\])?\s*;?\s*(?://.*)?$')
EDGE = re.compile(r'^\s*"([^"]+)"\s*->\s*"([^"]+)"')
LABEL = re.compile(r'label\s*=\s*"([^"]+)"')


def layer_of(layers):
    return {lib: i for i, layer in enumerate(layers) for lib in layer}


def folders_of(layers):
    """(folder or file, library) pairs, longest first."""
    pairs = [(path.rstrip("/"), lib) for layer in layers for lib, paths in layer.items()
             for path in paths]
    return sorted(pairs, key=lambda p: -len(p[0]))


def owner(path, folders):
    for folder, lib in folders:
        if path == folder or path.startswith(folder + "/"):
            return lib
    return None


def read_graph(text):
    """Node names and edges of a Graphviz digraph; node ids with a label
    stand for the label, as in cmake --graphviz."""
    labels, nodes, edges = {}, set(), []
    for line in text.splitlines():
        edge = EDGE.match(line)
        if edge:
            edges.append(edge.groups())
            continue
        node = NODE.match(line)
        if node:
            label = LABEL.search(node.group(2) or "")
            labels[node.group(1)] = label.group(1) if label else node.group(1)
    name = lambda n: labels.get(n, n)
    edges = [(name(a), name(b)) for a, b in edges]
    nodes = set(labels.values()) | {n for e in edges for n in e}
    return nodes, edges


def find_cycle(nodes, edges):
    """One cycle as a list of nodes, or None."""
    succ = {n: [] for n in nodes}
    for a, b in edges:
        succ[a].append(b)
    state = {}
    for start in sorted(nodes):
        if start in state:
            continue
        stack = [(start, iter(sorted(succ[start])))]
        path = [start]
        state[start] = "open"
        while stack:
            node, it = stack[-1]
            nxt = next(it, None)
            if nxt is None:
                state[node] = "done"
                stack.pop()
                path.pop()
            elif state.get(nxt) == "open":
                return path[path.index(nxt):] + [nxt]
            elif nxt not in state:
                state[nxt] = "open"
                stack.append((nxt, iter(sorted(succ[nxt]))))
                path.append(nxt)
    return None


def check_graph(nodes, edges, layers, every_node_known):
    faults = []
    layer = layer_of(layers)
    for lib in sorted(set(layer) - nodes):
        faults.append(f"{lib}: in the layer table but not in the link graph")
    if every_node_known:
        for lib in sorted(nodes - set(layer)):
            faults.append(f"{lib}: a library with no layer")
    for a, b in sorted(set(edges)):
        if a not in layer:
            continue
        if b not in layer:
            # Imported targets (GTest::gtest, Python3::Interpreter) are not ours.
            if "::" not in b:
                faults.append(f"{a} -> {b}: links a library with no layer")
        elif layer[b] > layer[a]:
            faults.append(f"{a} -> {b}: links a higher layer")
    ours = [(a, b) for a, b in edges if a in layer and b in layer]
    cycle = find_cycle({n for e in ours for n in e}, ours)
    if cycle:
        faults.append("cycle: " + " -> ".join(cycle))
    return faults


def reachable(edges, start):
    succ = {}
    for a, b in edges:
        succ.setdefault(a, []).append(b)
    seen, todo = {start}, [start]
    while todo:
        for n in succ.get(todo.pop(), []):
            if n not in seen:
                seen.add(n)
                todo.append(n)
    return seen


def check_includes(root, edges, layers):
    faults = []
    layer = layer_of(layers)
    folders = folders_of(layers)
    tops = sorted({path.split("/")[0] for path, _ in folders})
    for top in tops:
        for dirpath, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                full = os.path.join(dirpath, name)
                rel = os.path.relpath(full, root)
                lib = owner(rel, folders)
                if lib is None:
                    continue
                links = reachable(edges, lib)
                with open(full, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for match in INCLUDE.finditer(text):
                    target = match.group(1)
                    beside = os.path.normpath(os.path.join(os.path.dirname(rel), target))
                    if os.path.exists(os.path.join(root, beside)):
                        target = beside
                    used = owner(os.path.normpath(target), folders)
                    if used is None or used == lib:
                        continue
                    line = text.count("\n", 0, match.start()) + 1
                    where = f"{rel}:{line}: {lib} includes {match.group(1)} of {used}"
                    if layer[used] > layer[lib]:
                        faults.append(f"{where}, a higher layer")
                    elif used not in links:
                        faults.append(f"{where}, which it does not link")
    return faults


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--graph", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--every-node-known", action="store_true")
    args = parser.parse_args()
    with open(args.graph) as f:
        nodes, edges = read_graph(f.read())
    faults = check_graph(nodes, edges, LAYERS, args.every_node_known)
    faults += check_includes(args.source, edges, LAYERS)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""The layering check on small fixture trees: a base library, two siblings
above it, a top library and a plugin whose one file sits in the top's
folder, with faults planted one at a time.

    layering_test.py
"""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import layering  # noqa: E402
import watched_scratch  # noqa: E402

LAYERS = [
    {"base": ["base"]},
    {"left": ["base/left"], "right": ["base/right"]},
    {"top": ["top"]},
    {"plugin": ["top/plugin.cc"]},
]

# Each library includes only what it links.
SOURCES = {
    "base/base.h": "",
    "base/base.cc": '#include "base/base.h"\n',
    "base/left/left.h": '#include "base/base.h"\n',
    "base/right/right.cc": '#include "base/right/right.h"\n#include "base/base.h"\n',
    "base/right/right.h": "",
    "top/top.h": "",
    "top/top.cc": '#include "top/top.h"\n#include "base/left/left.h"\n',
    "top/plugin.cc": '#include "top/top.h"\n',
}
EDGES = [("left", "base"), ("right", "base"), ("top", "left"), ("top", "base"),
         ("plugin", "top")]
NODES = {"base", "left", "right", "top", "plugin"}


def run(sources=None, nodes=None, edges=None, every_node_known=True):
    nodes = NODES if nodes is None else nodes
    edges = EDGES if edges is None else edges
    with tempfile.TemporaryDirectory() as root:
        for path, text in {**SOURCES, **(sources or {})}.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write(text)
        return (layering.check_graph(nodes, edges, LAYERS, every_node_known) +
                layering.check_includes(root, edges, LAYERS))


class Layering(unittest.TestCase):
    def test_sound_tree_passes(self):
        self.assertEqual(run(), [])

    def test_planted_include_faults(self):
        cases = [
            # the base includes a sibling's header
            ({"base/base.cc": '#include "base/base.h"\n#include "base/left/left.h"\n'},
             "base/base.cc:2: base includes base/left/left.h of left, a higher layer"),
            # a header of the top from a sibling
            ({"base/left/left.h": '#include "top/top.h"\n'},
             "base/left/left.h:1: left includes top/top.h of top, a higher layer"),
            # the same through a path relative to the file
            ({"base/left/left.h": '#include "../../top/top.h"\n'},
             "base/left/left.h:1: left includes ../../top/top.h of top, a higher layer"),
            # a file of its own library inside another's folder
            ({"top/top.cc": '#include "top/top.h"\n  #  include "top/plugin.cc"\n'},
             "top/top.cc:2: top includes top/plugin.cc of plugin, a higher layer"),
            # a sibling it does not link
            ({"base/right/right.cc": '#include "base/left/left.h"\n'},
             "base/right/right.cc:1: right includes base/left/left.h of left, "
             "which it does not link"),
        ]
        for sources, fault in cases:
            with self.subTest(fault=fault):
                self.assertEqual(run(sources), [fault])

    def test_plugin_reaches_the_base_through_its_links(self):
        self.assertEqual(run({"top/plugin.cc": '#include "base/right/right.h"\n'}),
                         ["top/plugin.cc:1: plugin includes base/right/right.h of right, "
                          "which it does not link"])
        self.assertEqual(run({"top/plugin.cc": '#include "base/left/left.h"\n'}), [])

    def test_graph_faults(self):
        cases = [
            (EDGES + [("base", "left")],
             ["base -> left: links a higher layer", "cycle: base -> left -> base"]),
            (EDGES + [("left", "right"), ("right", "left")],
             ["cycle: left -> right -> left"]),
            (EDGES + [("left", "left")], ["cycle: left -> left"]),
            (EDGES + [("top", "zlib")], ["top -> zlib: links a library with no layer"]),
            (EDGES + [("top", "GTest::gtest")], []),
        ]
        for edges, faults in cases:
            nodes = {n for e in edges for n in e}
            with self.subTest(edges=edges[len(EDGES):]):
                self.assertEqual(run(nodes=nodes, edges=edges, every_node_known=False),
                                 faults)

    def test_every_library_placed_and_present(self):
        self.assertEqual(run(nodes=NODES | {"stray"}),
                         ["stray: a library with no layer"])
        self.assertEqual(run(nodes=NODES | {"stray"}, every_node_known=False), [])
        self.assertEqual(layering.check_graph(NODES - {"right"},
                                              [e for e in EDGES if "right" not in e],
                                              LAYERS, True),
                         ["right: in the layer table but not in the link graph"])

    def test_reads_cmake_graphviz_output(self):
        text = """digraph "tolvar" {
node [
  fontsize = "12"
];
subgraph clusterLegend {
  legendNode0 [ label = "Executable", shape = egg ];
  legendNode0 -> legendNode1 [ style = solid ];
}
    "node0" [ label = "top", shape = octagon ];
    "node1" [ label = "base", shape = octagon ];
    "node0" -> "node1"  // top -> base
    "node2" [ label = "Threads::Threads", shape = pentagon ];
    "node1" -> "node2" [ style = dashed ] // base -> Threads::Threads
}
"""
        nodes, edges = layering.read_graph(text)
        self.assertEqual(nodes, {"top", "base", "Threads::Threads"})
        self.assertEqual(edges, [("top", "base"), ("base", "Threads::Threads")])


if __name__ == "__main__":
    watched_scratch.use()
    unittest.main()

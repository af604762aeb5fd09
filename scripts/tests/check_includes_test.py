#!/usr/bin/env python3
"""scripts/check-includes over small fixture trees built in a scratch folder."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "check-includes")

MODULES = "set(CALV_MODULES\n  low\n  # a comment between names\n  high\n  effect\n)\n"


def make_tree(root, files):
    files = dict(files)
    files.setdefault("CMakeLists.txt", MODULES)
    for rel, text in files.items():
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as fh:
            fh.write(text)


def run(files):
    with tempfile.TemporaryDirectory() as root:
        make_tree(root, files)
        p = subprocess.run([sys.executable, SCRIPT, "--root", root], capture_output=True, text=True)
        return p.returncode, p.stdout


CLEAN = {
    "low/Low.h": "#pragma once\n#include <vector>\n",
    "high/High.h": '#pragma once\n#include "low/Low.h"\n',
    "high/High.cpp": '#include "high/High.h"\n#include "low/Low.h"\n',
    "effect/base/Manager.h": '#pragma once\n#include "high/High.h"\n',
    "effect/Features/Feature.cpp": '#include "effect/base/Manager.h"\n',
    "effect/api/Api.cpp": '#include "effect/Features/Feature.h"\n#include "effect/base/Manager.h"\n',
    "effect/Features/Feature.h": "#pragma once\n",
    "effect/Mosa/Cap.cpp": '#include "effect/algorithm/Peer.h"\n',
    "effect/algorithm/Peer.h": "#pragma once\n",
}


class CheckIncludes(unittest.TestCase):
    def test_tree_that_keeps_the_rules_passes(self):
        code, out = run(CLEAN)
        self.assertEqual(code, 0, out)

    def test_upward_include_between_modules_fails_with_file_and_line(self):
        tree = dict(CLEAN)
        tree["low/Low.cpp"] = '#include "low/Low.h"\n\n#include "high/High.h"\n'
        code, out = run(tree)
        self.assertEqual(code, 1)
        self.assertIn("low/Low.cpp:3: upward include of high/High.h", out)
        self.assertEqual(len(out.splitlines()), 1, out)

    def test_upward_include_inside_effect_fails_with_file_and_line(self):
        tree = dict(CLEAN)
        tree["effect/base/Manager.cpp"] = '#include "effect/base/Manager.h"\n#include "effect/Features/Feature.h"\n'
        tree["effect/effect_framework/Frame.h"] = '#pragma once\n\n\n#include "effect/base/Manager.h"\n'
        code, out = run(tree)
        self.assertEqual(code, 1)
        self.assertIn("effect/base/Manager.cpp:2: upward include of effect/Features/Feature.h", out)
        self.assertIn("effect/effect_framework/Frame.h:4: upward include of effect/base/Manager.h", out)

    def test_heavy_header_fails_with_file_and_line_once_more_than_eight_sources_reach_it(self):
        # (heavy header, source files reaching it through another header, fails)
        cases = [(h, 9, True) for h in ("opencv2/core.hpp", "Eigen/Core", "lua.hpp", "rapidjson/document.h")]
        cases.append(("opencv2/core.hpp", 8, False))
        for heavy, users, fails in cases:
            with self.subTest(heavy=heavy, users=users):
                tree = dict(CLEAN)
                tree["low/Heavy.h"] = "#pragma once\n#include <vector>\n#include <%s>\n" % heavy
                tree["high/Via.h"] = '#pragma once\n#include "low/Heavy.h"\n'
                for i in range(users):
                    tree["high/User%d.cpp" % i] = '#include "high/Via.h"\n'
                code, out = run(tree)
                self.assertEqual(code, 1 if fails else 0, out)
                if fails:
                    self.assertIn("low/Heavy.h:3: heavy header <%s>" % heavy, out)

    def test_tests_may_reach_up_inside_effect_but_not_up_the_modules(self):
        tree = dict(CLEAN)
        tree["effect/base/tests/ManagerTest.cpp"] = '#include "effect/Features/Feature.h"\n'
        tree["low/tests/LowTest.cpp"] = '#include "high/High.h"\n'
        code, out = run(tree)
        self.assertEqual(code, 1)
        self.assertNotIn("ManagerTest.cpp", out)
        self.assertIn("low/tests/LowTest.cpp:1: upward include of high/High.h", out)


if __name__ == "__main__":
    unittest.main()

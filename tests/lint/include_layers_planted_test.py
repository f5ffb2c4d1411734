#!/usr/bin/env python3
# Tests of include_layers_test.py: a small tree that keeps the layers passes, and each include planted in it against a rule fails.
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "include_layers_test.py")

# A tree with every arrow the layers allow: forms on core, platform and picture, its own internal
# folder (also through an include beside the file), the tests on forms, programs on forms and core,
# a program's folder below another, and includes of the system; build folders are not the tree's.
CLEAN = {
    "CMakeLists.txt": "foreach(program_dir alpha\n                    beta)\n  add_subdirectory(${program_dir})\nendforeach()\n",
    "runtime/core/units.h": "#pragma once\n#include <QString>\n",
    "runtime/core/units.cpp": '#include "runtime/core/units.h"\n',
    "runtime/platform/platform.h": '#pragma once\n#include "runtime/core/units.h"\n',
    "runtime/picture/picture.h": '#pragma once\n#include "runtime/core/units.h"\n',
    "runtime/forms/internal/glue.h": '#pragma once\n#include "runtime/core/units.h"\n',
    "runtime/forms/controls.h": '#pragma once\n#include "runtime/picture/picture.h"\n',
    "runtime/forms/controls.cpp": '#include "runtime/forms/controls.h"\n#include "internal/glue.h"\n',
    "runtime/forms/form.h": '#pragma once\n#include "runtime/forms/controls.h"\n',
    "runtime/forms/form.cpp": ('#include "runtime/forms/form.h"\n\n#include "runtime/forms/internal/glue.h"\n'
                               '#include "runtime/platform/platform.h"\n#include <vector>\n'),
    "runtime/testing/testing.h": '#pragma once\n#include "runtime/forms/form.h"\n',
    "alpha/logic.h": '#pragma once\n#include "runtime/core/units.h"\n',
    "alpha/form_main.cpp": '#include "alpha/logic.h"\n#include "runtime/forms/form.h"\n#include <QWidget>\n',
    "alpha/form_main_test.cpp": '#include "runtime/testing/testing.h"\n',
    "beta/tool/main.cpp": '#include "beta/tool/main.h"\n#include "alpha/logic.h"\n',
    "beta/tool/main.h": "#pragma once\n",
    "bench/alpha/alpha_bench.cpp": '#include "runtime/forms/form.h"\n',
    "build-test/moc_glue.cpp": '#include "runtime/forms/internal/glue.h"\n',
}

# Each case: the file an include is added to (at the end, whose line number is given), the include,
# and the words of the rule it breaks.
PLANTED = [
    ("runtime/core/units.h", 3, '#include "runtime/forms/form.h"', "the core is the lowest layer"),
    ("runtime/core/units.cpp", 2, '#include "runtime/platform/platform.h"', "the core is the lowest layer"),
    ("runtime/core/units.cpp", 2, '#include "runtime/picture/picture.h"', "the core is the lowest layer"),
    ("runtime/core/units.cpp", 2, '#include "../forms/controls.h"', "the core is the lowest layer"),
    ("runtime/platform/platform.h", 3, '#include "runtime/forms/form.h"', "stands below it"),
    ("runtime/platform/platform.h", 3, '#include "runtime/picture/picture.h"', "stands below it"),
    ("runtime/picture/picture.h", 3, '#include "runtime/forms/controls.h"', "below the form engine"),
    ("alpha/form_main.cpp", 4, '#include "runtime/forms/internal/glue.h"', "the form engine's own"),
    ("alpha/form_main.cpp", 4, '#include <runtime/forms/internal/glue.h>', "the form engine's own"),
    ("runtime/testing/testing.h", 3, '#include "runtime/forms/internal/glue.h"', "the form engine's own"),
    ("alpha/logic.h", 3, '#include "runtime/platform/platform.h"', "talks to the window system"),
    ("runtime/testing/testing.h", 3, '  #  include "runtime/platform/platform.h"', "talks to the window system"),
    ("runtime/picture/picture.h", 3, '#include "runtime/platform/platform.h"', "talks to the window system"),
    ("bench/alpha/alpha_bench.cpp", 2, '#include "runtime/platform/platform.h"', "talks to the window system"),
    ("runtime/forms/form.cpp", 6, '#include "alpha/logic.h"', "the runtime names no program"),
    ("runtime/testing/testing.h", 3, '#include "beta/tool/main.h"', "the runtime names no program"),
    # A loop of a header and another unit's source file (controls.cpp includes glue.h), and one
    # through three units.
    ("runtime/forms/internal/glue.h", 3, '#include "runtime/forms/controls.h"', "loop: controls → glue → controls"),
    ("runtime/forms/internal/glue.h", 3, '#include "runtime/forms/form.h"', "loop: controls → glue → form → controls"),
]


def run_check(top):
    return subprocess.run([sys.executable, CHECK, top], capture_output=True, text=True)


class IncludeLayersTest(unittest.TestCase):
    def make_tree(self, files):
        top = tempfile.mkdtemp()
        self.addCleanup(subprocess.run, ["rm", "-rf", top])
        for path, text in files.items():
            os.makedirs(os.path.join(top, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(top, path), "w", encoding="utf-8") as f:
                f.write(text)
        return top

    def test_the_tree_that_keeps_the_layers_passes(self):
        result = run_check(self.make_tree(CLEAN))
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn("0 against the rules", result.stdout)

    def test_each_planted_include_fails_with_its_place_and_rule(self):
        for path, line, include, rule in PLANTED:
            with self.subTest(path=path, include=include):
                files = dict(CLEAN)
                files[path] += include + "\n"
                self.assertEqual(files[path].count("\n"), line)
                result = run_check(self.make_tree(files))
                self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                self.assertIn(f"{path}:{line}: {include.strip()} — ", result.stdout)
                self.assertIn(rule, result.stdout)

    def test_a_program_added_to_the_list_is_covered(self):
        files = dict(CLEAN)
        files["CMakeLists.txt"] = files["CMakeLists.txt"].replace("beta)", "beta gamma)")
        files["gamma/logic.h"] = "#pragma once\n"
        files["runtime/core/units.cpp"] += '#include "gamma/logic.h"\n'
        result = run_check(self.make_tree(files))
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertIn('runtime/core/units.cpp:2: #include "gamma/logic.h" — the runtime names no program',
                      result.stdout)

    def test_without_the_list_of_programs_it_fails_rather_than_check_less(self):
        files = dict(CLEAN)
        files["CMakeLists.txt"] = "add_subdirectory(alpha)\n"
        result = run_check(self.make_tree(files))
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("no list of the programs' folders", result.stderr)

    @unittest.skipUnless(shutil.which("git"), "git is not installed (a tree copied without it)")
    def test_in_a_checkout_only_the_files_git_knows_are_read(self):
        files = dict(CLEAN)
        top = self.make_tree(files)
        git = ["git", "-C", top, "-c", "user.name=t", "-c", "user.email=t@t"]
        subprocess.run(git + ["init", "-q"], check=True)
        subprocess.run(git + ["add", "."], check=True)
        with open(os.path.join(top, "runtime/core/untracked.h"), "w", encoding="utf-8") as f:
            f.write('#include "runtime/forms/form.h"\n')
        with open(os.path.join(top, "runtime/core/units.h"), "a", encoding="utf-8") as f:
            f.write('#include "runtime/forms/form.h"\n')
        os.remove(os.path.join(top, "runtime/core/units.cpp"))  # deleted, not yet staged
        result = run_check(top)
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertIn("runtime/core/units.h:3:", result.stdout)
        self.assertNotIn("untracked.h", result.stdout)


if __name__ == "__main__":
    unittest.main()

#!/usr/bin/env python3
"""scripts/unity-groups on scratch trees: groups stay put as sources come and go, and two sources
that could change how the other compiles never share a unit.

Usage: unity_groups_test.py <path of scripts/unity-groups>
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

SCRIPT = None
GROUPS_FILE = os.path.join('cmake', 'UnityGroups.cmake')


class ScratchTree:
    """A checkout of one library target, with its own copy of the script."""

    def __init__(self, root):
        self.root = root
        self.sources = []
        os.makedirs(os.path.join(root, 'scripts'))
        os.makedirs(os.path.join(root, 'cmake'))
        os.makedirs(os.path.join(root, 'src'))
        shutil.copy(SCRIPT, os.path.join(root, 'scripts', 'unity-groups'))

    def add(self, name, text):
        with open(os.path.join(self.root, 'src', name), 'w') as f:
            f.write(text)
        self.sources.append(name)
        self._write_cmake()

    def remove(self, name):
        os.remove(os.path.join(self.root, 'src', name))
        self.sources.remove(name)
        self._write_cmake()

    def _write_cmake(self):
        with open(os.path.join(self.root, 'src', 'CMakeLists.txt'), 'w') as f:
            f.write('add_library(lib STATIC\n  %s\n)\n' % '\n  '.join(self.sources))

    def run(self, *args):
        return subprocess.run([sys.executable, os.path.join(self.root, 'scripts', 'unity-groups'), *args],
                              cwd=self.root, capture_output=True, text=True)

    def regroup(self):
        result = self.run()
        assert result.returncode == 0, result.stderr
        return self.groups()

    def groups(self):
        """{group: set of sources}, as the file stands."""
        groups = {}
        with open(os.path.join(self.root, GROUPS_FILE)) as f:
            for line in f:
                m = re.match(r'set\("TARNBY_UNITY_GROUP_src/(\S+)" (\S+)\)', line)
                if m:
                    groups.setdefault(m.group(2), set()).add(m.group(1))
        return groups

    def group_of(self, source):
        return next((name for name, members in self.groups().items() if source in members), None)


def changed(before, after):
    return sorted(name for name in set(before) | set(after) if before.get(name) != after.get(name))


class ScratchTest(unittest.TestCase):
    def setUp(self):
        self.tree = self.new_tree()

    def new_tree(self):
        folder = tempfile.mkdtemp(prefix='unity-groups-')
        self.addCleanup(shutil.rmtree, folder)
        return ScratchTree(os.path.join(folder, 'checkout'))


class StableGroupsTest(ScratchTest):
    def setUp(self):
        super().setUp()
        # More than two full groups, and four sources that each define shared(), so no two of
        # them share a group.
        for n in range(50):
            self.tree.add('b%02d.cpp' % n, 'namespace {\nint value%d() { return %d; }\n}\n' % (n, n))
        for n in range(4):
            self.tree.add('c%d.cpp' % n, 'namespace {\nint shared() { return %d; }\n}\n' % n)
        self.before = self.tree.regroup()

    def test_a_new_source_changes_only_the_group_it_joins(self):
        # Sorted first, it would shift every source behind it in a packing of the sorted list.
        for name in ('a.cpp', 'b24a.cpp', 'z.cpp'):
            with self.subTest(name):
                self.tree.add(name, 'namespace {\nint only_%s() { return 1; }\n}\n' % name.split('.')[0])
                after = self.tree.regroup()
                joined = self.tree.group_of(name)
                self.assertEqual(changed(self.before, after), [joined])
                self.assertLessEqual(self.before.get(joined, set()), after[joined])
                self.before = after

    def test_a_source_that_fits_no_group_starts_one(self):
        # Its name is b48.cpp's, in the one group with room.
        self.tree.add('a.cpp', 'namespace {\nint value48() { return 9; }\n}\n')
        after = self.tree.regroup()
        started = self.tree.group_of('a.cpp')
        self.assertIsNotNone(started)
        self.assertNotIn(started, self.before)
        self.assertEqual(changed(self.before, after), [started])

    def test_a_removed_source_leaves_a_hole(self):
        emptied = self.tree.group_of('b05.cpp')
        self.tree.remove('b05.cpp')
        after = self.tree.regroup()
        self.assertEqual(changed(self.before, after), [emptied])
        # A source left alone before may take the place: that group compiles again anyway.
        self.assertLessEqual(self.before[emptied] - {'b05.cpp'}, after[emptied])
        self.assertNotIn('b05.cpp', after[emptied])

    def test_check_fails_until_the_file_is_written(self):
        self.assertEqual(self.tree.run('--check').returncode, 0)
        self.tree.add('a.cpp', 'int only_a() { return 1; }\n')
        result = self.tree.run('--check')
        self.assertNotEqual(result.returncode, 0)
        self.assertIn('run scripts/unity-groups', result.stderr)
        self.assertEqual(self.tree.groups(), self.before, 'the check writes nothing')
        self.tree.regroup()
        self.assertEqual(self.tree.run('--check').returncode, 0, 'a second run writes the same file')


SCALE_TWICE = 'namespace {\nint scale(int x) { return x * 2; }\n}\n'

# (case, first source, second source): in one unit the first would change how the second compiles.
KEPT_APART = [
    ('[[attr]] static', '[[maybe_unused]] static int scale(double x) { return int(x * 10); }\n', SCALE_TWICE),
    ('template ... static', 'template <class T>\nstatic T scale(T x) { return x * 10; }\n', SCALE_TWICE),
    ('extern "C" block', 'extern "C" {\nstatic int scale(int x) { return x * 10; }\n}\n', SCALE_TWICE),
    ('a macro named as a file-scope name', '#define scale(x) ((x) * 10)\nint tenfold(int x) { return scale(x); }\n',
     SCALE_TWICE),
    # Alone, result() is 30; after the other source, the call picks scale(int) and gives 6.
    ('a global overload', 'int scale(int x) { return x * 2; }\n',
     'namespace {\nint scale(double x) { return int(x * 10); }\n}\nint result() { return scale(3); }\n'),
]

# Sources that share names without any effect on each other still group.
KEPT_TOGETHER = [
    ('a member function', 'int Widget::scale(int x) { return x * 2; }\n',
     'namespace {\nint scale(double x) { return int(x * 10); }\n}\n'),
    ('the same using-declaration', 'using Files::write;\nvoid a() { write(1); }\n',
     'using Files::write;\nvoid b() { write(2); }\n'),
    ('a macro call at file scope', 'TEST(Scale, Doubles) { check(scale(1)); }\n',
     'TEST(Scale, Triples) { check(scale(1)); }\n'),
]


class ClashTest(ScratchTest):
    def group_pair(self, first, second):
        tree = self.new_tree()
        tree.add('first.cpp', first)
        tree.add('second.cpp', second)
        tree.regroup()
        return tree.group_of('first.cpp'), tree.group_of('second.cpp')

    def test_sources_that_would_change_each_other_are_kept_apart(self):
        for case, first, second in KEPT_APART:
            with self.subTest(case):
                group, other = self.group_pair(first, second)
                self.assertTrue(group is None or group != other, 'grouped together in %s' % group)

    def test_sources_that_merely_share_a_name_group(self):
        for case, first, second in KEPT_TOGETHER:
            with self.subTest(case):
                group, other = self.group_pair(first, second)
                self.assertIsNotNone(group)
                self.assertEqual(group, other)


if __name__ == '__main__':
    SCRIPT = os.path.abspath(sys.argv.pop(1))
    unittest.main()

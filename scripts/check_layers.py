#!/usr/bin/env python3
"""Holds the folders of the product to their order.

Each folder is a floor; a file of the product (tests, benchmarks and fuzz targets aside) may
include only from its own folder and from folders on lower floors:

    platform <- core <- k6 <- k5, billing, lumo <- cti <- server <- ui, x86 <- install, cardlaunch <- apps

Folders on one floor do not include each other.

Usage: check_layers.py SOURCE_ROOT. Prints every include that points the wrong way, naming the
file, its line and the header, and exits 1 when there is one.
"""
import os
import re
import sys

# Floor of each folder; a subfolder takes its parent's floor.
FLOORS = {
    'platform': 0,
    'core': 1,
    'k6': 2,
    'k5': 3, 'billing': 3, 'lumo': 3,
    'cti': 4,
    'server': 5,
    'ui': 6, 'x86': 6,
    'install': 7, 'cardlaunch': 7,
    'apps': 8,
}
# Folders of the tree that are not product: they may include anything, nothing includes them.
NOT_PRODUCT = ('tests', 'bench', 'fuzz', 'scripts', 'cmake', 'build')
SOURCE_SUFFIXES = ('.h', '.hpp', '.cpp', '.cc')
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def folder_of(path):
    """The floor folder of a path relative to the root ('k6/dsp/Gsm.h' -> 'k6'), or None."""
    top = path.split('/', 1)[0]
    return top if top in FLOORS else None


def is_test_file(path):
    name = os.path.basename(path)
    stem = os.path.splitext(name)[0]
    return (stem.endswith('_test') or stem.endswith('TestKit') or '/testdata/' in path
            or '/testing/' in path)


def product_files(root):
    for top in sorted(FLOORS):
        base = os.path.join(root, top)
        for dirpath, dirnames, filenames in os.walk(base):
            dirnames.sort()
            for f in sorted(filenames):
                if f.endswith(SOURCE_SUFFIXES):
                    rel = os.path.relpath(os.path.join(dirpath, f), root).replace(os.sep, '/')
                    if not is_test_file(rel):
                        yield rel


def check(root):
    faults = []
    for path in product_files(root):
        own = folder_of(path)
        with open(os.path.join(root, path), encoding='utf-8', errors='replace') as f:
            text = f.read()
        for lineno, inc in ((text.count('\n', 0, m.start()) + 1, m.group(1))
                            for m in INCLUDE.finditer(text)):
            top = inc.split('/', 1)[0]
            if '/' not in inc:
                continue  # a file beside it or a generated header
            if top in NOT_PRODUCT:
                faults.append('%s:%d includes "%s": the product includes no %s/ file'
                              % (path, lineno, inc, top))
                continue
            target = folder_of(inc)
            if target is None:
                continue  # not a folder of the tree (a system or library header)
            if target != own and FLOORS[target] >= FLOORS[own]:
                faults.append('%s:%d includes "%s": %s/ may not include from %s/ (%s)'
                              % (path, lineno, inc, own, target,
                                 'same floor' if FLOORS[target] == FLOORS[own] else 'higher floor'))
    return faults


def main():
    if any(a in ('-h', '-help', '--help', '-?') for a in sys.argv[1:]):
        print(__doc__.strip())
        return 0
    if len(sys.argv) != 2 or sys.argv[1].startswith('-'):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    faults = check(sys.argv[1])
    for f in faults:
        print(f)
    if faults:
        print('%d include(s) against the layer order' % len(faults))
        return 1
    print('layer order held')
    return 0


if __name__ == '__main__':
    sys.exit(main())

#!/usr/bin/env python3
"""Checks that every object with code in the given static libraries carries libFuzzer's coverage
instrumentation (the __sancov_cntrs section of -fsanitize=fuzzer-no-link). A library built
without it leaves the fuzz targets blind to every path inside it."""
import re
import subprocess
import sys


def members(archive):
    """(member name, {section name: size}) for each object of the archive."""
    out = subprocess.run(['readelf', '-S', '-W', archive], check=True, capture_output=True,
                         text=True).stdout
    current, sections = None, {}
    for line in out.splitlines():
        m = re.match(r'^File: .*\((.*)\)$', line)
        if m:
            if current is not None:
                yield current, sections
            current, sections = m.group(1), {}
            continue
        m = re.match(r'^\s*\[\s*\d+\]\s+(\S+)\s+\S+\s+[0-9a-f]+\s+[0-9a-f]+\s+([0-9a-f]+)', line)
        if m and current is not None:
            sections[m.group(1)] = sections.get(m.group(1), 0) + int(m.group(2), 16)
    if current is not None:
        yield current, sections


def main():
    failures, checked = [], 0
    for archive in sys.argv[1:]:
        seen = 0
        for name, sections in members(archive):
            code = sum(size for sec, size in sections.items() if sec.startswith('.text'))
            if code == 0:
                continue
            seen += 1
            if sections.get('__sancov_cntrs', 0) == 0:
                failures.append(f'{archive}({name})')
        if seen == 0:
            failures.append(f'{archive}: no object with code')
        checked += seen
    for f in failures:
        print('not instrumented:', f)
    print(f'{checked} objects with code in {len(sys.argv) - 1} libraries checked')
    return 1 if failures or checked == 0 else 0


sys.exit(main())

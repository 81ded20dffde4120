#!/usr/bin/env python3
"""Every test file of the test programs keeps its code in its own namespace.

The files compile several to a unit; `namespace TEST_FILE_SCOPE { ... }`
(named apart per file by the build) holds everything after the includes, so
that two files' file-local names never meet. A file without it builds alone
and breaks the unit the day another file picks the same name.
Usage: check_test_scope.py FOLDER...
"""
import pathlib
import sys

OPEN = "namespace TEST_FILE_SCOPE {"
CLOSE = "}  // namespace TEST_FILE_SCOPE"

faults = []
for folder in sys.argv[1:]:
    for path in sorted(pathlib.Path(folder).glob("*.cpp")):
        lines = [l.rstrip() for l in path.read_text().split("\n")]
        code = [l for l in lines if l.strip() and not l.lstrip().startswith(("//", "#"))]
        if not code or code[0] != OPEN or code[-1] != CLOSE:
            faults.append("%s: its code does not stand in '%s ... %s'" % (path, OPEN, CLOSE))
for f in faults:
    print(f)
print("%d test file(s) without their own namespace" % len(faults))
sys.exit(1 if faults else 0)

#!/usr/bin/python3
"""scripts/sanitize installs what the tests need (scripts/install-deps: the
packages and the outside readers of tests/peers) before it configures, builds
or runs anything, as scripts/test does: on a fresh clone the peer tests
otherwise fail for want of their readers.

Runs a copy of the script in a scratch tree whose install-deps, cmake and
ctest only write their names to a log.

    sanitize_installs_first.py SCRIPTS_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile


def main():
    scripts = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory(prefix="sanitize-order-") as root:
        log = os.path.join(root, "log")
        os.makedirs(os.path.join(root, "scripts"))
        os.makedirs(os.path.join(root, "bin"))
        for script in ("sanitize", "run-ctest"):
            shutil.copy2(os.path.join(scripts, script), os.path.join(root, "scripts", script))
        stubs = {os.path.join(root, "scripts", "install-deps"): "install-deps",
                 os.path.join(root, "bin", "cmake"): "cmake",
                 os.path.join(root, "bin", "ctest"): "ctest"}
        for path, name in stubs.items():
            with open(path, "w") as f:
                f.write("#!/bin/sh\necho %s >> '%s'\n" % (name, log))
            os.chmod(path, 0o755)
        env = dict(os.environ, PATH=os.path.join(root, "bin") + os.pathsep + os.environ.get("PATH", ""),
                   SANITIZE_BUILD_DIR=os.path.join(root, "build"), FUZZ_SECONDS="0")
        # A test pattern: only the named tests, no fuzzing.
        run = subprocess.run([os.path.join(root, "scripts", "sanitize"), "NoSuchTest"], env=env,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
        steps = open(log).read().split() if os.path.exists(log) else []
        if run.returncode != 0:
            print("FAILED: scripts/sanitize ended with %d:\n%s" % (run.returncode, run.stdout.decode(errors="replace")))
            return 1
        if not steps or steps[0] != "install-deps":
            print("FAILED: scripts/sanitize ran %s; install-deps must come first" % (steps or "nothing"))
            return 1
        print("ok: scripts/sanitize ran %s" % " ".join(steps))
        return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Checks that the committed icons are what resources/make-icons draws, so
an edit to the drawing cannot ship without its icons, nor the reverse.

    check_icons.py PYTHON RESOURCES_DIR
"""

import subprocess
import sys
import tempfile
from pathlib import Path

from winchecks import Failures


def main():
    python, resources = sys.argv[1], Path(sys.argv[2])
    f = Failures("icons")
    with tempfile.TemporaryDirectory(prefix="lunora-icons-") as out:
        subprocess.run([python, str(resources / "make-icons"), out], check=True, timeout=120)
        for name in ("main.ico", "tray.ico"):
            committed = resources / name
            f.expect(committed.exists() and committed.read_bytes() == (Path(out) / name).read_bytes(),
                     f"resources/{name} differs from what resources/make-icons draws: run it and commit both")
    f.finish()


if __name__ == "__main__":
    main()

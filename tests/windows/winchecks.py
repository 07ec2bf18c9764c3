"""What the checks on the Windows programs share: failing with a reason,
running a host tool, and reading a PE file's header."""

import argparse
import os
import struct
import subprocess
import sys

SKIP = 77  # CTest's SKIP_RETURN_CODE for these checks

SUBSYSTEM_GUI = 2
SUBSYSTEM_CONSOLE = 3
MACHINE_I386 = 0x14C
PE32_MAGIC = 0x10B


class Failures:
    """Collects every failed expectation, so one run shows them all."""

    def __init__(self, what):
        self.what = what
        self.messages = []

    def expect(self, ok, message):
        if not ok:
            self.messages.append(message)
        return ok

    def finish(self):
        for m in self.messages:
            print(f"FAIL {self.what}: {m}", file=sys.stderr)
        if self.messages:
            sys.exit(1)
        print(f"ok {self.what}")


def wine_env(prefix, scratch):
    """The environment for a Wine prefix of our own, with no display."""
    # TMPDIR too: the server puts its socket folder there.
    env = dict(os.environ, WINEPREFIX=prefix, WINEARCH="win32", WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=", TMPDIR=scratch)
    env.pop("DISPLAY", None)  # a console program needs no display; keep off the user's
    return env


def wine_arguments():
    """--wine WINE --wineserver WINESERVER EXE, parsed."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--wine", required=True)
    parser.add_argument("--wineserver", required=True)
    parser.add_argument("exe")
    return parser.parse_args()


def skip_without_wine(wine, wineserver, what):
    """Skips (or, in CI, fails) when Wine is not installed."""
    if os.path.isfile(wine) and os.path.isfile(wineserver):
        return
    if os.environ.get("CI") == "true":
        sys.exit("FAIL: wine not found, and CI needs this check (Debian packages wine, wine32:i386)")
    print(f"SKIP: wine not found (Debian packages wine, wine32:i386); {what} was not run")
    sys.exit(SKIP)


def need_tool(path, name, package):
    if not path or path.endswith("NOTFOUND"):
        sys.exit(f"FAIL: {name} not found (Debian package {package})")
    return path


def run(argv, **kwargs):
    """Runs a host tool; its output as text, or a failure naming the tool."""
    done = subprocess.run(argv, capture_output=True, text=True, timeout=120, **kwargs)
    if done.returncode != 0:
        sys.exit(f"FAIL: {' '.join(argv)} exited {done.returncode}: {done.stderr.strip()}")
    return done.stdout


def pe_header(data):
    """(machine, optional-header magic, subsystem) of a PE image in bytes."""
    if data[:2] != b"MZ" or len(data) < 0x40:
        return None
    (offset,) = struct.unpack_from("<I", data, 0x3C)
    if data[offset:offset + 4] != b"PE\0\0":
        return None
    (machine,) = struct.unpack_from("<H", data, offset + 4)
    optional = offset + 24
    (magic,) = struct.unpack_from("<H", data, optional)
    # The subsystem sits at the same place in PE32 and PE32+ headers.
    (subsystem,) = struct.unpack_from("<H", data, optional + 68)
    return machine, magic, subsystem

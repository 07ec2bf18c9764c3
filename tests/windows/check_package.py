#!/usr/bin/env python3
"""Checks the Windows zip: the tray program at the top, the command line in
cli/ (Windows cannot hold Lunora.exe and lunora.exe in one folder), the
read-me, and nothing else.

    check_package.py --version X.Y.Z ZIP
"""

import argparse
import zipfile

from winchecks import MACHINE_I386, PE32_MAGIC, SUBSYSTEM_CONSOLE, SUBSYSTEM_GUI, Failures, pe_header

PROGRAMS = {"Lunora.exe": SUBSYSTEM_GUI, "cli/lunora.exe": SUBSYSTEM_CONSOLE}
README = "README.txt"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--version", required=True)
    parser.add_argument("zip")
    args = parser.parse_args()
    f = Failures(args.zip)

    with zipfile.ZipFile(args.zip) as z:
        files = sorted(n for n in z.namelist() if not n.endswith("/"))
        want = sorted(list(PROGRAMS) + [README])
        f.expect(files == want, f"holds {files}, want {want}")
        folded = [n.lower() for n in z.namelist()]
        f.expect(len(set(folded)) == len(folded), "two entries differ only in case")
        for name, subsystem in PROGRAMS.items():
            if name in files:
                header = pe_header(z.read(name))
                f.expect(header == (MACHINE_I386, PE32_MAGIC, subsystem),
                         f"{name}: (machine, magic, subsystem) is {header}, want {(MACHINE_I386, PE32_MAGIC, subsystem)}")
        if README in files:
            text = z.read(README)
            f.expect(b"\r\n" in text and b"\n" not in text.replace(b"\r\n", b""),
                     f"{README} does not have Windows line ends throughout")
            f.expect(text.isascii(), f"{README} is not plain ASCII (Notepad may guess its code page wrong)")
            f.expect(args.version.encode() in text and b"cli\\lunora.exe" in text,
                     f"{README} does not name both the version {args.version} and cli\\lunora.exe")
    f.finish()


if __name__ == "__main__":
    main()

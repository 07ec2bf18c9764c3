#!/usr/bin/env python3
"""Checks that a built program is a 32-bit Windows program of the given
subsystem that needs no DLL beyond those every Windows has.

    check_pe.py --file FILE --objdump OBJDUMP (--gui|--console) EXE
"""

import argparse
import re

from winchecks import SUBSYSTEM_CONSOLE, SUBSYSTEM_GUI, Failures, need_tool, run

# DLLs that ship with every Windows. MinGW's runtime DLLs (libgcc_s_*,
# libstdc++-6, libwinpthread-1) are not among them: the programs link those
# statically.
SYSTEM_DLLS = {
    "kernel32.dll", "user32.dll", "gdi32.dll", "shell32.dll", "msvcrt.dll",
    "advapi32.dll", "comctl32.dll", "comdlg32.dll", "ole32.dll", "oleaut32.dll",
    "shlwapi.dll", "version.dll", "imm32.dll", "winmm.dll", "ws2_32.dll",
}

KINDS = {
    # flag: (what file(1) says, the optional header's Subsystem field)
    "gui": ("(GUI)", SUBSYSTEM_GUI),
    "console": ("(console)", SUBSYSTEM_CONSOLE),
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--file", required=True)
    parser.add_argument("--objdump", required=True)
    kind = parser.add_mutually_exclusive_group(required=True)
    kind.add_argument("--gui", dest="kind", action="store_const", const="gui")
    kind.add_argument("--console", dest="kind", action="store_const", const="console")
    parser.add_argument("exe")
    args = parser.parse_args()
    file_tool = need_tool(args.file, "file", "file")
    objdump = need_tool(args.objdump, "i686-w64-mingw32-objdump", "binutils-mingw-w64-i686")

    f = Failures(f"{args.exe} ({args.kind})")
    described = run([file_tool, "-b", args.exe]).strip()
    file_says, subsystem = KINDS[args.kind]
    f.expect(described.startswith(f"PE32 executable {file_says} Intel 80386"),
             f"file(1) says {described!r}, not a PE32 {file_says} i386 program")

    headers = run([objdump, "-p", args.exe])
    f.expect(re.search(r"^Magic\s+010b\s+\(PE32\)$", headers, re.M), "optional header is not PE32")
    line = re.search(r"^Subsystem\s+([0-9a-f]+)", headers, re.M)
    found = int(line.group(1), 16) if line else None
    f.expect(found == subsystem, f"subsystem is {found}, not {subsystem}")

    dlls = re.findall(r"^\s*DLL Name: (\S+)$", headers, re.M)
    # An empty list would mean the table was not read, not that all is well.
    f.expect("kernel32.dll" in (d.lower() for d in dlls), f"KERNEL32.dll is not among the imports {dlls}")
    foreign = [d for d in dlls if d.lower() not in SYSTEM_DLLS]
    f.expect(not foreign, f"imports DLLs that Windows does not have: {foreign} (link with -static)")
    f.finish()


if __name__ == "__main__":
    main()

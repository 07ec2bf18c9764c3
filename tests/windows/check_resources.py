#!/usr/bin/env python3
"""Checks the tray program's resources where Windows and the program look
for them: menu 104 with its seven commands, icon groups 101 and 102 with
their sizes and colour depths, and the version information, all in
Belarusian (language 1059).

    check_resources.py --wrestool WRESTOOL --ids resource.h --version X.Y.Z EXE
"""

import argparse
import re
import struct
import subprocess

from winchecks import Failures, need_tool, run

RT_ICON, RT_MENU, RT_GROUP_ICON, RT_VERSION = 3, 4, 14, 16
BELARUSIAN = 0x0423  # LANG_BELARUSIAN with SUBLANG_BELARUSIAN_BELARUS

MF_POPUP, MF_END = 0x10, 0x80

# The popup's items, in order: text, id name in resource.h, id.
MENU = [
    ("Lat2Cyr", "ID_LAT2CYR", 40004),
    ("Lat2Tra", "ID_LAT2TRA", 40005),
    ("Cyr2Lat", "ID_CYR2LAT", 40003),
    ("Cyr2Tra", "ID_CYR2TRA", 40002),
    ("Help!", "ID_HELP", 40007),
    ("About", "ID_ABOUT", 40006),
    ("Exit", "ID_EXIT", 40001),
]
RESOURCE_IDS = [("IDR_POPUP", 104), ("IDI_MAIN", 101), ("IDI_TRAY", 102)]

# Icon groups: their images as (width, height, colour count, bits per pixel);
# an icon directory writes 256 colours as 0.
ICONS = {
    101: [(32, 32, 16, 4)],
    102: [(32, 32, 16, 4), (32, 32, 0, 8)],
}


def utf16z(data, at):
    """A NUL-terminated UTF-16 string at `at`, and the offset after its NUL."""
    end = at
    while data[end:end + 2] != b"\0\0":
        end += 2
    return data[at:end].decode("utf-16-le"), end + 2


def parse_menu(data):
    """A MENU template as nested lists of (flags, id or None, text, items)."""
    version, header = struct.unpack_from("<HH", data, 0)
    if version != 0:
        raise ValueError(f"menu template version {version}, not a plain MENU")

    def items(at):
        out = []
        while True:
            (flags,) = struct.unpack_from("<H", data, at)
            at += 2
            ident = None
            if not flags & MF_POPUP:
                (ident,) = struct.unpack_from("<H", data, at)
                at += 2
            text, at = utf16z(data, at)
            children = []
            if flags & MF_POPUP:
                children, at = items(at)
            out.append((flags, ident, text, children))
            if flags & MF_END:
                return out, at

    menu, _ = items(4 + header)
    return menu


def parse_version(data):
    """The VS_VERSIONINFO tree: (key, value bytes, text value, children)."""
    def align(n):
        return (n + 3) & ~3

    def node(at):
        length, value_length, is_text = struct.unpack_from("<HHH", data, at)
        key, p = utf16z(data, at + 6)
        p = align(p)
        size = value_length * 2 if is_text else value_length
        value = data[p:p + size]
        p = align(p + size)
        children = []
        while p < at + length:
            child, p = node(p)
            children.append(child)
            p = align(p)
        text = value.decode("utf-16-le").rstrip("\0") if is_text else None
        return (key, value, text, children), at + length

    return node(0)[0]


def read_ids(header):
    return {m.group(1): int(m.group(2), 0)
            for m in re.finditer(r"^\s*#define\s+(\w+)\s+(\w+)", open(header, encoding="utf-8").read(), re.M)}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--wrestool", required=True)
    parser.add_argument("--ids", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("exe")
    args = parser.parse_args()
    wrestool = need_tool(args.wrestool, "wrestool", "icoutils")
    f = Failures(f"{args.exe} resources")

    def extract(kind, name):
        done = subprocess.run([wrestool, "-x", "--raw", f"--type={kind}", f"--name={name}", args.exe],
                              capture_output=True, timeout=60)
        return done.stdout

    # Each resource once, in Belarusian only: a second language would be
    # what Windows picks on another system.
    listed = {}
    for m in re.finditer(r"--type=(\d+) --name=(\S+) --language=(\d+)", run([wrestool, "-l", args.exe])):
        listed.setdefault((int(m.group(1)), m.group(2)), []).append(int(m.group(3)))

    def present(kind, name, what):
        languages = listed.get((kind, str(name)))
        if not f.expect(languages, f"{what} is missing"):
            return False
        f.expect(languages == [BELARUSIAN], f"{what} has languages {languages}, want only {BELARUSIAN}")
        return True

    ids = read_ids(args.ids)
    for name, number in RESOURCE_IDS + [(n, i) for _, n, i in MENU]:
        f.expect(ids.get(name) == number, f"resource.h defines {name} as {ids.get(name)}, not {number}")

    if present(RT_MENU, 104, "menu 104"):
        menu = parse_menu(extract(RT_MENU, 104))
        f.expect(len(menu) == 1 and menu[0][0] & MF_POPUP and menu[0][2] == "Popup",
                 f"menu 104 is not one popup named Popup: {[(m[0], m[2]) for m in menu]}")
        got = [(text, ident, flags) for flags, ident, text, _ in menu[0][3]] if menu else []
        want = [(text, ident, MF_END if k == len(MENU) - 1 else 0) for k, (text, _, ident) in enumerate(MENU)]
        f.expect(got == want, f"popup items (text, id, flags) are {got}, want {want}")

    for group, images in ICONS.items():
        if not present(RT_GROUP_ICON, group, f"icon group {group}"):
            continue
        data = extract(RT_GROUP_ICON, group)
        _, kind, count = struct.unpack_from("<HHH", data, 0)
        entries = [struct.unpack_from("<BBBBHHIH", data, 6 + 14 * k) for k in range(count)]
        got = [(w, h, colours, bits) for w, h, colours, _, _, bits, _, _ in entries]
        f.expect(kind == 1 and got == images, f"icon group {group} holds {got}, want {images}")
        for w, h, colours, _, planes, bits, size, ident in entries:
            what = f"icon {ident} of group {group}"
            if not present(RT_ICON, ident, what):
                continue
            image = extract(RT_ICON, ident)
            # The image itself: a DIB twice as high as the icon (colours, then mask).
            header = struct.unpack_from("<IiiHH", image, 0)
            f.expect(header == (40, w, 2 * h, 1, bits), f"{what} has DIB header {header}")
            rows = (w * bits + 31) // 32 * 4 + (w + 31) // 32 * 4
            f.expect(len(image) == size == 40 + 4 * (1 << bits) + h * rows,
                     f"{what} is {len(image)} bytes (directory says {size}), not a {w}x{h} {bits}-bit icon")

    if present(RT_VERSION, 1, "version information"):
        key, fixed, _, children = parse_version(extract(RT_VERSION, 1))
        signature, _, ms, ls, pms, pls = struct.unpack_from("<IIIIII", fixed, 0)
        major, minor, patch = (int(x) for x in args.version.split("."))
        want = ((major << 16) | minor, patch << 16)
        f.expect(key == "VS_VERSION_INFO" and signature == 0xFEEF04BD, "version information is malformed")
        f.expect((ms, ls) == want and (pms, pls) == want,
                 f"file/product version {ms:#x},{ls:#x} / {pms:#x},{pls:#x}, want {want[0]:#x},{want[1]:#x}")
        strings = {k: v for c in children if c[0] == "StringFileInfo"
                   for table in c[3] for k, _, v, _ in table[3]}
        for name, value in [("ProductName", "Lunora"), ("CompanyName", "Lunora"),
                            ("OriginalFilename", "Lunora.exe"),
                            ("FileVersion", args.version), ("ProductVersion", args.version)]:
            f.expect(strings.get(name) == value, f"version string {name} is {strings.get(name)!r}, not {value!r}")
        f.expect(strings.get("FileDescription"), "version information has no FileDescription")
    f.finish()


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Runs lunora.exe under Wine: conversions through its UTF-8 layer over the
Windows code-page functions, binary standard streams, and where it reports
invalid UTF-8 (compared with Python's own decoder).

Skips (status 77) when Wine is missing, unless CI is set: there it fails.
Uses a prefix of its own, removed at the end.

    check_cli_wine.py --wine WINE --wineserver WINESERVER LUNORA_EXE
"""

import os
import shutil
import subprocess
import sys
import tempfile

from winchecks import Failures, skip_without_wine, wine_arguments, wine_env

MIB = 1 << 20  # the pieces the program hands to the code-page functions

# (conversion, input, output, why)
CONVERSIONS = [
    ("cyr2lat", "беларуская мова", "biełaruskaja mova", "Cyrillic to lacinka"),
    ("lat2cyr", "biełaruskaja mova", "беларуская мова", "lacinka to Cyrillic"),
    ("cyr2tra", "Я ведаю", "Ja viedaju", "Cyrillic to ASCII"),
    ("cyr2lat", "мова\r\nмова\n\x1aмова", "mova\r\nmova\n\x1amova",
     "CR LF, LF and Ctrl+Z pass as bytes: the streams are binary"),
    ("cyr2lat", "мова 😀\0мова", "mova 😀\0mova", "a character beyond U+FFFF and a NUL pass through"),
    ("cyr2lat", "a" + "😀" * (MIB // 2 + 1000), "a" + "😀" * (MIB // 2 + 1000),
     "surrogate pairs across both piece boundaries: input cut inside a character, output after a lead unit"),
    ("cyr2lat", "a" * (MIB - 1) + "€м", "a" * (MIB - 1) + "€m", "a 3-byte character across the first piece's end"),
]

# Inputs that are not UTF-8; where the first ill-formed character starts is
# what Python's strict decoder says, the Unicode standard's reading.
INVALID = [
    (b"\x80", "a lone continuation byte"),
    (b"A\xc0\x80", "an overlong NUL after a valid byte"),
    (b"\xe0\x80\x80", "an overlong 3-byte form"),
    (b"\xf0\x80\x80\x80", "an overlong 4-byte form"),
    (b"\xed\xa0\x80", "a surrogate encoded as UTF-8"),
    (b"\xf4\x90\x80\x80", "a value past U+10FFFF"),
    (b"\xf5\x80\x80\x80", "a byte that never starts a character"),
    (b"\xe2\x82", "a character cut short by the end"),
    (b"\xe2\x82A", "a character cut short by an ASCII byte"),
    ("мова".encode() + b"\xff", "0xFF after Cyrillic"),
    # This build reads UTF-8 only: a BOM of another encoding is not taken
    # for one (it was dropped, and the rest read as UTF-8).
    (b"\xff\xfe\x2f\x04\n\x00", "a UTF-16LE BOM"),
    (b"\xff\xfe\x00\x00\x2f\x04\x00\x00", "a UTF-32LE BOM"),
    (b"a" * (MIB + 5) + b"\xc3(", "past the first piece"),
    (b"a" * (MIB - 1) + b"\xe2\x82", "a character cut short at the first piece's end"),
]


def main():
    args = wine_arguments()
    skip_without_wine(args.wine, args.wineserver, "lunora.exe")

    f = Failures("lunora.exe under Wine")
    scratch = tempfile.mkdtemp(prefix="lunora-cli-wine-")
    prefix = os.path.join(scratch, "prefix")
    env = wine_env(prefix, scratch)

    def lunora(argv, stdin=b""):
        return subprocess.run([args.wine, args.exe] + argv, input=stdin, capture_output=True,
                              env=env, timeout=120)

    def short(data):
        return data if len(data) < 80 else f"{len(data)} {'bytes' if isinstance(data, bytes) else 'chars'}"

    try:
        # The server and the prefix's own processes outlive the program and
        # keep whatever streams they were started with: start them first,
        # away from the pipes each run is read through, or each read waits
        # for the server to time out.
        quiet = dict(env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run([args.wineserver, "-p"], timeout=60, **quiet)
        subprocess.run([args.wine, "wineboot", "-i"], timeout=180, **quiet)

        for conversion, text, want, why in CONVERSIONS:
            done = lunora([conversion], text.encode())
            got = done.stdout.decode(errors="replace")
            f.expect(done.returncode == 0 and got == want,
                     f"{why}: {conversion} {short(text)!r} gave {short(got)!r} (status {done.returncode},"
                     f" {done.stderr.decode(errors='replace').strip()!r}), want {short(want)!r}")

        for data, why in INVALID:
            try:
                data.decode("utf-8")
                sys.exit(f"FAIL: the fixture for {why!r} is valid UTF-8")
            except UnicodeDecodeError as e:
                offset = e.start
            done = lunora(["cyr2lat"], data)
            line = data[:offset].count(b"\n") + 1
            message = f"lunora: standard input:{line}: invalid UTF-8 at byte {offset}"
            f.expect((done.returncode, done.stdout, done.stderr.decode(errors="replace").strip()) == (1, b"", message),
                     f"{why}: status {done.returncode}, {len(done.stdout)} bytes out,"
                     f" {done.stderr.decode(errors='replace').strip()!r}; want status 1, nothing, {message!r}")

        # Files named on the command line are read as bytes too.
        with open(os.path.join(scratch, "in.txt"), "wb") as file:
            file.write("Мінск\r\n\x1aБрэст".encode())
        done = lunora(["cyr2lat", os.path.join(scratch, "in.txt")])
        f.expect(done.returncode == 0 and done.stdout == "Minsk\r\n\x1aBrest".encode(),
                 f"a file argument gave {done.stdout!r} (status {done.returncode})")
    finally:
        subprocess.run([args.wineserver, "-k"], env=env, timeout=60, capture_output=True)
        shutil.rmtree(scratch, ignore_errors=True)
    f.finish()


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Runs kernel_paths.exe under Wine: the engine's SSE and AVX2 paths in the
32-bit build against its scalar path. Passes its verdict through (77 when the
processor has no AVX2). Uses a prefix of its own, removed at the end.

    check_kernels_wine.py --wine WINE --wineserver WINESERVER KERNEL_PATHS_EXE
"""

import shutil
import subprocess
import sys
import tempfile

from winchecks import skip_without_wine, wine_arguments, wine_env


def main():
    args = wine_arguments()
    skip_without_wine(args.wine, args.wineserver, "kernel_paths.exe")

    scratch = tempfile.mkdtemp(prefix="lunora-kernels-wine-")
    env = wine_env(f"{scratch}/prefix", scratch)
    try:
        quiet = dict(env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run([args.wineserver, "-p"], timeout=60, **quiet)
        subprocess.run([args.wine, "wineboot", "-i"], timeout=180, **quiet)
        done = subprocess.run([args.wine, args.exe], env=env, capture_output=True, text=True, timeout=240)
    finally:
        subprocess.run([args.wineserver, "-k"], env=env, timeout=60, capture_output=True)
        shutil.rmtree(scratch, ignore_errors=True)
    print(done.stdout.strip())
    if done.returncode not in (0, 1, 77):
        print(f"FAIL: kernel_paths.exe ended with status {done.returncode:#x} {done.stderr.strip()}")
        sys.exit(1)
    sys.exit(done.returncode)


if __name__ == "__main__":
    main()

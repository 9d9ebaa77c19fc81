#!/usr/bin/python3
"""Resident memory of the installed kiosk while the idle picture show runs.

The kiosk starts idle under Xvfb with openbox (the sandbox of whole_terminal.py); at the
presentation timer's first tick the picture show covers the screen and steps through the
delivered pictures every 20 seconds. Prints the resident memory just before the show, and at
1 minute and at the end of the show (5 minutes by default), with a screenshot of the show.

  bench/presentation_memory.py --build build [--minutes 5] [--screenshot show.png]

Everything lives in a temporary folder; only processes this script started are stopped.
"""

import argparse
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from whole_terminal import resident_kib, sandbox_from_arguments, wait_for  # noqa: E402


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--minutes", type=float, default=5)
    ap.add_argument("--screenshot")
    a, box = sandbox_from_arguments(ap)
    build = box.build
    try:
        box.setup()
        log_path = f"{box.dir}/tavolin.log"
        with open(log_path, "w") as log:
            proc, _, _ = box.start_kiosk(log)
            time.sleep(5)
            before = resident_kib(proc.pid)
            try:
                wait_for(lambda: "picture show started" in open(log_path, errors="replace").read(), 60,
                         "the picture show")
            except SystemExit:
                print(open(log_path, errors="replace").read()[-3000:])
                raise
            started = time.monotonic()
            time.sleep(60)
            at1 = resident_kib(proc.pid)
            if a.screenshot:
                subprocess.run([f"{build}/tools/tavolin-screenshot", os.path.abspath(a.screenshot)], check=False)
            time.sleep(max(0, a.minutes * 60 - (time.monotonic() - started)))
            at_end = resident_kib(proc.pid)
            shown = open(log_path, errors="replace").read().count("not shown")
            box.stop(proc)
        print(f"picture show, RSS KiB: before {before}, at 1 min {at1}, at {a.minutes:g} min {at_end}"
              f" (pictures that failed to load: {shown})")
    finally:
        box.close()


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""A hundred one-hour paid sessions on one terminal: resident memory, descriptors, threads.

Runs build/bench/bench_customer_sessions (the terminal installed into a temporary folder, in the
benchmark's own process with a fake clock whose ticks it runs, a pseudo-terminal as the coin
line, a private cupsd) on a display of its own: Xvfb with openbox and the delivered
configuration. Arguments after "--" go to the benchmark (--sessions N, --tick-seconds S; 100 and 10 by default).

  bench/customer_sessions.py --build build [-- --sessions 100 --tick-seconds 10]

Everything lives in a temporary folder; only processes this script started are stopped.
"""

import argparse
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from whole_terminal import sandbox_from_arguments  # noqa: E402


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("bench_args", nargs="*")
    a, box = sandbox_from_arguments(ap)
    try:
        box.start_display(f"{box.source}/dist/openbox/rc.xml")
        bench = box.start([f"{box.build}/bench/bench_customer_sessions", *a.bench_args], cwd=box.dir)
        code = bench.wait()
    finally:
        box.close()
    sys.exit(code)


if __name__ == "__main__":
    main()

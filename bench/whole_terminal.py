#!/usr/bin/python3
"""Whole-terminal figures: the installed kiosk as a whole process under Xvfb with openbox.

Measures, beside a floor (a minimal Qt Widgets program with one window and a one-second timer)
run on the same display in the same run:
- start-up: from the program's start to its bar shown (the READY=1 it sends to the service
  manager) and to the first coin credited (a coin written into the pseudo-terminal at once);
- idle: CPU per minute and resident memory at 1 minute and at the end, protected, with the
  process and window watches, the print poll (a private cupsd) and the presentation timer.

  bench/whole_terminal.py --build build [--minutes 10] [--starts 5]

Everything lives in a temporary folder; only processes this script started are stopped.
"""

import argparse
import os
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time

TICKS = os.sysconf("SC_CLK_TCK")
PAGE_KIB = os.sysconf("SC_PAGE_SIZE") // 1024


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS  # utime + stime


def resident_kib(pid):
    with open(f"/proc/{pid}/statm") as f:
        return int(f.read().split()[1]) * PAGE_KIB


def wait_for(condition, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(0.05)
    raise SystemExit(f"timed out waiting for {what}")


def sandbox_from_arguments(ap):
    """Adds --build to `ap`, parses the command line and makes the sandbox over that build."""
    ap.add_argument("--build", default="build")
    a = ap.parse_args()
    source = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    return a, Sandbox(os.path.abspath(a.build), source)


class Sandbox:
    def __init__(self, build, source):
        self.build, self.source = build, source
        self.dir = tempfile.mkdtemp(prefix="tavolin-bench.")
        self.procs = []

    def start(self, args, **kw):
        p = subprocess.Popen(args, **kw)
        self.procs.append(p)
        return p

    def stop(self, proc):
        if proc.poll() is None:
            proc.terminate()
            try:
                proc.wait(10)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()

    def close(self):
        for p in reversed(self.procs):
            self.stop(p)
        shutil.rmtree(self.dir, ignore_errors=True)

    def start_display(self, openbox_config):
        """A 1024x768 Xvfb with openbox on it, as DISPLAY of this process and its children."""
        os.environ["XDG_RUNTIME_DIR"] = f"{self.dir}/xdg"
        os.makedirs(f"{self.dir}/xdg", mode=0o700, exist_ok=True)
        rfd, wfd = os.pipe()
        self.start(["Xvfb", "-displayfd", str(wfd), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                   pass_fds=(wfd,), stderr=subprocess.DEVNULL)
        os.close(wfd)
        with os.fdopen(rfd) as r:
            os.environ["DISPLAY"] = ":" + r.readline().strip()
        self.start(["openbox", "--config-file", openbox_config, "--sm-disable"], stderr=subprocess.DEVNULL)
        wait_for(lambda: b"window id" in subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                                        capture_output=True).stdout, 20, "openbox")

    def setup(self):
        d = self.dir
        for sub in ("home/documents", "home/desktop", "cdburn"):
            os.makedirs(f"{d}/{sub}")
        subprocess.run(["cmake", "--install", self.build, "--prefix", f"{d}/controller"],
                       check=True, stdout=subprocess.DEVNULL)
        self.start_display(f"{d}/controller/openbox/rc.xml")
        # The coin line.
        self.start(["socat", f"pty,raw,echo=0,link={d}/tty-kiosk", f"pty,raw,echo=0,link={d}/tty-coins"],
                   stderr=subprocess.DEVNULL)
        wait_for(lambda: os.path.exists(f"{d}/tty-kiosk") and os.path.exists(f"{d}/tty-coins"), 10, "socat")
        # The print server.
        cups = f"{d}/cups"
        tool = f"{self.source}/tools/sandbox-cups"
        subprocess.run([tool, "prepare", cups], check=True)
        self.start([tool, "serve", cups])
        subprocess.run([tool, "queue", cups], check=True)
        with open(f"{d}/controller/tavolin-platform.ini", "w") as f:
            f.write(f"[serial]\nCOM1={d}/tty-kiosk\n[folders]\ndocuments={d}/home/documents\n"
                    f"desktop={d}/home/desktop\ncdburn={d}/cdburn\npolicies={d}/policies.ini\n"
                    f"wipe={d}/home/Downloads\nprofiles={d}/profiles\n"
                    f"[commands]\nreboot=true\n[process]\nscope=descendants\n[print]\nserver={cups}/cups.sock\n")

    def fresh_settings(self):
        path = f"{self.dir}/controller/infoTavolin.ini"
        with open(path, "wb") as f:
            f.write(b"[settings]\r\nproteccio=1\r\ndura=30\r\nrestaimpresio=2\r\nCOM=COM1\r\nidioma=esp\r\n")
        os.chmod(path, 0o600)

    def start_kiosk(self, log):
        """Starts the kiosk; returns (process, seconds to READY=1)."""
        self.fresh_settings()
        path = f"{self.dir}/notify"
        if os.path.exists(path):
            os.unlink(path)
        s = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
        s.bind(path)
        s.settimeout(60)
        env = dict(os.environ, NOTIFY_SOCKET=path, WATCHDOG_USEC="30000000")
        t0 = time.monotonic()
        proc = self.start([f"{self.dir}/controller/tavolin"], env=env, stderr=log)
        while not s.recv(4096).startswith(b"READY=1"):
            pass
        ready = time.monotonic() - t0
        s.close()
        return proc, ready, t0


def idle_figures(pid, minutes):
    """CPU milliseconds per minute over the run, resident KiB at 1 minute and at the end."""
    time.sleep(5)  # past start-up
    c0, t0 = cpu_seconds(pid), time.monotonic()
    time.sleep(60)
    rss1 = resident_kib(pid)
    time.sleep(max(0, minutes * 60 - 60))
    c1, t1 = cpu_seconds(pid), time.monotonic()
    return (c1 - c0) * 1000 / ((t1 - t0) / 60), rss1, resident_kib(pid)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--minutes", type=float, default=10)
    ap.add_argument("--starts", type=int, default=5)
    a, box = sandbox_from_arguments(ap)
    build = box.build
    try:
        box.setup()
        log_path = f"{box.dir}/tavolin.log"
        ready, coin = [], []
        for _ in range(a.starts):
            with open(log_path, "w") as log:
                proc, r, t0 = box.start_kiosk(log)
                with open(f"{box.dir}/tty-coins", "wb", buffering=0) as line:
                    line.write(b"M0120\r")
                wait_for(lambda: "coin credited" in open(log_path, errors="replace").read(), 30, "the coin")
                coin.append(time.monotonic() - t0)
                ready.append(r)
                box.stop(proc)
        print(f"start-up to bar shown: median {statistics.median(ready) * 1000:.0f} ms "
              f"(min {min(ready) * 1000:.0f}, max {max(ready) * 1000:.0f}, {a.starts} starts)")
        print(f"start-up to first coin credited: median {statistics.median(coin) * 1000:.0f} ms "
              f"(min {min(coin) * 1000:.0f}, max {max(coin) * 1000:.0f})")

        floor = box.start([f"{build}/tools/tavolin-floor-window"])
        f_cpu, f_rss1, f_rss2 = idle_figures(floor.pid, a.minutes)
        box.stop(floor)
        with open(log_path, "w") as log:
            proc, _, _ = box.start_kiosk(log)
            k_cpu, k_rss1, k_rss2 = idle_figures(proc.pid, a.minutes)
            fds = len(os.listdir(f"/proc/{proc.pid}/fd"))
            threads = len(os.listdir(f"/proc/{proc.pid}/task"))
            box.stop(proc)
        print(f"idle {a.minutes:g} min        CPU ms/min   RSS KiB at 1 min   RSS KiB at end")
        print(f"  floor window      {f_cpu:10.0f}   {f_rss1:16d}   {f_rss2:14d}")
        print(f"  kiosk             {k_cpu:10.0f}   {k_rss1:16d}   {k_rss2:14d}   ({fds} fds, {threads} threads)")
    finally:
        box.close()


if __name__ == "__main__":
    main()

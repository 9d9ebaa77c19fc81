#!/usr/bin/python3
"""Screenshots for the operator's guide, from the installed build.

Installs the build into a temporary folder and runs the kiosk there on a display of its own
(Xvfb 1024x768 with openbox and the delivered configuration), its coin acceptor a
pseudo-terminal and its printer a private cupsd (the sandbox of bench/whole_terminal.py). It
drives the kiosk as a customer and an operator would, with xdotool, and saves each picture with
ImageMagick's `import -window root` as an 8-bit palette PNG:

  kiosk.png            the idle terminal: the bar and the background menu
  session.png          a customer's session: credit on the bar, the start menu open
  console-general.png  the console opened with the service code and its password
  console-page.png     another page of the console

  tools/screenshots.py --build build [--out docs/screenshots]

Everything lives in a temporary folder; only processes this script started are stopped.
"""

import argparse
import base64
import hashlib
import os
import subprocess
import sys
import time

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(SOURCE, "bench"))
from whole_terminal import Sandbox, wait_for  # noqa: E402

# The console's password in the settings this script delivers (stored as the console stores it).
CONSOLE_PASSWORD = "guia"


def password_hash(password):
    salt = os.urandom(16)
    iterations = 200000
    digest = hashlib.pbkdf2_hmac("sha256", password.encode(), salt, iterations)
    return f"pbkdf2-sha256${iterations}${base64.b64encode(salt).decode()}${base64.b64encode(digest).decode()}"


def xdotool(*args):
    return subprocess.run(["xdotool", *map(str, args)], check=True, capture_output=True, text=True).stdout


def windows_of(pid):
    """The visible windows of a process as (id, x, y, width, height) on the screen, largest first."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)], capture_output=True,
                           text=True).stdout.split()
    result = []
    for wid in found:
        info = subprocess.run(["xwininfo", "-id", wid], capture_output=True, text=True).stdout
        field = dict((k.strip(), v.strip()) for k, _, v in (line.partition(":") for line in info.splitlines()))
        result.append((wid, int(field["Absolute upper-left X"]), int(field["Absolute upper-left Y"]),
                       int(field["Width"]), int(field["Height"])))
    return sorted(result, key=lambda w: -w[3] * w[4])


def new_window(pid, known, seconds, what, min_width=0):
    """Waits for a window of the process, not among `known`, at least `min_width` wide."""
    found = []

    def appeared():
        found[:] = [w for w in windows_of(pid) if w[0] not in {k[0] for k in known} and w[3] >= min_width]
        return bool(found)

    wait_for(appeared, seconds, what)
    return found[0]


def click(x, y):
    xdotool("mousemove", "--sync", x, y)
    xdotool("click", "1")


def shoot(path):
    """The whole screen as a PNG with a palette of 256 colours."""
    raw = path + ".raw.png"
    subprocess.run(["import", "-window", "root", raw], check=True)
    subprocess.run(["convert", raw, "-strip", "-dither", "None", "-colors", "256", "PNG8:" + path], check=True)
    os.unlink(raw)
    print(f"{path}: {os.path.getsize(path) // 1024} KiB")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("--out", default=os.path.join(SOURCE, "docs", "screenshots"))
    a = ap.parse_args()
    out = os.path.abspath(a.out)
    os.makedirs(out, exist_ok=True)
    box = Sandbox(os.path.abspath(a.build), SOURCE)
    try:
        box.setup()
        settings = f"{box.dir}/controller/infoTavolin.ini"

        def delivered_settings():
            with open(settings, "wb") as f:
                f.write(b"[settings]\r\nproteccio=1\r\ndura=30\r\nrestaimpresio=2\r\nCOM=COM1\r\nidioma=esp\r\n"
                        b"password=" + password_hash(CONSOLE_PASSWORD).encode() + b"\r\n")
            os.chmod(settings, 0o600)

        box.fresh_settings = delivered_settings
        with open(f"{box.dir}/tavolin.log", "w") as log:
            kiosk, _, _ = box.start_kiosk(log)
            coins = open(f"{box.dir}/tty-coins", "wb", buffering=0)
            time.sleep(3)
            shoot(f"{out}/kiosk.png")

            # A customer: two currency units (an hour), then the start button at the bar's left.
            coins.write(b"M0120\r")
            time.sleep(3)
            idle = windows_of(kiosk.pid)
            bar = next(w for w in idle if w[4] < 100)
            click(bar[1] + 50, bar[2] + bar[4] // 2)
            new_window(kiosk.pid, idle, 20, "the start menu")
            time.sleep(1)
            shoot(f"{out}/session.png")
            click(bar[1] + 50, bar[2] + bar[4] // 2)
            time.sleep(1)

            # The operator: the service code, the console's password, two of its pages.
            before = windows_of(kiosk.pid)
            coins.write(b"M0099\r")
            new_window(kiosk.pid, before, 20, "the password dialog")
            time.sleep(1)
            xdotool("type", "--delay", "50", CONSOLE_PASSWORD)
            xdotool("key", "Return")
            console = new_window(kiosk.pid, before, 20, "the console", min_width=600)
            time.sleep(2)
            shoot(f"{out}/console-general.png")
            # "Contadores ...", the eighth page of the list at the console's left.
            click(console[1] + 50, console[2] + 8 + 7 * 14)
            time.sleep(2)
            shoot(f"{out}/console-page.png")
            box.stop(kiosk)
            coins.close()
    finally:
        box.close()


if __name__ == "__main__":
    main()

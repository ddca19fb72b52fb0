#!/usr/bin/env python3
"""How many frames a windowed start shows in its first second, as the X server sees them.

Starts a private Xvfb (1280x1280, depth 24), then the game on it, and watches
the screen from outside: an eight-pixel-wide column down the
middle of the screen is read about a thousand times a second (one request, so
a frame is never seen half drawn) and every change of it is a frame shown. The
first second runs from the first picture that is not one flat colour (the
window before its first frame is). Prints those counts next to the device
log's own line ("render: the first second ... showed N frames").

    tools/first_second.py [--cpuset DIR] [--seconds S] -- build/ci/swaystack --data-dir /tmp/d

--cpuset DIR puts Xvfb and the game (not this watcher) into that cpuset
(e.g. /sys/fs/cgroup/cpuset/two-cores), to measure as on a two-core machine.
Needs Xvfb (package xvfb) and libX11.
"""
import argparse
import ctypes
import ctypes.util
import os
import subprocess
import sys
import tempfile
import time

COLUMN = 8


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


def into_cpuset(cpuset):
    if not cpuset:
        return None

    def move():
        with open(os.path.join(cpuset, "tasks"), "w") as f:
            f.write(str(os.getpid()))
    return move


def start_xvfb(cpuset):
    read, write = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1280x24", "-nolisten", "tcp"],
                            pass_fds=(write,), stderr=subprocess.DEVNULL, preexec_fn=into_cpuset(cpuset))
    os.close(write)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read, 16)
        if not chunk:
            sys.exit("first_second: Xvfb did not start")
        number += chunk
    os.close(read)
    return xvfb, ":" + number.decode().strip()


def watch(display, seconds, game):
    x = ctypes.CDLL(ctypes.util.find_library("X11"))
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XGetImage.restype = ctypes.POINTER(XImage)
    x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2 + [ctypes.c_uint] * 2 + \
        [ctypes.c_ulong, ctypes.c_int]
    x.XGetSubImage.restype = ctypes.POINTER(XImage)
    x.XGetSubImage.argtypes = x.XGetImage.argtypes + [ctypes.POINTER(XImage), ctypes.c_int, ctypes.c_int]
    dpy = x.XOpenDisplay(display.encode())
    if not dpy:
        sys.exit("first_second: cannot open " + display)
    root = x.XDefaultRootWindow(dpy)
    width, height, zpixmap, all_planes = 1280, 1280, 2, 0xFFFFFFFF
    left = width // 2 - COLUMN // 2
    image = x.XGetImage(dpy, root, left, 0, COLUMN, height, all_planes, zpixmap)
    size = image.contents.bytes_per_line * height
    changes, last = [], None
    end = time.monotonic() + seconds
    while time.monotonic() < end and game.poll() is None:
        x.XGetSubImage(dpy, root, left, 0, COLUMN, height, all_planes, zpixmap, image, 0, 0)
        picture = ctypes.string_at(image.contents.data, size)
        if picture != last:
            flat = picture.count(picture[:4]) * 4 == len(picture)
            changes.append((time.monotonic(), not flat))
            last = picture
        time.sleep(0.0005)
    return changes


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--cpuset", help="cpuset directory for Xvfb and the game")
    parser.add_argument("--seconds", type=float, default=4.0, help="how long the game runs (default 4)")
    parser.add_argument("game", nargs=argparse.REMAINDER, help="-- the game's command line")
    args = parser.parse_args()
    command = [a for a in args.game if a != "--"] if args.game[:1] == ["--"] else args.game
    if not command:
        parser.error("give the game's command line after --")
    xvfb, display = start_xvfb(args.cpuset)
    try:
        with tempfile.TemporaryFile() as err:
            env = dict(os.environ, DISPLAY=display)
            game = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=err,
                                    preexec_fn=into_cpuset(args.cpuset))
            changes = watch(display, args.seconds, game)
            game.send_signal(2)  # Ctrl+C closes the window like its close button
            game.wait(timeout=10)
            err.seek(0)
            log = [line for line in err.read().decode(errors="replace").splitlines() if "the first second" in line]
    finally:
        xvfb.terminate()
        xvfb.wait()
    first = next((t for t, picture in changes if picture), None)
    if first is None:
        print("X server: no frame of the game was shown")
        return 1
    shown = [t for t, _ in changes if t >= first]
    per_second = [sum(1 for t in shown if first + s <= t < first + s + 1) for s in range(int(args.seconds) - 1)]
    print("X server: " + "; ".join("second %d: %d frames" % (i + 1, n) for i, n in enumerate(per_second)))
    print("device log: " + (log[0].split("] ")[-1] if log else "(no line about the first second)"))
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""A terminal for the terminal host's end-to-end tests: runs a program on a new pseudo-terminal,
reads what it writes at a chosen rate (a slow link), answers the queries a real terminal
answers (device attributes, status reports, cell size, graphics registers) in the order they
arrive, types keys and sends signals at chosen times, and reports what happened as one JSON
object on stdout.

  fake_terminal.py [options] -- PROGRAM ARGS...

  --size COLUMNS x ROWS[:XPIXELS x YPIXELS]   the window, e.g. 80x24 or 80x24:640x384
  --rate BYTES_PER_SECOND                     read no faster than this (0: as fast as it comes)
  --da1 REPLY      the reply to CSI c, e.g. '?62;4;22' (sent as CSI REPLY c); 'none': silent
  --da2 REPLY      the reply to CSI > c, e.g. '>83;40900;0'; default 'none'
  --dsr / --no-dsr whether CSI 5 n and CSI 6 n are answered (default yes)
  --dsr-limit N    answer only the first N status reports (CSI 5 n), none after
  --cell H x W     the reply to CSI 16 t; default none
  --window H x W   the reply to CSI 14 t (the text area in pixels); default none
  --graphics-protocol   answer the kitty graphics protocol's query with OK
  --registers N    the reply to the colour register query (CSI ? 1 ; 1 ; 0 S); default none
  --rgb            DECRQSS of SGR answers with the 24-bit colour just set
  --palette-report DECRQSS of SGR answers with a 256-colour index for it
  --at SECONDS:ACTION   repeatable; ACTION is key:BYTES (Python escapes, e.g. key:\\x20),
                   signal:NAME (to the program), or resize:COLUMNSxROWS
  --output FILE    everything the program wrote, byte for byte
  --timeout SECONDS   kill the program after this long (default 60)

The report: {"status": exit status or -signal, "exitAt": seconds, "firstByteAt",
"enteredAt" (alternate screen), "leftAt" (main screen back), "bytes", "actions": [seconds...],
"queries": {"da1": n, "da2": n, "dsr": n, "position": n, "cell": n, "window": n,
"registers": n, "decrqss": n, "graphics": n},
"modesRestored": whether the terminal's modes at the end are those it started with,
"maxRssKiB": the program's peak resident memory}; times
are seconds from the start, of when this side read the bytes.
"""
import argparse
import fcntl
import json
import os
import re
import resource
import select
import signal
import struct
import sys
import termios
import time

ENTER = b"\x1b[?1049h"
LEAVE = b"\x1b[?1049l"
QUERY = re.compile(rb"\x1b\[([?>]?)([0-9;]*)([cnSt])|\x1bP\$q([^\x1b]*)\x1b\\"
                   rb"|\x1b\[38;2;(\d+);(\d+);(\d+)m|\x1b_G([^;\x1b]*a=q[^;\x1b]*);[^\x1b]*\x1b\\")


def parse_size(text):
    cells, _, pixels = text.partition(":")
    columns, rows = map(int, cells.split("x"))
    xpixels, ypixels = map(int, pixels.split("x")) if pixels else (0, 0)
    return columns, rows, xpixels, ypixels


def modes_now(master):
    """The terminal's modes, which Linux reports on the pty's master side too."""
    try:
        return termios.tcgetattr(master)
    except termios.error:
        return None


def set_size(fd, columns, rows, xpixels=0, ypixels=0):
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, xpixels, ypixels))


class Answers:
    """Finds the queries in the output as it is read and makes the replies."""

    def __init__(self, args):
        self.args = args
        self.tail = b""
        self.sgr = b"0"
        self.counts = {"da1": 0, "da2": 0, "dsr": 0, "position": 0, "cell": 0, "window": 0,
                       "registers": 0, "decrqss": 0, "graphics": 0}

    def feed(self, data):
        text = self.tail + data
        replies = b""
        end = 0
        for match in QUERY.finditer(text):
            end = match.end()
            prefix, params, final, decrqss, red, green, blue, graphics = match.groups()
            if graphics is not None:
                self.counts["graphics"] += 1
                if self.args.graphics_protocol:
                    replies += b"\x1b_Gi=31;OK\x1b\\"
            elif red is not None:
                # A 24-bit colour just set is what DECRQSS reports, for a terminal that keeps it;
                # one of palette colours only reports the nearest index.
                if self.args.rgb:
                    self.sgr = b"0;38:2::" + b":".join((red, green, blue))
                elif self.args.palette_report:
                    self.sgr = b"0;38;5;16"
            elif decrqss is not None:
                self.counts["decrqss"] += 1
                if decrqss == b"m":
                    replies += b"\x1bP1$r" + self.sgr + b"m\x1b\\"
            elif final == b"c" and prefix == b"" and params in (b"", b"0"):
                self.counts["da1"] += 1
                if self.args.da1 != "none":
                    replies += b"\x1b[" + self.args.da1.encode() + b"c"
            elif final == b"c" and prefix == b">":
                self.counts["da2"] += 1
                if self.args.da2 != "none":
                    replies += b"\x1b[" + self.args.da2.encode() + b"c"
            elif final == b"n" and params == b"5":
                self.counts["dsr"] += 1
                limit = self.args.dsr_limit
                if self.args.dsr and (limit is None or self.counts["dsr"] <= limit):
                    replies += b"\x1b[0n"
            elif final == b"n" and params == b"6":
                self.counts["position"] += 1
                if self.args.dsr:
                    replies += b"\x1b[1;1R"
            elif final == b"t" and params == b"16":
                self.counts["cell"] += 1
                if self.args.cell:
                    height, width = self.args.cell.split("x")
                    replies += b"\x1b[6;" + height.encode() + b";" + width.encode() + b"t"
            elif final == b"t" and params == b"14":
                self.counts["window"] += 1
                if self.args.window:
                    height, width = self.args.window.split("x")
                    replies += b"\x1b[4;" + height.encode() + b";" + width.encode() + b"t"
            elif final == b"S" and prefix == b"?" and params == b"1;1;0":
                self.counts["registers"] += 1
                if self.args.registers:
                    replies += b"\x1b[?1;0;" + str(self.args.registers).encode() + b"S"
        # Keep an unfinished sequence for the next read.
        last_escape = text.rfind(b"\x1b", end)
        self.tail = text[last_escape:] if last_escape >= 0 and len(text) - last_escape < 64 else b""
        return replies


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--size", default="80x24")
    parser.add_argument("--rate", type=float, default=0)
    parser.add_argument("--da1", default="?62;22")
    parser.add_argument("--da2", default="none")
    parser.add_argument("--dsr", action=argparse.BooleanOptionalAction, default=True)
    parser.add_argument("--dsr-limit", type=int)
    parser.add_argument("--cell", default="")
    parser.add_argument("--registers", type=int, default=0)
    parser.add_argument("--window", default="")
    parser.add_argument("--graphics-protocol", action="store_true")
    parser.add_argument("--rgb", action="store_true")
    parser.add_argument("--palette-report", action="store_true")
    parser.add_argument("--at", action="append", default=[])
    parser.add_argument("--output")
    parser.add_argument("--timeout", type=float, default=60)
    parser.add_argument("command", nargs="+")
    args = parser.parse_args()

    columns, rows, xpixels, ypixels = parse_size(args.size)
    actions = []
    for spec in args.at:
        seconds, _, action = spec.partition(":")
        actions.append((float(seconds), action))
    actions.sort()

    master, slave = os.openpty()
    set_size(master, columns, rows, xpixels, ypixels)
    modes = termios.tcgetattr(slave)
    start = time.monotonic()
    pid = os.fork()
    if pid == 0:
        try:
            os.setsid()
            # SIGQUIT's default action would leave a core in the test's folder.
            resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
            # As a shell starts it: not with the signals Python ignores for itself.
            for number in (signal.SIGPIPE, signal.SIGXFSZ):
                signal.signal(number, signal.SIG_DFL)
            fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
            for fd in (0, 1, 2):
                os.dup2(slave, fd)
            os.close(master)
            os.close(slave)
            os.execvp(args.command[0], args.command)
        finally:
            os._exit(127)
    os.close(slave)

    answers = Answers(args)
    output = bytearray()
    report = {"firstByteAt": None, "enteredAt": None, "leftAt": None, "actions": []}
    status = None
    budget = 0.0
    last = start
    chunk = 4096
    while True:
        now = time.monotonic()
        while actions and now - start >= actions[0][0]:
            _, action = actions.pop(0)
            kind, _, value = action.partition(":")
            if kind == "key":
                os.write(master, value.encode().decode("unicode_escape").encode("latin-1"))
            elif kind == "signal":
                os.kill(pid, getattr(signal, "SIG" + value))
            elif kind == "resize":
                c, r = map(int, value.split("x"))
                set_size(master, c, r)
            report["actions"].append(round(now - start, 4))
        if now - start > args.timeout:
            os.kill(pid, signal.SIGKILL)
        if args.rate > 0:
            budget = min(budget + (now - last) * args.rate, max(64.0, args.rate / 50))
            last = now
            wanted = int(budget)
        else:
            wanted = chunk
        wait = 0.01
        if wanted >= 1:
            ready, _, _ = select.select([master], [], [], wait)
        else:
            ready = []
            time.sleep(wait)
        if ready:
            try:
                data = os.read(master, min(wanted, chunk))
            except OSError:
                data = b""
            if not data:
                break
            if args.rate > 0:
                budget -= len(data)
            seen = time.monotonic() - start
            if report["firstByteAt"] is None:
                report["firstByteAt"] = round(seen, 4)
            before = len(output)
            output += data
            window = bytes(output[max(0, before - 16):])
            if report["enteredAt"] is None and ENTER in window:
                report["enteredAt"] = round(seen, 4)
            if LEAVE in window:
                report["leftAt"] = round(seen, 4)
            replies = answers.feed(data)
            if replies:
                os.write(master, replies)
        if status is None:
            done, raw = os.waitpid(pid, os.WNOHANG)
            if done == pid:
                status = os.waitstatus_to_exitcode(raw)
                report["exitAt"] = round(time.monotonic() - start, 4)
                report["modesRestored"] = modes_now(master) == modes
    if status is None:
        _, raw = os.waitpid(pid, 0)
        status = os.waitstatus_to_exitcode(raw)
        report["exitAt"] = round(time.monotonic() - start, 4)
        report["modesRestored"] = modes_now(master) == modes
    report["status"] = status
    report["maxRssKiB"] = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    report["bytes"] = len(output)
    report["queries"] = answers.counts
    if args.output:
        with open(args.output, "wb") as file:
            file.write(output)
    json.dump(report, sys.stdout)
    print()


if __name__ == "__main__":
    main()

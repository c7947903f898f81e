#!/usr/bin/env python3
"""End-to-end tests of the terminal host on a pseudo-terminal that fake_terminal.py plays: what
title1-capture --terminal sends to the terminals people use (a table of TERM, COLORTERM, locale
and the terminal's own answers), a slow link read at 20 KB/s, and every way of stopping a
recording, with a fake ffmpeg that never reads.

  fake_terminal_e2e.py TITLE1_CAPTURE CASE [TITLE1]

CASE: matrix | slow-link | slow-link-space | slow-link-stop | stops | viewer-stops | hostile |
title1-signals (title1 itself, which needs TITLE1).
Prints one line per check and ends with "N passed, N failed"; exit status 1 on any failure.
Times are wall-clock sanity bounds, generous for a loaded machine; the goals themselves are
measured by scripts/bench.sh.
"""
import concurrent.futures
import json
import os
import re
import shutil
import signal as signal_module
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SHOW_SECONDS = 5.884  # the whole show, emulated
# How late a run may end and still count as on time: the goal's figures are for a release build;
# a sanitizer build (TITLE1_INSTRUMENTED_BUILD) draws several times slower, and is only held to
# ending at all.
LATE_LIMIT = 20.0 if os.environ.get("TITLE1_INSTRUMENTED_BUILD") else 2.5
VT420 = "?64;1;2;6;9;15;16;17;18;21;22;28"
VT340 = "?63;1;2;4;6;9;15;16;22;28"
VT100 = "?1;2"
MLTERM = "?63;1;2;3;4;6;7;15;18;22;29"

passed = failed = 0


def check(name, ok, detail=""):
    global passed, failed
    if ok:
        passed += 1
        print("ok: " + name)
    else:
        failed += 1
        print("FAILED: " + name + (" (" + detail + ")" if detail else ""))


def play(capture, args=(), env=None, terminal=(), work=None):
    """Runs title1-capture --terminal ARGS on a fake terminal; its report, the bytes it wrote and
    its --stats object when it printed one."""
    work = work or tempfile.mkdtemp()
    output = os.path.join(work, "out.bin")
    base = {k: v for k, v in os.environ.items()
            if k not in ("COLORTERM", "STY", "TMUX", "TITLE1_COLOURS", "TITLE1_GRAPHICS",
                         "LC_ALL", "LC_CTYPE", "LANG", "DISPLAY", "WAYLAND_DISPLAY")}
    # Python would otherwise put LC_CTYPE=C.UTF-8 into its environment under a C locale, and so
    # into the program's.
    base.update({"TERM": "xterm-256color", "LANG": "C.UTF-8", "PYTHONCOERCECLOCALE": "0"})
    base.update(env or {})
    command = [sys.executable, os.path.join(HERE, "fake_terminal.py"), "--output", output,
               *terminal, "--", capture, "--terminal", *args]
    result = subprocess.run(command, env=base, cwd=work, capture_output=True, text=True,
                            timeout=120)
    report = json.loads(result.stdout)
    data = open(output, "rb").read()
    stats = None
    at = data.rfind(b'{"pacingError"')
    if at >= 0:
        stats = json.loads(data[at:].split(b"\n")[0].rstrip(b"\r").decode())
    return report, data, stats


QUESTION = b"\x1b[38;2;1;2;3m\x1bP$qm\x1b\\\x1b[0m"


def colour_forms(picture):
    """Which forms of colour the picture's SGR sequences use, and the basic codes among them."""
    forms = {"24bit": False, "256": False, "basic": False}
    basic = set()
    for sequence in re.findall(rb"\x1b\[([0-9;]*)m", picture):
        numbers = [int(p) if p else 0 for p in sequence.split(b";")]
        i = 0
        while i < len(numbers):
            n = numbers[i]
            if n in (38, 48) and i + 1 < len(numbers):
                form = numbers[i + 1]
                forms["24bit" if form == 2 else "256"] = True
                i += 5 if form == 2 else 3
                continue
            if 30 <= n <= 47 or 90 <= n <= 107:
                forms["basic"] = True
                basic.add(n)
            i += 1
    return forms, basic


def matrix(capture):
    """One row per terminal: the environment, what the terminal answers, and what must be sent."""
    Row = dict
    rows = [
        Row(name="ssh into xterm-256color", colours="256", graphics="blocks", alternate=True,
            terminal=["--da1", VT420, "--da2", ">41;379;0"]),
        Row(name="xterm-256color with COLORTERM=truecolor", env={"COLORTERM": "truecolor"},
            colours="24bit", graphics="blocks", alternate=True, terminal=["--da1", VT420]),
        Row(name="xterm that keeps a 24-bit colour", env={"TERM": "xterm"}, colours="24bit",
            graphics="blocks", alternate=True, terminal=["--da1", VT420, "--rgb"]),
        Row(name="xterm with 8 colours", env={"TERM": "xterm"}, colours="8", graphics="blocks",
            alternate=True, terminal=["--da1", VT420]),
        Row(name="linux console", env={"TERM": "linux"}, colours="8", graphics="blocks",
            alternate=False, terminal=["--da1", "?6"]),
        Row(name="vt100", env={"TERM": "vt100"}, colours="mono", graphics="blocks",
            alternate=False, cursor=False, terminal=["--da1", VT100]),
        Row(name="xterm-mono in a 24-bit terminal",
            env={"TERM": "xterm-mono", "COLORTERM": "truecolor"}, colours="mono",
            graphics="blocks", alternate=True, terminal=["--da1", VT420, "--rgb"]),
        Row(name="xterm-mono in the C locale", env={"TERM": "xterm-mono", "LANG": "C"},
            colours="mono", graphics="spaces", alternate=True, terminal=["--da1", VT420]),
        Row(name="urxvt's 88 colours", env={"TERM": "rxvt-unicode"}, colours="88",
            graphics="blocks", alternate=True, terminal=["--da1", VT100]),
        Row(name="mlterm: 8 in its entry, 256 in its answer", env={"TERM": "mlterm"},
            colours="256", graphics="sixel", alternate=True,
            terminal=["--da1", MLTERM, "--da2", ">24;279;0", "--palette-report",
                      "--size", "80x24:800x456"]),
        Row(name="kitty", env={"TERM": "xterm-kitty"}, colours="24bit", graphics="kitty",
            alternate=True, terminal=["--da1", "?62;", "--da2", ">1;4000;26", "--rgb",
                                      "--graphics-protocol", "--size", "80x24:720x432"]),
        Row(name="kitty's protocol and sixel: kitty", env={"TERM": "xterm-256color"},
            colours="256", graphics="kitty", alternate=True,
            terminal=["--da1", "?62;1;4", "--graphics-protocol", "--cell", "17x8"]),
        Row(name="TITLE1_GRAPHICS=kitty", env={"TERM": "xterm", "TITLE1_GRAPHICS": "kitty"},
            colours="8", graphics="kitty", alternate=True, terminal=["--da1", VT340]),
        Row(name="the cell from the window's pixels", env={"TERM": "xterm"}, colours="8",
            graphics="sixel", alternate=True, terminal=["--da1", VT340, "--window", "312x480"]),
        Row(name="GNU screen 4.09 with the outer COLORTERM",
            env={"TERM": "screen", "COLORTERM": "truecolor", "STY": "1.pts-0.host"},
            colours="8", graphics="blocks", alternate=True,
            terminal=["--da1", VT100, "--da2", ">83;40900;0"]),
        Row(name="GNU screen 4.09, screen-256color",
            env={"TERM": "screen-256color", "COLORTERM": "truecolor", "STY": "1.pts-0.host"},
            colours="256", graphics="blocks", alternate=True,
            terminal=["--da1", VT100, "--da2", ">83;40900;0"]),
        Row(name="tmux with a 24-bit outer terminal",
            env={"TERM": "tmux-256color", "COLORTERM": "truecolor", "TMUX": "/tmp/t,1,0"},
            colours="24bit", graphics="blocks", alternate=True,
            terminal=["--da1", VT100, "--da2", ">84;0;0"]),
        Row(name="C locale", env={"LANG": "C"}, colours="256", graphics="spaces",
            alternate=True, terminal=["--da1", VT420]),
        Row(name="LC_ALL=C over a UTF-8 LANG", env={"LC_ALL": "C"}, colours="256",
            graphics="spaces", alternate=True, terminal=["--da1", VT420]),
        Row(name="a Latin-1 locale not installed here", env={"LANG": "de_DE.ISO-8859-1"},
            colours="256", graphics="spaces", alternate=True, terminal=["--da1", VT420]),
        Row(name="a UTF-8 locale not installed here", env={"LANG": "xx_YY.UTF-8"},
            colours="256", graphics="blocks", alternate=True, terminal=["--da1", VT420]),
        Row(name="TITLE1_COLOURS=16", env={"TITLE1_COLOURS": "16"}, colours="16",
            graphics="blocks", alternate=True, terminal=["--da1", VT420]),
        Row(name="sixel with the pixel size", env={"TERM": "xterm"}, colours="8",
            graphics="sixel", alternate=True, terminal=["--da1", VT340, "--size", "80x24:484x316"]),
        Row(name="sixel without it: blocks", env={"TERM": "xterm"}, colours="8",
            graphics="blocks", alternate=True, terminal=["--da1", VT340]),
        Row(name="sixel with the cell size answered", env={"TERM": "xterm"}, colours="8",
            graphics="sixel", alternate=True, terminal=["--da1", VT340, "--cell", "13x6"]),
        Row(name="TITLE1_GRAPHICS=blocks in a sixel terminal",
            env={"TERM": "xterm", "TITLE1_GRAPHICS": "blocks"}, colours="8", graphics="blocks",
            alternate=True, terminal=["--da1", VT340, "--size", "80x24:484x316"]),
        Row(name="a terminal that answers nothing", colours="256", graphics="blocks",
            alternate=True, terminal=["--da1", "none", "--no-dsr"]),
    ]

    def run(row):
        return row, play(capture, ["--stats", "--key", "esc@1.1"], row.get("env"),
                         row["terminal"])

    with concurrent.futures.ThreadPoolExecutor(max_workers=6) as pool:
        results = list(pool.map(run, rows))
    for row, (report, data, stats) in results:
        name = row["name"]
        check(name + ": ended with status 0", report["status"] == 0, str(report["status"]))
        check(name + ": modes given back", report.get("modesRestored") is True)
        got = (stats or {}).get("colours"), (stats or {}).get("graphics")
        check(name + ": " + row["colours"] + " colours, " + row["graphics"],
              got == (row["colours"], row["graphics"]), str(got))
        # The picture, without the stats after it and the question whether a 24-bit colour
        # is kept, which sets one.
        picture = data.split(b'{"pacingError"')[0].replace(QUESTION, b"")
        forms, basic = colour_forms(picture)
        wanted = {"24bit": "24bit", "256": "256", "88": "256", "16": "basic", "8": "basic",
                  "mono": None}[row["colours"]]
        if wanted is None:
            check(name + ": no colour codes", not any(forms.values()), str(forms))
        elif row["graphics"] not in ("sixel", "kitty"):
            check(name + ": colours sent in that form only",
                  forms[wanted] and not any(v for k, v in forms.items() if k != wanted),
                  str(forms))
        if row["colours"] == "88":
            indices = [int(n) for n in re.findall(rb"[34]8;5;(\d+)", picture)]
            check(name + ": indices of the 88-colour palette",
                  indices and max(indices) < 88 and min(indices) >= 16, str(set(indices)))
        if row["colours"] == "8":
            check(name + ": no bright colours at 8", all(code < 90 for code in basic))
        check(name + ": alternate screen " + ("used" if row["alternate"] else "not sent"),
              (b"\x1b[?1049h" in data or b"\x1b[?47h" in data) == row["alternate"])
        if row.get("cursor") is False:
            check(name + ": no cursor codes", b"\x1b[?25" not in data)
        if row["graphics"] == "spaces":
            check(name + ": nothing but ASCII", max(picture) < 0x80)
        if row["graphics"] == "sixel":
            check(name + ": sixel images", b"\x1bP9;1;0q" in picture)
        if row["graphics"] == "kitty":
            check(name + ": kitty images, zlib RGB", b"\x1b_Ga=T,f=24,o=z" in picture)
        # (xterm-mono's entry clears the alternate screen as it leaves it)
        check(name + ": no erase (margins painted)",
              b"\x1b[2J" not in picture.replace(b"\x1b[2J\x1b[?47l", b""))

    for env, message in (({"TITLE1_COLOURS": "lots"}, b"TITLE1_COLOURS='lots' is not"),
                         ({"TITLE1_GRAPHICS": "iterm"}, b"TITLE1_GRAPHICS='iterm' is not")):
        report, data, _ = play(capture, [], env)
        check(message.decode() + ": status 2", report["status"] == 2, str(report["status"]))
        check(message.decode() + ": one line, the terminal untouched",
              message in data and b"\x1b" not in data and data.count(b"\n") == 1)


def slow_link(capture, case):
    work = tempfile.mkdtemp()
    try:
        if case == "slow-link":
            report, _, stats = play(capture, ["--stats"], {"COLORTERM": "truecolor"},
                                    ["--rate", "20000"], work)
            late = (report["leftAt"] or 99) - SHOW_SECONDS
            check("the show ends with status 0", report["status"] == 0)
            check("it keeps its pace at 20 KB/s (%.2f s late; the goal is 0.8)" % late,
                  late < LATE_LIMIT)
            check("--stats counts the pictures dropped",
                  stats is not None and stats.get("picturesDropped", 0) > 0, str(stats))
            check("modes given back", report.get("modesRestored") is True)
        elif case == "slow-link-space":
            report, _, _ = play(capture, [], {}, ["--size", "160x50", "--rate", "20000",
                                                  "--at", "4.3:key:\\x20"], work)
            took = (report["leftAt"] or 99) - report["actions"][0]
            check("Space skips at 20 KB/s (%.2f s to the end; the goal is 1.2)" % took,
                  took < LATE_LIMIT)
            check("ended with status 0", report["status"] == 0)
        else:  # slow-link-stop
            report, _, _ = play(capture, [], {}, ["--size", "160x50", "--rate", "20000",
                                                  "--at", "3:signal:TERM"], work)
            took = (report["leftAt"] or 99) - report["actions"][0]
            check("SIGTERM ends the show at 20 KB/s (%.2f s)" % took, took < 2.5)
            check("ended with status 0, the viewer's choice", report["status"] == 0)
            check("modes given back", report.get("modesRestored") is True)
    finally:
        shutil.rmtree(work)


def stops(capture, viewer):
    """Every way of stopping a recording (or a viewer): the terminal given back, no temporary
    left, the encoder ended, and never status 0 for a recording. Besides Ctrl+C, SIGTERM and
    SIGHUP, every signal whose default action ends the process ends it by that signal, after the
    same clean-up (SIGXFSZ is not among them: this tool ignores it, and a file too large shows as
    a failed write)."""
    cases = [("SIGTERM twice", ["--at", "2:signal:TERM", "--at", "2.05:signal:TERM"], "TERM"),
             ("SIGTERM", ["--at", "2:signal:TERM"], "TERM"),
             ("SIGINT twice", ["--at", "2:signal:INT", "--at", "2.05:signal:INT"], "INT"),
             ("Ctrl+C", ["--at", "2:key:\\x03"], "INT"),
             ("SIGHUP", ["--at", "2:signal:HUP"], "HUP"),
             ("Ctrl+\\", ["--at", "2:key:\\x1c"], "QUIT")]
    cases += [("SIG" + name, ["--at", "2:signal:" + name], name)
              for name in ("QUIT", "USR1", "USR2", "ALRM", "VTALRM", "PROF", "XCPU")]

    def run(case):
        name, actions, signal = case
        work = tempfile.mkdtemp()
        try:
            fake = os.path.join(work, "bin")
            os.mkdir(fake)
            with open(os.path.join(fake, "ffmpeg"), "w") as script:
                # An encoder that has stopped reading: it never takes a frame.
                script.write("#!/bin/sh\necho $$ > %s/ffmpeg.pid\nexec sleep 600\n" % work)
            os.chmod(os.path.join(fake, "ffmpeg"), 0o755)
            outputs = [] if viewer else ["--video", "v.mp4", "--gif", "g.gif", "--trace", "t.jsonl"]
            env = {"PATH": fake + ":" + os.environ["PATH"]}
            report, _, _ = play(capture, outputs, env, actions + ["--timeout", "20"], work)
            left = [f for f in os.listdir(work) if f not in ("bin", "out.bin", "ffmpeg.pid")]
            pid_file = os.path.join(work, "ffmpeg.pid")
            alive = None
            if not viewer:
                alive = not os.path.exists(pid_file)
                if os.path.exists(pid_file):
                    pid = int(open(pid_file).read())
                    try:
                        os.kill(pid, 0)
                        alive = True
                        os.kill(pid, 9)
                    except ProcessLookupError:
                        pass
            return case, report, left, alive
        finally:
            shutil.rmtree(work)

    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        results = list(pool.map(run, cases))
    for (name, _, signal), report, left, alive in results:
        what = ("viewer, " if viewer else "recording, ") + name
        number = getattr(signal_module, "SIG" + signal)
        # A viewer stopped by Ctrl+C or SIGTERM ends with status 0, its documented choice.
        expected = 0 if viewer and signal in ("TERM", "INT") else -number
        check(what + ": ends with " + ("status 0" if expected == 0 else "the signal"),
              report["status"] == expected, str(report["status"]))
        check(what + ": terminal given back", report["leftAt"] is not None and
              report.get("modesRestored") is True)
        check(what + ": within a second", report["exitAt"] - report["actions"][0] < 1.0,
              str(report["exitAt"] - report["actions"][0]))
        check(what + ": nothing left behind", left == [], str(left))
        if not viewer:
            check(what + ": the encoder ended", alive is False)


def hostile(capture):
    """Answers no terminal would give, and terminals that stop answering: the show plays to its
    end on time, in bounded memory, and gives the terminal back."""
    rows = [
        ("a 65535x65535 pty", {}, ["--size", "65535x65535"]),
        ("a 10000x4000 pty", {}, ["--size", "10000x4000"]),
        ("sixel, cells of 9999999x9999999 answered", {"TERM": "xterm"},
         ["--da1", VT340, "--cell", "9999999x9999999"]),
        ("sixel, a window of 65535x65535 pixels", {"TERM": "xterm"},
         ["--da1", VT340, "--size", "239x70:65535x65535"]),
        ("sixel, 65535x65535 cells of the largest size", {"TERM": "xterm"},
         ["--da1", VT340, "--size", "65535x65535", "--cell", "128x64"]),
        ("the first status report answered, none after", {}, ["--dsr-limit", "1"]),
        ("a 20 KB/s reader that answers no status report", {},
         ["--size", "160x50", "--rate", "20000", "--no-dsr"]),
    ]

    def run(row):
        name, env, terminal = row
        return row, play(capture, ["--stats"], dict(env, COLORTERM="truecolor"), terminal)

    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        results = list(pool.map(run, rows))
    for (name, _, terminal), (report, _, stats) in results:
        check(name + ": ended with status 0", report["status"] == 0, str(report["status"]))
        check(name + ": modes given back", report.get("modesRestored") is True)
        late = (report["leftAt"] or 99) - SHOW_SECONDS
        check(name + ": on time (%.2f s late; the goal is 0.8)" % late, late < LATE_LIMIT)
        check(name + ": bounded memory (%d KiB)" % report["maxRssKiB"],
              report["maxRssKiB"] < 256 * 1024)
        presented = (stats or {}).get("framesPresented", 0)
        if name.startswith("the first status report"):
            # Given up after a second, the pictures go on.
            check(name + ": the pictures go on (%d presented)" % presented, presented > 200,
                  str(stats))
        if "sixel" in name and "9999999" in name:
            check(name + ": cells, the answer not believed",
                  (stats or {}).get("graphics") == "blocks", str(stats))


def title1_signals(title1):
    """title1 itself, playing in the terminal for want of a display: each signal whose default
    action ends a process, SIGXFSZ among them, gives the terminal back and ends it by that
    signal; SIGINT and SIGTERM end it with status 0."""
    names = ["QUIT", "USR1", "USR2", "ALRM", "VTALRM", "PROF", "XCPU", "XFSZ", "HUP", "INT",
             "TERM"]

    def run(name):
        work = tempfile.mkdtemp()
        try:
            env = {k: v for k, v in os.environ.items()
                   if k not in ("DISPLAY", "WAYLAND_DISPLAY", "TITLE1_HOST")}
            env.update({"TERM": "xterm-256color", "LANG": "C.UTF-8", "PYTHONCOERCECLOCALE": "0"})
            command = [sys.executable, os.path.join(HERE, "fake_terminal.py"), "--timeout", "20",
                       "--at", "2:signal:" + name, "--", title1]
            result = subprocess.run(command, env=env, cwd=work, capture_output=True, text=True,
                                    timeout=120)
            return name, json.loads(result.stdout), os.listdir(work)
        finally:
            shutil.rmtree(work)

    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        results = list(pool.map(run, names))
    for name, report, left in results:
        expected = 0 if name in ("INT", "TERM") else -getattr(signal_module, "SIG" + name)
        check("title1, SIG%s: ends with %s" % (name, expected), report["status"] == expected,
              str(report["status"]))
        check("title1, SIG%s: terminal given back" % name, report["leftAt"] is not None and
              report.get("modesRestored") is True)
        check("title1, SIG%s: within a second" % name,
              report["exitAt"] - report["actions"][0] < 1.0)
        check("title1, SIG%s: no core or other file left" % name, left == [], str(left))


def main():
    capture, case = os.path.realpath(sys.argv[1]), sys.argv[2]
    if case == "matrix":
        matrix(capture)
    elif case.startswith("slow-link"):
        slow_link(capture, case)
    elif case in ("stops", "viewer-stops"):
        stops(capture, case == "viewer-stops")
    elif case == "hostile":
        hostile(capture)
    elif case == "title1-signals":
        title1_signals(os.path.realpath(sys.argv[3]))
    else:
        print("unknown case " + case)
        return 2
    print("%d passed, %d failed" % (passed, failed))
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())

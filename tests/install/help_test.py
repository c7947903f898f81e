#!/usr/bin/env python3
"""--help, the man pages and the programs agree: each rule the help states is checked against
what the program does. The terminal's colour levels (its terminfo entry, COLORTERM, its answers)
on a pseudo-terminal that answers like a VT220; the skip keys' shift-state rule headless, and the
terminal's exception with keys typed into it; and the window module's installed path, from an
install at the configured prefix, where the installed program loads it.

Usage: help_test.py BUILD_DIR BINDIR MODULE_PATH   (BINDIR and MODULE_PATH absolute, as configured)
Prints "N passed, N failed"; exits 77 when a tool it needs is missing (failing under CI).
"""
import gzip, json, os, pty, re, select, shutil, signal, struct, subprocess, sys, tempfile, time
import fcntl, termios

build, bindir, module_path = sys.argv[1:4]
programs = {name: os.path.join(build, "bin", name) for name in ("title1", "title1-capture")}
passed = failed = 0


def check(name, ok, detail=""):
    global passed, failed
    if ok:
        passed += 1
        print("ok:", name)
    else:
        failed += 1
        print("FAILED:", name, detail)


for tool in ("man", "tic", "cmake"):
    if not shutil.which(tool):
        print(("FAILED: " if os.environ.get("CI") else "skipped: ") + tool + " is missing")
        sys.exit(1 if os.environ.get("CI") else 77)


def flat(text):
    return " ".join(text.split())


def man_text(page):
    out = subprocess.run(["man", "-l", page], capture_output=True, text=True,
                         env={**os.environ, "MANWIDTH": "1000", "LC_ALL": "C", "MAN_KEEP_FORMATTING": ""})
    return flat(out.stdout.replace("\u2010", "-"))


helps = {name: flat(subprocess.run([path, "--help"], capture_output=True, text=True).stdout)
         for name, path in programs.items()}
mans = {name: man_text(os.path.join(build, "packaging", "man", name + ".1.gz")) for name in programs}


def stated(phrase, names=programs):
    """The phrase is in --help and in the man page of each program named."""
    for name in names:
        check(f"{name} --help says '{phrase}'", flat(phrase) in helps[name])
        check(f"{name}'s man page says '{phrase}'", flat(phrase) in mans[name])


# --- The terminal's colour levels -------------------------------------------------------------
terminfo = tempfile.mkdtemp()
entries = {
    "t-rgb": "t-rgb|direct colour by its flag,\n\tRGB, colors#256,\n",
    "t-256": "t-256|256 colours,\n\tcolors#256,\n",
    "t-16": "t-16|16 colours,\n\tcolors#16,\n",
    "t-none": "t-none|no colours,\n\tam,\n",
}
for name, source in entries.items():
    path = os.path.join(terminfo, name + ".src")
    open(path, "w").write(source)
    subprocess.run(["tic", "-x", "-o", terminfo, path], check=True, capture_output=True)


def play_in_pty(args, env, answer_vt220=False, type_space_from=None, limit_s=60):
    """Runs title1-capture ARGS on a pseudo-terminal of 80x24; returns its status and output.
    answer_vt220: answers the primary device attributes as a VT220 and reports back the colour
    a DECRQSS asks about. type_space_from: types Space every 0.3 s from that many seconds on."""
    pid, fd = pty.fork()
    if pid == 0:
        os.execve(programs["title1-capture"], ["title1-capture", *args],
                  {"PATH": os.environ["PATH"], "TERMINFO": terminfo, "LANG": "C.UTF-8", **env})
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))
    start, output, next_space = time.monotonic(), b"", type_space_from
    while time.monotonic() - start < limit_s:
        ready, _, _ = select.select([fd], [], [], 0.1)
        if ready:
            try:
                chunk = os.read(fd, 65536)
            except OSError:
                break
            if not chunk:
                break
            seen = output[-16:] + chunk
            output += chunk
            if answer_vt220:
                replies = b""
                replies += b"\x1b[?62;22c" * (seen.count(b"\x1b[c") + seen.count(b"\x1b[0c"))
                if b"\x1bP$qm" in seen:
                    replies += b"\x1bP1$r0;38:2::1:2:3m\x1b\\"
                os.write(fd, replies)
        now = time.monotonic() - start
        if next_space is not None and now >= next_space:
            os.write(fd, b" ")
            next_space += 0.3
    else:
        os.kill(pid, signal.SIGKILL)
    _, status = os.waitpid(pid, 0)
    os.close(fd)
    return os.waitstatus_to_exitcode(status), output.decode("utf-8", "replace")


def stats_colours(output):
    found = re.findall(r'"colours":"([^"]+)"', output)
    return found[-1] if found else None


colour_cases = [
    # (case, TERM, COLORTERM, answers as a VT220, level, what the help says of it)
    ("the entry's RGB flag", "t-rgb", "", False, "24bit", "the terminfo entry has the RGB or Tc flag"),
    ("COLORTERM=truecolor", "t-256", "truecolor", False, "24bit", "24-bit when COLORTERM is truecolor or 24bit"),
    ("the terminal's answer", "t-256", "", True, "24bit", "the terminal reports back a 24-bit colour it was given"),
    ("colors#256", "t-256", "", False, "256", "256 when the entry's colors is 256"),
    ("colors#16", "t-16", "", False, "16", "88, 16 or 8 when the entry says so"),
    ("no colours", "t-none", "", False, "mono",
     "for an entry without colours a picture in the terminal's own two colours"),
]
for case, term, colorterm, answers, level, phrase in colour_cases:
    env = {"TERM": term, **({"COLORTERM": colorterm} if colorterm else {})}
    status, output = play_in_pty(["--terminal", "--stats", "--key", "esc@2.5"], env, answers)
    got = stats_colours(output)
    check(f"colours for {case}: {level}", status == 0 and got == level, f"status {status}, got {got}")
    stated(phrase)

# --- The skip keys ---------------------------------------------------------------------------
def duration(args):
    out = subprocess.run([programs["title1-capture"], "--summary", *args], capture_output=True,
                         text=True)
    return json.loads(out.stdout)["duration"]


full = duration([])
for keys, skips in [("esc", True), ("space", True), ("esc+numlock", False), ("esc+capslock", False),
                    ("esc+shift", False), ("enter+ctrl", False)]:
    got = duration(["--key", keys + "@2.5"])
    check(f"--key {keys}@2.5 {'skips' if skips else 'is ignored'}", (got < full) == skips,
          f"{got} s of {full} s")
stated("with Num Lock on, Esc does not skip", ["title1"])
stated("--key esc+numlock@2.5 is ignored", ["title1-capture"])

# In a terminal a typed Space skips whatever the keyboard's locks, as the help says.
status, output = play_in_pty(["--terminal", "--summary"], {"TERM": "t-256"}, type_space_from=2.0)
summary = re.findall(r'\{"loopsPerSecond".*\}', output)
got = json.loads(summary[-1])["duration"] if summary else None
check("Space typed into the terminal skips", status == 0 and got is not None and got < full,
      f"status {status}, duration {got}")
stated("so in a terminal they always count as pressed with none", ["title1"])
stated("so with --terminal they always count as pressed with none", ["title1-capture"])

# --- The window module's installed path ------------------------------------------------------
stage = tempfile.mkdtemp()
install = subprocess.run(["cmake", "--install", build], env={**os.environ, "DESTDIR": stage},
                         capture_output=True, text=True)
check("cmake --install at the configured prefix", install.returncode == 0, install.stderr[-500:])
installed_module = stage + module_path
check(f"the module is installed at {module_path}", os.path.isfile(installed_module))
for name in programs:
    page = stage + os.path.join(os.path.dirname(bindir), "share", "man", "man1", name + ".1.gz")
    check(f"{name}'s installed man page names {module_path} in FILES",
          os.path.isfile(page) and re.search(r"FILES .*" + re.escape(module_path), man_text(page)) is not None)
window_env = {**os.environ, "SDL_VIDEODRIVER": "offscreen", "ASAN_OPTIONS": "detect_leaks=0"}
window_env.pop("DISPLAY", None)
window_env.pop("WAYLAND_DISPLAY", None)
capture = stage + os.path.join(bindir, "title1-capture")
run = subprocess.run([capture, "--window", "--key", "esc@2.5", "--summary"], env=window_env,
                     capture_output=True, text=True, timeout=120)
check("the installed title1-capture loads the module from there", run.returncode == 0, run.stderr)
os.remove(installed_module)
run = subprocess.run([capture, "--window"], env=window_env, capture_output=True, text=True, timeout=120)
check("without it, --window says the module is not installed",
      run.returncode == 2 and "not installed" in run.stderr, run.stderr)

shutil.rmtree(stage)
shutil.rmtree(terminfo)
print(f"{passed} passed, {failed} failed")
sys.exit(1 if failed else 0)

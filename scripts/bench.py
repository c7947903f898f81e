#!/usr/bin/env python3
"""Measures title1's whole-run figures on this machine, in one go, and writes them to
docs/performance.md: the headless show at three speeds, the GIF and frame recordings, the window
under a private Xvfb and the terminal under a private tmux (their --stats figures) against the
floors measured in the same run, the terminal table (sizes and colour levels in tmux, sixel in
xterm), a 20 KB/s link, the grey share of palette colours, the web build's sizes and its page in
Chromium (tests/web/bench.js) when it has been built, and the micro-benchmarks.

Headless runs are timed one by one from the kernel's own accounting of the child (os.wait4:
user and system CPU to the microsecond) and a monotonic wall clock read around it, over enough
repetitions that the median resolves tenths of a millisecond; the spread (10th to 90th
percentile) is given with it. A live-host goal is judged twice: in absolute terms, and against
the floor measured in the same run (the host's figure less the floor's must meet the limit):
  - live floor: the shared live loop (pacer, virtual PC, --stats) presenting nothing
    (benchmarks/live_floor), the least any live host can cost and the pacing the machine allows;
  - window floor: the plainest SDL presenter of the same frames (benchmarks/window_floor), each
    pair's two runs played at the same time on X servers of their own, so that both meet the
    same machine (other work, clock speed) and their ratio is the window's and not the moment's.

  scripts/bench.sh [BUILD_DIR] [--jobs N] [--repeat N] [--pairs N] [--only PART,...]
                   [--output FILE]

PART: headless, recordings, window, terminal, slow-link, xterm, grey, web, micro (default all).
"""
import argparse
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
PARTS = ["headless", "recordings", "window", "displays", "remote-x", "terminal", "slow-link",
         "xterm", "grey", "web", "micro"]


SETUP_SECTION = "## Set-up on a clean Debian 12"


def have(tool):
    return shutil.which(tool) is not None


def percentile(values, share):
    ordered = sorted(values)
    at = (len(ordered) - 1) * share
    low = int(at)
    high = min(low + 1, len(ordered) - 1)
    return ordered[low] + (ordered[high] - ordered[low]) * (at - low)


def run_measured(command, stdout=subprocess.DEVNULL, cwd=None, env=None):
    """Runs a command to its end; returns (wall s, cpu s, peak MiB, exit status)."""
    start = time.perf_counter_ns()
    child = subprocess.Popen(command, stdout=stdout, cwd=cwd, env=env)
    _, status, usage = os.wait4(child.pid, 0)
    wall = (time.perf_counter_ns() - start) / 1e9
    child.returncode = os.waitstatus_to_exitcode(status)
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024, child.returncode


class Bench:
    def __init__(self, args):
        self.args = args
        self.build = (ROOT / args.build).resolve()
        self.capture = str(self.build / "bin" / "title1-capture")
        self.work = Path(tempfile.mkdtemp(prefix="title1-bench-"))
        model = next((line.split(":", 1)[1].strip() for line in
                      subprocess.run(["lscpu"], capture_output=True, text=True).stdout.splitlines()
                      if line.startswith("Model name:")), "unknown CPU")
        self.machine_short = f"{model}, {os.cpu_count()} cores"
        self.rows, self.goals, self.micro, self.terminal_table = [], [], [], []
        self.floor = {}  # the live floor's --stats and whole-process figures
        self.children = []

    # Tables.
    def row(self, figure, value, command):
        self.rows.append(f"| {figure} | {value} | `{command}` | {self.machine_short} |")

    def goal(self, name, figure, met, floor_text="", over_floor_met=None):
        """A goal: its figure, whether it is met in absolute terms, and against the floor."""
        verdict = "met" if met else "not met"
        over = "" if over_floor_met is None else ("met" if over_floor_met else "not met")
        self.goals.append(f"| {name} | {figure} | {floor_text or '-'} | {verdict} | "
                          f"{over or '-'} |")

    def live_goal(self, name, figure, limit, floor, unit="", digits=4):
        """An at-most goal of a live host, judged as it is and over the live floor."""
        over = figure - floor
        self.goal(name, f"{figure:.{digits}f}{unit}", figure <= limit,
                  f"{floor:.{digits}f}{unit} (over it: {over:.{digits}f}{unit})", over <= limit)

    def command_line(self, args):
        return " ".join(["title1-capture", *args])

    # Parts.
    def headless(self):
        for speed in [None, "0", "1000000"]:
            args = [] if speed is None else ["--loops-per-second", speed]
            walls, cpus = [], []
            emulated = None
            for _ in range(self.args.repeat):
                with open(self.work / "summary.json", "w") as out:
                    wall, cpu, _, status = run_measured([self.capture, *args, "--summary"], out)
                if status != 0:
                    sys.exit(f"bench: {self.command_line(args)} ended with status {status}")
                walls.append(wall)
                cpus.append(cpu)
                emulated = json.loads((self.work / "summary.json").read_text())["duration"]
            wall = statistics.median(walls)
            cpu = statistics.median(cpus)
            label = ("headless whole show, " +
                     ("default speed" if speed is None else f"{speed} loops per second"))
            spread = (f"{percentile(walls, 0.1) * 1e3:.2f}-{percentile(walls, 0.9) * 1e3:.2f} ms "
                      f"(10th-90th percentile), {min(walls) * 1e3:.2f}-{max(walls) * 1e3:.2f} ms "
                      f"all")
            self.row(f"{label}: wall time, median of {len(walls)}",
                     f"{wall * 1e3:.2f} ms, {spread}; CPU {cpu * 1e3:.2f} ms; "
                     f"show {emulated} s emulated", self.command_line(args))
            self.row(f"{label}: emulated s per wall s (median run)", f"{emulated / wall:,.0f}",
                     self.command_line(args))
            if speed is None:
                self.goal("headless whole show at least 200 times real time",
                          f"{emulated / wall:,.0f}x (spread {emulated / percentile(walls, 0.9):,.0f}"
                          f"-{emulated / percentile(walls, 0.1):,.0f}x)", emulated / wall >= 200)
                print(f"headless: {wall * 1e3:.2f} ms median of {len(walls)}, {spread}",
                      file=sys.stderr)

    def record_median(self, args, runs=3):
        walls = []
        out = self.work / "out"
        for _ in range(runs):
            shutil.rmtree(out, ignore_errors=True)
            out.mkdir()
            wall, _, _, status = run_measured([self.capture, *args], cwd=out)
            if status != 0:
                sys.exit(f"bench: {self.command_line(args)} ended with status {status}")
            walls.append(wall)
        return statistics.median(walls)

    def recordings(self):
        out = self.work / "out"
        wall = self.record_median(["--gif", "show.gif"])
        ours = (out / "show.gif").stat().st_size
        self.goal("GIF of the whole show in at most 0.2 s", f"{wall:.3f} s", wall <= 0.2)
        self.row("GIF of the whole show (scale 2): wall time, median of 3",
                 f"{wall:.3f} s, {ours} bytes", self.command_line(["--gif", "show.gif"]))
        if have("gifsicle"):
            walls = [run_measured(["gifsicle", "-O3", str(out / "show.gif"), "-o",
                                   str(out / "optimised.gif")])[0] for _ in range(3)]
            theirs = (out / "optimised.gif").stat().st_size
            version = subprocess.run(["gifsicle", "--version"], capture_output=True,
                                     text=True).stdout.splitlines()[0].split()[-1]
            self.row(f"the same GIF after gifsicle -O3 ({version})",
                     f"{statistics.median(walls):.3f} s, {theirs} bytes",
                     "gifsicle -O3 show.gif -o optimised.gif")
            self.goal("GIF at most 5 % larger than gifsicle -O3 makes it",
                      f"{ours / theirs:.3f} of its size", ours <= 1.05 * theirs)
        wall = self.record_median(["--frames", "frames"])
        files = list((out / "frames").iterdir())
        self.row("every frame as PNG: wall time, median of 3",
                 f"{wall:.3f} s, {len(files)} files, {sum(f.stat().st_size for f in files)} bytes",
                 self.command_line(["--frames", "frames"]))

    def live_floor(self):
        """The shared live loop presenting nothing, once per run, for every live goal."""
        if self.floor:
            return self.floor
        out = self.work / "floor.json"
        with open(out, "w") as file:
            wall, cpu, peak, _ = run_measured([str(self.build / "benchmarks" / "live_floor")], file)
        self.floor = json.loads(out.read_text())
        self.floor.update(wholeCpuOverWall=cpu / wall, wall=wall, peakMiB=peak)
        self.row("live floor (the live loop presenting nothing): CPU over wall, pacing error, "
                 "release jitter p99, whole process CPU / wall",
                 f"{self.floor['cpuOverWall']:.4f}, {self.floor['pacingError']:.5f}, "
                 f"{self.floor['releaseJitterMs']['p99']:.2f} ms, {cpu / wall:.4f}",
                 "live_floor")
        return self.floor

    def stats_rows(self, host, stats, command):
        self.row(f"{host}: CPU over wall", stats["cpuOverWall"], command)
        self.row(f"{host}: pacing error", stats["pacingError"], command)
        self.row(f"{host}: frames skipped", stats["framesSkipped"], command)
        self.row(f"{host}: release jitter p99", f"{stats['releaseJitterMs']['p99']} ms", command)

    def latency_row(self, host, stats, command):
        latency = ", ".join(f"{v:.2f}" for v in stats.get("keyLatencyMs", [])) or "none seen"
        self.row(f"{host}: key latency", f"{latency} ms", command)

    def start_x(self, screen, depth=24, tcp=False):
        display = self.work / "display"
        display.unlink(missing_ok=True)
        fd = os.open(display, os.O_WRONLY | os.O_CREAT | os.O_TRUNC)
        listen = ["-listen", "tcp", "-ac"] if tcp else ["-nolisten", "tcp"]
        with open(self.work / "xvfb.err", "w") as err:
            xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(fd), "-screen", "0",
                                     f"{screen}x{depth}", *listen, "-noreset"],
                                    pass_fds=[fd], stdout=err, stderr=err)
        os.close(fd)
        self.children.append(xvfb)
        for _ in range(200):
            if display.read_text().strip():
                break
            time.sleep(0.05)
        env = dict(os.environ, DISPLAY=":" + display.read_text().strip(), SDL_VIDEODRIVER="x11")
        return xvfb, env

    def stop(self, child):
        # A child in a session of its own (mutter under dbus-run-session, which leaves its
        # children running when it is ended) is ended with everything in it.
        if os.getpgid(child.pid) == child.pid:
            os.killpg(child.pid, signal.SIGTERM)
        else:
            child.terminate()
        child.wait()

    def window_process(self, command, size, env, out):
        """Runs a windowed command to its end, resizing its window to SIZE once shown; returns
        (CPU s, wall s, peak MiB). The kernel keeps a process's peak memory across exec, so a
        child forked from this Python would count Python's own memory as its peak: the command
        runs under GNU time, whose small child it is, and the peak is time's figure of it."""
        peak_file = self.work / "peak.txt"
        peak_file.unlink(missing_ok=True)
        start = time.perf_counter_ns()
        with open(out, "w") as file:
            child = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", str(peak_file),
                                      *command], stdout=file, env=env)
        if size:
            for _ in range(400):
                program = subprocess.run(["pgrep", "-P", str(child.pid)], capture_output=True,
                                         text=True).stdout.split()
                found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid",
                                        program[0]], capture_output=True, text=True,
                                       env=env).stdout.split() if program else []
                if found:
                    subprocess.run(["xdotool", "windowsize", found[0], *size.split("x")], env=env)
                    break
                time.sleep(0.01)
        # The CPU time of time and its child, time's own a few milliseconds at most.
        _, _, usage = os.wait4(child.pid, 0)
        wall = (time.perf_counter_ns() - start) / 1e9
        peak_kib = int(peak_file.read_text().split()[-1])
        return usage.ru_utime + usage.ru_stime, wall, peak_kib / 1024

    def window_size(self, screen, size):
        pairs = self.args.pairs
        xvfb, env = self.start_x(screen)
        floor_xvfb, floor_env = self.start_x(screen)
        floor_command = [str(self.build / "benchmarks" / "window_floor"), size]
        floor_run = {}

        def play_floor():
            floor_run["figures"] = self.window_process(floor_command, None, floor_env,
                                                       self.work / "wfloor.json")

        runs = []
        for _ in range(pairs):
            # The pair at once, each on its own server: the same machine for both.
            floor_thread = threading.Thread(target=play_floor)
            floor_thread.start()
            cpu, wall, peak = self.window_process([self.capture, "--window", "--stats"], size,
                                                  env, self.work / "window.json")
            floor_thread.join()
            fcpu, fwall, fpeak = floor_run["figures"]
            loop = json.loads((self.work / "window.json").read_text())["cpuOverWall"]
            floor = json.loads((self.work / "wfloor.json").read_text())["cpuOverWall"]
            runs.append(dict(loop=loop, floor=floor, ratio=loop / floor, cpu=cpu, wall=wall,
                             peak=peak, fcpu=fcpu, fwall=fwall, fpeak=fpeak))
        self.stop(xvfb)
        self.stop(floor_xvfb)
        med = {key: statistics.median(r[key] for r in runs) for key in runs[0]}
        label = f"window {size} on Xvfb {screen}, CPU drawing"
        command = "title1-capture --window --stats"
        self.row(f"{label}: --stats cpuOverWall (median of {pairs})", f"{med['loop']:.5f}", command)
        self.row(f"{label}: whole process CPU / wall",
                 f"{med['cpu']:.4f} s / {med['wall']:.4f} s = {med['cpu'] / med['wall']:.4f}",
                 command)
        self.row(f"{label}: peak memory", f"{med['peak']:.1f} MiB", command)
        self.row(f"{label}: floor cpuOverWall, whole CPU / wall, peak",
                 f"{med['floor']:.5f}; {med['fcpu']:.4f} s / {med['fwall']:.4f} s; "
                 f"{med['fpeak']:.1f} MiB", f"window_floor {size}")
        self.row(f"{label}: in the loop over the floor (median of pairs played at once)",
                 f"{med['ratio']:.3f}x",
                 f"{command} vs window_floor")
        if size == "960x720":
            share = med["cpu"] / med["wall"]
            floor_share = med["fcpu"] / med["fwall"]
            self.live_goal("window whole process at most 0.02 of a core (960x720; floor: "
                           "window_floor)", share, 0.02, floor_share)
            self.live_goal("window peak memory at most 40 MiB (960x720; floor: window_floor)",
                           med["peak"], 40, med["fpeak"], " MiB", 1)
            self.goal("window loop at most 1.3x the floor (960x720)", f"{med['ratio']:.3f}x",
                      med["ratio"] <= 1.3, f"window_floor {med['floor']:.5f}", med["ratio"] <= 1.3)

    def window(self):
        if not (have("Xvfb") and have("xdotool") and have("/usr/bin/time")):
            return
        floor = self.live_floor()
        self.window_size("1280x1024", "960x720")
        self.window_size("3200x2000", "2560x1600")
        xvfb, env = self.start_x("1280x1024")
        with open(self.work / "window.json", "w") as out:
            subprocess.run([self.capture, "--window", "--stats"], stdout=out, env=env, check=True)
        stats = json.loads((self.work / "window.json").read_text())
        self.stats_rows("window under Xvfb (960x720)", stats, "title1-capture --window --stats")
        self.live_goal("window pacing error under 0.01", stats["pacingError"], 0.01,
                       floor["pacingError"], digits=5)
        with open(self.work / "window-key.json", "w") as out:
            app = subprocess.Popen([self.capture, "--window", "--stats"], stdout=out, env=env)
            time.sleep(3)
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(app.pid)],
                                   capture_output=True, text=True, env=env).stdout.split()
            if found:
                subprocess.run(["xdotool", "windowfocus", "--sync", found[0], "key", "space"],
                               env=env)
            app.wait()
        self.latency_row("window under Xvfb (960x720)",
                         json.loads((self.work / "window-key.json").read_text()),
                         "title1-capture --window --stats, xdotool key space at about 3 s")
        self.stop(xvfb)

    def whole_window_run(self, command, env):
        """One unskipped --window --stats run: (CPU s, wall s, peak MiB, its --stats)."""
        out = self.work / "display-run.json"
        cpu, wall, peak = self.window_process(command, None, env, out)
        stats = next((json.loads(line) for line in out.read_text().splitlines()
                      if '"framesPresented"' in line), {})
        return cpu, wall, peak, stats

    def display_row(self, label, runs, command):
        cpu = statistics.median(r[0] for r in runs)
        wall = statistics.median(r[1] for r in runs)
        peak = statistics.median(r[2] for r in runs)
        self.row(f"{label}: whole process CPU / wall, peak memory (median of {len(runs)})",
                 f"{cpu:.3f} s / {wall:.3f} s = {cpu / wall:.4f}; {peak:.1f} MiB", command)
        return cpu / wall, peak

    def displays(self):
        """The window at 960x720 on X screens of each depth and under a Wayland compositor that
        draws on the CPU, side by side in one run."""
        if not (have("Xvfb") and have("xdotool") and have("/usr/bin/time")):
            return
        command = [self.capture, "--window", "--stats"]
        shares = {}
        for depth in [24, 16, 30, 8]:
            xvfb, env = self.start_x("1280x1024", depth)
            runs = [self.whole_window_run(command, env) for _ in range(self.args.pairs)]
            self.stop(xvfb)
            shares[depth] = self.display_row(f"window 960x720 on a {depth}-bit X screen (Xvfb)",
                                             runs, "title1-capture --window --stats")
        x11_share = shares[24][0]
        self.goal("window on a 16-bit X screen at most 1.5x the 24-bit one's CPU share",
                  f"{shares[16][0] / x11_share:.2f}x", shares[16][0] <= 1.5 * x11_share)
        wayland = []
        if have("sway") and have("setpriv"):
            wayland += [(f"sway (headless, pixman) at output scale {scale}",
                         lambda scale=scale: self.start_sway(scale)) for scale in [1, 2]]
        if have("mutter") and have("dbus-run-session"):
            wayland.append(("mutter (headless, llvmpipe)", self.start_mutter))
        for name, start in wayland:
            compositor, env = start()
            if compositor is None:
                continue
            runs = [self.whole_window_run(command, env) for _ in range(self.args.pairs)]
            self.stop(compositor)
            share, peak = self.display_row(
                f"window 960x720 (device pixels) under {name}", runs,
                "title1-capture --window --stats, WAYLAND_DISPLAY set")
            if "scale 2" in name:
                continue
            self.goal(f"window under Wayland without a GPU at most 2x X11's CPU share ({name} "
                      "against Xvfb 24-bit, same run)",
                      f"{share:.4f} against {x11_share:.4f}", share <= 2 * x11_share)
            self.goal(f"window under Wayland without a GPU: peak memory at most 40 MiB ({name})",
                      f"{peak:.1f} MiB", peak <= 40)

    def start_mutter(self):
        """A headless mutter (its picture on llvmpipe) on a D-Bus session of its own, with a
        1280x1024 virtual monitor; returns the compositor and the environment for a client."""
        runtime = self.work / "mutter"
        runtime.mkdir(mode=0o700)
        with open(runtime / "mutter.log", "w") as log:
            compositor = subprocess.Popen(
                ["env", "-i", f"PATH={os.environ['PATH']}", f"HOME={runtime}",
                 f"XDG_RUNTIME_DIR={runtime}", "dbus-run-session", "--", "mutter", "--headless",
                 "--wayland", "--no-x11", "--wayland-display", "title1-bench",
                 "--virtual-monitor", "1280x1024"], stdout=log, stderr=log,
                start_new_session=True)
        self.children.append(compositor)
        for _ in range(400):
            if (runtime / "title1-bench").exists():
                env = {k: v for k, v in os.environ.items()
                       if k not in ("DISPLAY", "SDL_VIDEODRIVER", "SDL_RENDER_DRIVER")}
                env.update(XDG_RUNTIME_DIR=str(runtime), WAYLAND_DISPLAY="title1-bench")
                return compositor, env
            time.sleep(0.05)
        self.stop(compositor)
        print(f"bench: mutter did not start: {(runtime / 'mutter.log').read_text()[-300:]}",
              file=sys.stderr)
        return None, None

    def start_sway(self, scale):
        """A headless sway drawing with pixman, run as nobody when this runs as root (sway will
        not run as root); returns the compositor and the environment for a client."""
        runtime = self.work / f"sway-{scale}"
        runtime.mkdir(mode=0o700)
        # The window floating at the size it asks for (960x720 device pixels at either scale),
        # not tiled over the whole output.
        (runtime / "config").write_text(f"output * resolution 1280x1024 scale {scale}\n"
                                        "for_window [app_id=\"title1\"] floating enable\n")
        as_user = []
        if os.getuid() == 0:
            os.chmod(self.work, 0o711)
            shutil.chown(runtime, "nobody")
            as_user = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]
        with open(runtime / "sway.log", "w") as log:
            compositor = subprocess.Popen(
                [*as_user, "env", "-i", f"PATH={os.environ['PATH']}", f"HOME={runtime}",
                 f"XDG_RUNTIME_DIR={runtime}", "WLR_BACKENDS=headless",
                 "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman", "sway", "-c",
                 str(runtime / "config")], stdout=log, stderr=log)
        self.children.append(compositor)
        for _ in range(200):
            sockets = sorted(p.name for p in runtime.glob("wayland-?"))
            if sockets:
                env = {k: v for k, v in os.environ.items()
                       if k not in ("DISPLAY", "SDL_VIDEODRIVER", "SDL_RENDER_DRIVER")}
                env.update(XDG_RUNTIME_DIR=str(runtime), WAYLAND_DISPLAY=sockets[0])
                return compositor, env
            time.sleep(0.05)
        self.stop(compositor)
        print(f"bench: sway did not start: {(runtime / 'sway.log').read_text()[-300:]}",
              file=sys.stderr)
        return None, None

    def remote_x(self):
        """The window on an X server reached over TCP without shared memory (the client in an
        IPC namespace of its own), behind a link of limited rate: how late the show ends."""
        if not (have("Xvfb") and have("unshare")):
            return
        show_s, skipped_s = 5.884, 3.085  # unskipped; with Esc at 2.5 s
        xvfb, env = self.start_x("1280x1024", tcp=True)
        target = 6000 + int(env["DISPLAY"][1:])
        for rate, name in [(125_000_000, "1 Gbit/s"), (12_500_000, "100 Mbit/s"),
                           (2_500_000, "20 Mbit/s")]:
            port_file = self.work / "proxy-port"
            port_file.unlink(missing_ok=True)
            proxy = subprocess.Popen([sys.executable, str(ROOT / "tests/window/rate_limit_proxy.py"),
                                      str(target), str(rate), str(port_file)])
            self.children.append(proxy)
            for _ in range(200):
                if port_file.exists() and port_file.read_text().strip():
                    break
                time.sleep(0.05)
            remote = dict(env, DISPLAY=f"127.0.0.1:{int(port_file.read_text()) - 6000}")
            for keys, length in [([], show_s), (["--key", "esc@2.5"], skipped_s)]:
                command = ["unshare", "--ipc", self.capture, "--window", "--stats", *keys]
                _, wall, _, stats = self.whole_window_run(command, remote)
                what = "unskipped" if not keys else "Esc at 2.5 s"
                self.row(f"window over TCP X without shared memory at {name}, {what}: process "
                         "wall time over the show's length; pictures shown / dropped",
                         f"{wall:.2f} s for {length} s ({wall - length:+.2f} s); "
                         f"{stats.get('framesPresented', '?')} / {stats.get('framesSkipped', '?')}",
                         "unshare --ipc title1-capture --window --stats " + " ".join(keys))
                limit = {"100 Mbit/s": 0.5, "20 Mbit/s": 1.5}.get(name)
                if limit is not None and not keys:
                    self.goal(f"remote X at {name}: the show ends within {limit} s of its time",
                              f"{wall - length:+.2f} s", wall - length <= limit)
                if name == "100 Mbit/s" and keys:
                    self.goal("remote X at 100 Mbit/s: Esc's curtain within 0.5 s of its time",
                              f"{wall - length:+.2f} s", wall - length <= 0.5)
            self.stop(proxy)
        self.stop(xvfb)

    def tmux(self, *args, check=True):
        return subprocess.run(["tmux", "-S", str(self.work / "tmux.sock"), *args],
                              capture_output=True, text=True, check=check).stdout

    def in_terminal(self, size, env, key_at=None):
        """The terminal host in a fresh tmux pane of SIZE; its --stats read back from the pane."""
        columns, rows = size.split("x")
        self.tmux("kill-server", check=False)
        self.tmux("-f", "/dev/null", "new-session", "-d", "-s", "bench", "-x", columns, "-y", rows,
                  "-c", str(self.work), "env -u DISPLAY -u WAYLAND_DISPLAY TERM=xterm-256color "
                  "PS1='$ ' bash --norc --noprofile")
        self.tmux("set-option", "-g", "status", "off")
        done = self.work / "done"
        done.unlink(missing_ok=True)
        self.tmux("send-keys", "-t", "bench",
                  f"clear; env {env} {self.capture} --terminal --stats 2> err; touch done", "Enter")
        if key_at:
            time.sleep(key_at)
            self.tmux("send-keys", "-t", "bench", "Space")
        for _ in range(600):
            if done.exists():
                break
            time.sleep(0.05)
        pane = self.tmux("capture-pane", "-p", "-J", "-t", "bench")
        found = [line[line.index('{"pacingError"'):] for line in pane.splitlines()
                 if '{"pacingError"' in line]
        self.tmux("kill-server", check=False)
        return json.loads(found[-1]) if found else None

    def terminal(self):
        if not have("tmux"):
            return
        command = "title1-capture --terminal --stats"
        stats = self.in_terminal("160x50", "COLORTERM=truecolor")
        self.stats_rows("terminal under tmux (160x50)", stats, command)
        self.row("terminal under tmux (160x50): bytes per frame, median",
                 stats["bytesPerFrame"]["median"], command)
        # The terminal table: each size at each colour level, bytes, CPU and pacing.
        for size, levels in [("80x24", ["24bit", "256", "16"]), ("160x50", ["24bit", "256", "16"]),
                             ("320x120", ["24bit", "256"])]:
            for level in levels:
                s = self.in_terminal(size, f"TITLE1_COLOURS={level}")
                if s is None:
                    continue
                pacing = ("< 0.01 %" if s["pacingError"] < 1e-4
                          else f"{100 * s['pacingError']:.2f} %")
                self.terminal_table.append(
                    f"| {size} | {'24-bit' if level == '24bit' else level} | "
                    f"{s['bytesWritten']:,} | {100 * s['cpuOverWall']:.2f} % | {pacing} |")
        stats = self.in_terminal("160x50", "COLORTERM=truecolor", key_at=3)
        self.latency_row("terminal under tmux (160x50)", stats,
                         f"{command}, tmux send-keys Space at about 3 s")

    def slow_link(self, *actions):
        env = {k: v for k, v in os.environ.items() if k != "COLORTERM"}
        env.update(TERM="xterm-256color", PYTHONCOERCECLOCALE="0")
        out = subprocess.run(
            [sys.executable, str(ROOT / "tests/terminal/fake_terminal.py"), "--size", "160x50",
             "--rate", "20000", "--da1", "?1;2", "--da2", ">84;0;0", "--output",
             str(self.work / "slow.bin"), *actions, "--", self.capture, "--terminal", "--stats"],
            capture_output=True, text=True, env=env, check=True).stdout
        return json.loads(out)

    def slow_link_part(self):
        floor = self.live_floor()
        show = json.loads(subprocess.run([self.capture, "--summary"], capture_output=True,
                                         text=True, check=True).stdout)["duration"]
        # The floor's own end after its time: the live loop's start-up and its last frame.
        floor_late = floor["wall"] - show
        report = self.slow_link()
        late = report["leftAt"] - show
        dropped = (self.work / "slow.bin").read_bytes().rsplit(b'"picturesDropped":', 1)
        dropped = dropped[1].split(b",")[0].decode() if len(dropped) > 1 else "?"
        self.row("terminal on a 20 KB/s link (160x50, 256 colours): the show's end after its time",
                 f"{late:.2f} s, {dropped} pictures dropped",
                 "tests/terminal/fake_terminal.py --rate 20000")
        self.live_goal("terminal on a 20 KB/s link: the show ends within 0.8 s of its time",
                       late, 0.8, floor_late, " s", 2)
        worst = max(self.slow_link("--at", f"{at}:key:\\x20")["leftAt"] - at for at in (4.3, 5.0))
        self.row("terminal on a 20 KB/s link (160x50): Space to the end, the worst of two "
                 "(at 4.3 s, 5.0 s)", f"{worst:.2f} s",
                 "tests/terminal/fake_terminal.py --rate 20000 --at 4.3:key:\\x20")
        # The floor of a skip: what the show itself plays after the key (the closing curtain),
        # from a headless run with the key at the same emulated instant.
        floor_skip = max(json.loads(subprocess.run(
            [self.capture, "--summary", "--key", f"space@{at}"], capture_output=True, text=True,
            check=True).stdout)["duration"] - at for at in (4.3, 5.0))
        self.live_goal("terminal on a 20 KB/s link: Space skips within 1.2 s", worst, 1.2,
                       floor_skip, " s", 2)

    def xterm(self):
        if not (have("xterm") and have("Xvfb")):
            return
        floor = self.live_floor()
        script = str(ROOT / "tests/terminal/xterm_e2e.sh")
        aspect_out = subprocess.run(["bash", script, self.capture, "aspect"], capture_output=True,
                                    text=True).stdout
        aspect = next((float(line.split(": ")[1]) for line in aspect_out.splitlines()
                       if line.startswith("aspect: ")), 0.0)
        self.row("terminal in xterm (80x24 of 6x13 cells): the picture's width over its height",
                 f"{aspect} (4:3 = 1.3333)", "tests/terminal/xterm_e2e.sh, from a screenshot")
        self.goal("terminal in xterm's default font: 4:3 within 4 %", f"{aspect}",
                  abs(aspect / (4 / 3) - 1) <= 0.04)
        sixel = subprocess.run(["bash", script, self.capture, "sixel"], capture_output=True,
                               text=True).stdout
        exact = cpu = rate = None
        for line in sixel.splitlines():
            if line.startswith("lit pixels exact: "):
                exact = float(line.split(": ")[1])
            if line.startswith("cpuOverWall: "):
                cpu = float(line.split(": ")[1].split(",")[0])
                rate = line.rsplit("bytesPerSecond: ", 1)[1]
        if cpu is None:
            return
        self.row("terminal in xterm -ti vt340 (80x24): sixel, CPU over wall and bytes per second",
                 f"{cpu}, {rate} B/s, {exact} of the lit pixels exact",
                 "tests/terminal/xterm_e2e.sh sixel")
        self.terminal_table.append(f"| xterm 80x24, sixel at 320x200 | exact | {rate} B/s | "
                                   f"{100 * cpu:.2f} % | - |")
        self.live_goal("sixel in xterm: CPU at most 0.05 of a core", cpu, 0.05,
                       floor["cpuOverWall"])
        self.goal("sixel in xterm: 95 % of the picture's points exact", f"{exact}",
                  (exact or 0) >= 0.95)

    def grey(self):
        built = subprocess.run(["cmake", "--build", str(self.build), "-j", str(self.args.jobs),
                                "--target", "terminal_draw_tests"], capture_output=True)
        if built.returncode != 0:
            return
        out = subprocess.run([str(self.build / "tests" / "terminal_draw_tests"),
                              "--gtest_filter=GreyShare.*"], capture_output=True, text=True).stdout
        for size, limit in [("40x12", 30), ("160x50", 10)]:
            prefix = f"grey share at {size}, 256 colours: "
            share = next((float(line[len(prefix):].split()[0]) for line in out.splitlines()
                          if line.startswith(prefix)), 100.0)
            self.row(f"terminal at 256 colours ({size}): coloured pixels shown grey, whole show",
                     f"{share} %", "terminal_draw_tests --gtest_filter=GreyShare.*")
            self.goal(f"terminal at 256 colours ({size}): at most {limit} % of coloured pixels "
                      "grey", f"{share} %", share <= limit)

    def web(self):
        # scripts/build-web.sh's folder, or the one scripts/test.sh builds it in.
        site = next((folder for folder in [ROOT / "build-web" / "site", ROOT / "build/web/site"]
                     if folder.is_dir()), None)
        if site is None:
            print("bench: no web site built (scripts/build-web.sh): its figures are left out",
                  file=sys.stderr)
            return
        import gzip
        for file in sorted(site.iterdir()):
            data = file.read_bytes()
            brotli = subprocess.run(
                ["node", "-e", 'const z=require("node:zlib"),b=require("node:fs").readFileSync('
                 'process.argv[1]);console.log(z.brotliCompressSync(b,{params:{[z.constants.'
                 'BROTLI_PARAM_QUALITY]:11}}).length)', str(file)],
                capture_output=True, text=True).stdout.strip() if have("node") else "?"
            self.row(f"web site: {file.name}", f"{len(data)} bytes ({len(gzip.compress(data, 9))} "
                     f"gzipped, {brotli} brotli)", "scripts/build-web.sh")
        together = sum(f.stat().st_size for f in site.iterdir()
                       if f.is_file() and f.name != "title1.html")
        self.row("web site: every file but title1.html together", f"{together} bytes",
                 "scripts/build-web.sh")
        single = (site / "title1.html").read_bytes()
        raw, packed = len(single), len(gzip.compress(single, 9))
        self.goal("title1.html at most 200 KB raw and 80 KB gzipped",
                  f"{raw} bytes, {packed} gzipped", raw <= 204800 and packed <= 81920)
        if not (have("chromium") and (ROOT / "tests/web/node_modules/playwright-core").is_dir()):
            return
        d = json.loads(subprocess.run(["node", str(ROOT / "tests/web/bench.js"), str(site), "3"],
                                      capture_output=True, text=True, check=True).stdout)
        command = "node tests/web/bench.js build-web/site 3"
        show_s = 5.884  # the show's emulated length, unskipped
        pairs = 3 * 3  # bench.js plays 3 x RUNS pairs, page and floor in turn
        for key, what in [("taskOverWall", "web page at {}: main-thread task time over wall"),
                          ("floorTaskOverWall", "floor page at {} (repaints a 320x200 canvas "
                           "every rendering step), same runs: task time over wall"),
                          ("taskOverFloor", "web page at {}: its task time over the floor "
                           "page's, within each pair"),
                          ("cpuOverFloor", "web page at {}: its main-thread CPU time over the "
                           "floor page's, within each pair")]:
            for size, r in d.get(key, {}).items():
                self.row(f"{what.format(size)}, median of {pairs} pairs (range)",
                         f"{r['median']:.3f} ({r['min']:.3f}-{r['max']:.3f})", command)
        task = d["taskOverWall"]["1280x800"]["median"]
        self.goal("web page at 1280x800: main-thread task time over wall at most 0.06",
                  f"{task:.3f}", task <= 0.06)
        if "taskOverFloor" in d:
            ratio = d["taskOverFloor"]["1280x800"]["median"]
            floor = d["floorTaskOverWall"]["1280x800"]["median"]
            self.goal("web page at 1280x800: main-thread task time over wall at most the floor "
                      "page's (median of the pairs' ratios at most 1)",
                      f"{task:.3f} against {floor:.3f}, ratio {ratio:.2f}", ratio <= 1)
        for rate, runs in d["throttled"].items():
            self.row(f"web page, CPU {rate} slower: longest gap between painted frames, 3 runs",
                     ", ".join(f"{r['paintGapMaxMs']:.0f}" for r in runs) + " ms", command)
            self.row(f"web page, CPU {rate} slower: the show's wall length, 3 runs",
                     ", ".join(f"{r['showMs'] / 1000:.2f}" for r in runs) + " s", command)
            self.row(f"web page, CPU {rate} slower: Escape's latency, 3 runs",
                     ", ".join(f"{v:.1f}" for r in runs for v in r["keyLatencyMs"]) + " ms",
                     command)
        gap = max(r["paintGapMaxMs"] for r in d["throttled"]["4x"])
        off = max(abs(r["showMs"] / 1000 / show_s - 1) for r in d["throttled"]["4x"])
        self.goal("web page, CPU 4x slower: no gap between painted frames over 100 ms",
                  f"{gap:.0f} ms", gap <= 100)
        self.goal("web page, CPU 4x slower: the show within 10 % of its length",
                  f"{100 * off:.1f} % off", off <= 0.1)
        self.row("web page: first picture after navigation, local server, median of 3",
                 f"{d['firstPictureMs']['median']:.0f} ms", command)
        for key, name in [("slowLink", "the site"), ("slowLinkGzip", "the site, gzip-encoded"),
                          ("singleFileSlowLink", "title1.html"),
                          ("singleFileSlowLinkGzip", "title1.html, gzip-encoded")]:
            if key in d:
                self.row(f"web page at 400 kbit/s, 400 ms latency, {name}: first paint / first "
                         "picture, 3 runs", "; ".join(f"{r['firstPaintMs']:.0f} / "
                                                      f"{r['firstPictureMs']:.0f} ms"
                                                      for r in d[key]), command)

    def micro_part(self):
        units = {"ns": 1, "us": 1e3, "ms": 1e6}
        out = subprocess.run([str(self.build / "benchmarks" / "platform_benchmark"),
                              "--benchmark_min_time=0.2", "--benchmark_format=json"],
                             capture_output=True, text=True, check=True).stdout
        benchmarks = json.loads(out)["benchmarks"]
        poll = next(b["real_time"] for b in benchmarks if b["name"] == "pollNothingPending")
        self.goal("pollEvents with nothing pending at most 2 ns", f"{poll:.2f} ns", poll <= 2)
        for b in benchmarks:
            extra = "".join(f", {k} {v * 1e9:.3g} ns" for k, v in b.items()
                            if k in ("pass", "pixel", "character"))
            self.micro.append(f"| {b['name']} | {b['real_time'] * units[b['time_unit']]:,.1f} ns"
                              f"{extra} | `platform_benchmark` | {self.machine_short} |")
        recording = self.build / "benchmarks" / "recording_benchmark"
        if recording.exists():
            out = subprocess.run([str(recording), "--benchmark_min_time=0.2",
                                  "--benchmark_format=json"], capture_output=True, text=True,
                                 check=True).stdout
            for b in json.loads(out)["benchmarks"]:
                ms = b["real_time"] * units[b["time_unit"]] / 1e6
                self.micro.append(f"| {b['name']} | {ms:,.1f} ms | `recording_benchmark` | "
                                  f"{self.machine_short} |")

    def write(self, parts):
        load = " ".join(Path("/proc/loadavg").read_text().split()[:3])
        machine = f"{self.machine_short}, {os.uname().sysname} {os.uname().release}, load {load}"
        when = time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime())
        lines = [
            "# Performance", "",
            f"Measured by `scripts/bench.sh` in one run on {when}, on one machine: {machine}; "
            f"build `{self.args.build}` (RelWithDebInfo); parts: {', '.join(parts)}. Headless "
            f"figures are of the whole process, start-up included, timed run by run from the "
            f"kernel's accounting over {self.args.repeat} runs each (median, and the 10th to 90th "
            "percentile as its spread); recordings are the median of three. The live hosts' "
            "figures are their own --stats. A live host's goal is judged as it stands and over "
            "the floor measured in the same run (the host's figure less the floor's against the "
            "same limit): the live loop presenting nothing (`live_floor`), or for the window's "
            "own cost the plainest SDL presenter (`window_floor`).", "",
            "| figure | value | command | machine |", "|---|---|---|---|", *self.rows, "",
            "## Goals", "",
            "| goal | figure | floor (same run) | verdict | over the floor |",
            "|---|---|---|---|---|", *self.goals, ""]
        if self.terminal_table:
            lines += ["## The terminal, whole show", "",
                      "`title1-capture --terminal --stats` in tmux panes (`TERM=xterm-256color`, "
                      "the level forced by `TITLE1_COLOURS`), and in xterm `-ti vt340` under Xvfb "
                      "for sixel:", "",
                      "| terminal | colours | bytes, whole show | CPU / wall | pacing error |",
                      "|---|---|---|---|---|", *self.terminal_table, ""]
        if self.micro:
            lines += ["## Micro-benchmarks", "",
                      f"| benchmark | time | program in `{self.args.build}/benchmarks` | machine |",
                      "|---|---|---|---|", *self.micro]
        output = Path(self.args.output)
        output = output if output.is_absolute() else ROOT / output
        # The clean set-up's figures take a Debian of their own (tests/install/clean_setup.sh):
        # measured apart, kept as they are.
        if output.exists():
            before = output.read_text()
            start = before.find(SETUP_SECTION)
            if start >= 0:
                end = before.find("\n## ", start + len(SETUP_SECTION))
                lines += ["", before[start:end if end >= 0 else len(before)].rstrip()]
        output.write_text("\n".join(lines) + "\n")
        print(f"wrote {output}", file=sys.stderr)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", nargs="?", default="build-bench")
    parser.add_argument("--jobs", "-j", type=int, default=os.cpu_count(),
                        help="build jobs (default: every core)")
    parser.add_argument("--repeat", type=int, default=200,
                        help="headless runs per speed (default 200)")
    parser.add_argument("--pairs", type=int, default=5,
                        help="window and window_floor runs at once per size (default 5)")
    parser.add_argument("--only", default=",".join(PARTS), help="parts, comma-separated")
    parser.add_argument("--output", default="docs/performance.md")
    args = parser.parse_args()
    parts = [p for p in args.only.split(",") if p]
    unknown = sorted(set(parts) - set(PARTS))
    if unknown:
        parser.error(f"unknown parts {unknown}; choose from {PARTS}")
    if min(args.jobs, args.repeat, args.pairs) < 1:
        parser.error("--jobs, --repeat and --pairs take a whole number from 1")

    build = str(ROOT / args.build)
    subprocess.run(["cmake", "-S", str(ROOT), "-B", build, "-G", "Ninja",
                    "-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DTITLE1_BENCHMARKS=ON",
                    "-DTITLE1_WERROR=ON"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build, "-j", str(args.jobs), "--target", "title1-capture",
                    "window_floor", "live_floor", "platform_benchmark"], check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build, "-j", str(args.jobs), "--target",
                    "recording_benchmark"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    bench = Bench(args)
    steps = {"headless": bench.headless, "recordings": bench.recordings, "window": bench.window,
             "displays": bench.displays, "remote-x": bench.remote_x,
             "terminal": bench.terminal, "slow-link": bench.slow_link_part, "xterm": bench.xterm,
             "grey": bench.grey, "web": bench.web, "micro": bench.micro_part}
    try:
        for part in PARTS:
            if part in parts:
                steps[part]()
        bench.write(parts)
    finally:
        for child in bench.children:
            if child.poll() is None:
                bench.stop(child)
        subprocess.run(["tmux", "-S", str(bench.work / "tmux.sock"), "kill-server"],
                       capture_output=True)
        shutil.rmtree(bench.work, ignore_errors=True)


if __name__ == "__main__":
    main()

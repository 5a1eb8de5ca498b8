#!/usr/bin/env python3
"""Start-up of the emulator window under a private Xvfb: the time to the first LCD frame (the
program's own ORVA_STARTUP_TRACE line), then, with the main screen up, the mapped shared objects
and the resident memory (in all, and of the program file's own pages). The first run starts on
an empty user-data folder (first start); the others reuse it. Prints every run and the medians
of the reused-folder runs.

    bench/startup.py BUILD/host/orva-emulator [OTHER/orva-emulator ...] [runs] [settle seconds]

With several programs (a base build and a changed one) the starts take turns, each program over
a user-data folder of its own, and each gets its own medians.

The CPU figure is the process's CPU time (all threads) at the first frame, and the page faults
its minor faults by then: on a busy machine they move far less than the wall time. Run under
`nice -n -10` there to keep the wall time close. The steps split the wall time: "main" is the
time from the spawn to main() (the dynamic loader and static constructors), each later step the
time since the one before it, and "frame" the time from showing the window to its first frame.
"After main" is the time (and CPU time) from main() to the first frame: the part our code
shapes, without the loader's, which moves most with the machine's load.
"""

import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time


def shared_objects(pid):
    names = set()
    with open(f"/proc/{pid}/maps") as maps:
        for line in maps:
            path = line.split(None, 5)[5].strip() if len(line.split(None, 5)) == 6 else ""
            if path.startswith("/") and ".so" in path:
                names.add(path)
    return names


def resident_kb(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return -1


def program_resident_kb(pid):
    """Resident kB of the program file's own mappings (its code, constants and data)."""
    exe = os.readlink(f"/proc/{pid}/exe")
    total = 0
    inside = False
    with open(f"/proc/{pid}/smaps") as smaps:
        for line in smaps:
            fields = line.split()
            if re.match(r"[0-9a-f]+-[0-9a-f]+ ", line):
                inside = len(fields) >= 6 and fields[5] == exe
            elif inside and fields[0] == "Rss:":
                total += int(fields[1])
    return total


def free_display():
    for n in range(90, 200):
        if not os.path.exists(f"/tmp/.X11-unix/X{n}") and not os.path.exists(f"/tmp/.X{n}-lock"):
            return n
    raise RuntimeError("no free display")


def start_xvfb():
    """A private X server on a free display, ready for clients: (its process, the display)."""
    display = free_display()
    xvfb = subprocess.Popen(["Xvfb", f":{display}", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(100):
        if os.path.exists(f"/tmp/.X11-unix/X{display}"):
            break
        time.sleep(0.05)
    return xvfb, display


def window_env(display, home):
    """The environment of a start on that display with its own user-data and settings folder."""
    env = dict(os.environ, DISPLAY=f":{display}", QT_QPA_PLATFORM="xcb", ORVA_STARTUP_TRACE="1",
               XDG_CONFIG_HOME=os.path.join(home, "config"), HOME=home,
               DBUS_SESSION_BUS_ADDRESS=f"unix:path={home}/no-session-bus")
    env.pop("WAYLAND_DISPLAY", None)
    return env


def drain(proc, seconds):
    """Keeps the program's error pipe drained for that long (the main screen settling)."""
    end = time.monotonic() + seconds
    os.set_blocking(proc.stderr.fileno(), False)
    while time.monotonic() < end:
        try:
            proc.stderr.read()
        except (BlockingIOError, TypeError):
            pass
        time.sleep(0.1)


def one_run(program, env, settle):
    spawned = time.monotonic() * 1000.0
    proc = subprocess.Popen([program], env=env, stderr=subprocess.PIPE, stdout=subprocess.DEVNULL, text=True)
    first = None
    cpu = None
    faults = None
    steps = {}
    pre_main_cpu = -1.0
    deadline = time.monotonic() + 30
    # Page faults and steps are missing from the lines of older builds, which it still measures.
    line_re = re.compile(r"startup: first LCD frame ([-\d.]+) ms .*monotonic ([\d.]+) ms\), CPU ([\d.]+) ms"
                         r"(?:.*, (\d+) page faults)?")
    steps_re = re.compile(r"startup: steps \(monotonic ms, CPU ms\): (.*)")
    try:
        while time.monotonic() < deadline:
            line = proc.stderr.readline()
            if not line:
                break
            m = steps_re.search(line)
            if m:
                for item in m.group(1).split(","):
                    name, at, step_cpu = item.split()
                    steps[name] = float(at)
                    if name == "main":
                        pre_main_cpu = float(step_cpu)
            m = line_re.search(line)
            if m:
                first = float(m.group(2)) - spawned
                cpu = float(m.group(3))
                faults = int(m.group(4)) if m.group(4) else -1
                last = spawned
                for name in list(steps):
                    steps[name], last = steps[name] - last, steps[name]
                if steps:
                    steps["frame"] = float(m.group(2)) - last
                break
        drain(proc, settle)
        objects = shared_objects(proc.pid)
        rss = resident_kb(proc.pid)
        program_kb = program_resident_kb(proc.pid)
    finally:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
    return first, cpu, faults, steps, pre_main_cpu, len(objects), rss, objects, program_kb


def warm_page_cache(program):
    """Drops the program's file from the page cache and reads it back whole. A start maps the
    neighbours of each page it touches (the kernel's fault-around, whole cached folios) only as
    they stand in the cache, so a build linked a minute ago showed up to ~0.9 MB more of its own
    file resident than one the machine had partly dropped since: each program is given the same
    history before the runs."""
    fd = os.open(program, os.O_RDONLY)
    try:
        os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
        while os.read(fd, 1 << 20):
            pass
    finally:
        os.close(fd)


def median_line(runs, results):
    split = ", ".join(f"{name} {statistics.median(r[5].get(name, -1) for r in results):.0f}"
                      for name in results[0][5])
    return (f"median of {runs}: first frame {statistics.median(r[0] for r in results):.1f} ms "
            f"(CPU {statistics.median(r[3] for r in results):.1f} ms, "
            f"{statistics.median(r[4] for r in results):.0f} page faults), "
            f"after main {statistics.median(r[0] - r[5].get('main', r[0] + 1) for r in results):.1f} ms "
            f"(CPU {statistics.median(r[3] - r[6] for r in results):.1f} ms), "
            f"{statistics.median(r[1] for r in results):.0f} shared objects, "
            f"RSS {statistics.median(r[2] for r in results) / 1024:.1f} MB "
            f"(program {statistics.median(r[7] for r in results):.0f} kB); steps (ms): {split}; "
            f"CPU before main {statistics.median(r[6] for r in results):.1f} ms")


def main():
    # Programs, then the number of runs and the settle time. Several programs (a base build and a
    # changed one) take turns start by start, each over a user-data folder of its own, so a change
    # in the machine's load falls on all of them alike.
    programs = [os.path.abspath(a) for a in sys.argv[1:] if not a.replace(".", "", 1).isdigit()]
    numbers = [a for a in sys.argv[1:] if a.replace(".", "", 1).isdigit()]
    runs = int(numbers[0]) if numbers else 7
    settle = float(numbers[1]) if len(numbers) > 1 else 3.0
    xvfb, display = start_xvfb()
    home = tempfile.mkdtemp(prefix="orva-startup-")
    try:
        envs = []
        for n in range(len(programs)):
            own = os.path.join(home, str(n))
            os.makedirs(own)
            envs.append(window_env(display, own))
        for program in programs:
            warm_page_cache(program)
        label = (lambda n: f"{programs[n]}: ") if len(programs) > 1 else (lambda n: "")
        results = [[] for _ in programs]
        objects = set()
        for i in range(runs + 1):
            for n, program in enumerate(programs):
                first, cpu, faults, steps, pre_main_cpu, count, rss, objects, program_kb = one_run(
                    program, envs[n], settle)
                kind = "first start" if i == 0 else "start"
                split = ", ".join(f"{name} {ms:.0f}" for name, ms in steps.items())
                after = first - steps["main"] if "main" in steps else -1
                print(f"{label(n)}{kind:11s}: first frame {first:7.1f} ms (CPU {cpu:6.1f} ms, {faults} page faults), "
                      f"after main {after:.1f} ms (CPU {cpu - pre_main_cpu if pre_main_cpu >= 0 else -1:.1f} ms), "
                      f"{count} shared objects, RSS {rss / 1024:.1f} MB (program {program_kb} kB); "
                      f"steps (ms): {split}; "
                      f"CPU before main {pre_main_cpu:.1f} ms", flush=True)
                if i > 0:
                    results[n].append((first, count, rss, cpu, faults, steps, pre_main_cpu, program_kb))
        if os.environ.get("ORVA_STARTUP_LIST"):
            print("\n".join(sorted(objects)))
        for n in range(len(programs)):
            print(label(n) + median_line(runs, results[n]))
        print(f"load average: {os.getloadavg()[0]:.1f}")
    finally:
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()

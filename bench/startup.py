#!/usr/bin/env python3
"""Start-up of merida-editor against the least Qt Widgets window, as whole processes.

Runs `merida-editor --no-connect --startup-report` and `least_window` in turn (offscreen),
PAIRS times, and prints each one's median, spread and peak resident memory, and the ratio
of the medians. Both report the time from process start to the end of their first paint.

    bench/startup.py BUILD_DIR [PAIRS]
"""
import os
import statistics
import subprocess
import sys


def run(argv, env):
    proc = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
    out = proc.stdout.read().decode()
    _, status, usage = os.wait4(proc.pid, 0)
    proc.stdout.close()
    if status != 0:
        sys.exit(f"{argv[0]} exited with status {status}")
    for word in out.split():
        if word.startswith("startup_ms="):
            return float(word.split("=", 1)[1]), usage.ru_maxrss / 1024.0
    sys.exit(f"{argv[0]} reported no start-up time")


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    pairs = int(sys.argv[2]) if len(sys.argv) > 2 else 15
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    editor = [os.path.join(build, "bin", "merida-editor"), "--no-connect", "--startup-report"]
    least = [os.path.join(build, "bench", "startup", "least_window")]
    run(editor, env), run(least, env)  # warm the page cache
    times = {"editor": [], "least": []}
    peak = {"editor": 0.0, "least": 0.0}
    for _ in range(pairs):
        for name, argv in (("editor", editor), ("least", least)):
            ms, mib = run(argv, env)
            times[name].append(ms)
            peak[name] = max(peak[name], mib)
    for name in ("editor", "least"):
        t = times[name]
        print(f"{name:7} median {statistics.median(t):6.1f} ms  min {min(t):6.1f}  max {max(t):6.1f}"
              f"  peak memory {peak[name]:5.1f} MiB")
    ratios = sorted(e / l for e, l in zip(times["editor"], times["least"]))
    print(f"ratio   {statistics.median(times['editor']) / statistics.median(times['least']):.2f} of the medians,"
          f" {statistics.median(ratios):.2f} pair by pair (spread {ratios[0]:.2f} ... {ratios[-1]:.2f}, {pairs} pairs)")


if __name__ == "__main__":
    main()

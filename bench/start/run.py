#!/usr/bin/python3
"""Starting the viewer with four full recordings named on the command line, under Xvfb and
openbox (tests/x11/run-in-x): the time from just before the process is started to the moment
every graph window has painted and its pixels reached the X server (the viewer reports it with
KELDRA_PAINT_REPORT=quit, after a round trip to the server, and then ends), against a whole
`python3 -c 'import pandas; pandas.read_csv(F, skiprows=5, header=None)'` process on one of
the files, side by side in alternating runs. Prints every run, the medians and their ratio
(goal: the viewer within 450 ms)."""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

GOAL_MS = 450
SAMPLES = (720000, 719999, 720000, 719999)
PYTHON = "/usr/bin/python3"  # Debian's, with pandas


def make_files(gen, work):
    os.makedirs(work, exist_ok=True)
    paths = []
    for i, n in enumerate(SAMPLES):
        path = os.path.abspath(os.path.join(work, f"start-{i + 1}-{n}.csv"))
        if not os.path.exists(path):
            subprocess.run([gen, "--samples", str(n), "--rate", "100", "--seed", str(i + 1),
                            "--events", "20", "--errors", "20", "-o", path], check=True)
        paths.append(path)
    return paths


def viewer_ms(viewer, files):
    """One start: a fresh folder holding a copy of the viewer, so that no settings file of an
    earlier run (or of the build) is read or written."""
    work = tempfile.mkdtemp()
    try:
        exe = os.path.join(work, os.path.basename(viewer))
        shutil.copy2(viewer, exe)
        env = dict(os.environ, KELDRA_PAINT_REPORT="quit")
        t0 = time.time()
        out = subprocess.run([exe, *files], cwd=work, env=env, check=True,
                             capture_output=True, text=True, timeout=60)
        told = [line for line in out.stdout.splitlines() if line.startswith("painted ")]
        if not told:
            sys.exit(f"the viewer did not report its paint:\n{out.stdout}{out.stderr}")
        return (float(told[0].split()[1]) - t0) * 1000
    finally:
        shutil.rmtree(work, ignore_errors=True)


def pandas_ms(path):
    code = "import pandas, sys; pandas.read_csv(sys.argv[1], skiprows=5, header=None)"
    t0 = time.time()
    subprocess.run([PYTHON, "-W", "ignore", "-c", code, path], check=True)
    return (time.time() - t0) * 1000


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--viewer", required=True, help="the Keldra_data_viewer executable")
    ap.add_argument("--gen", required=True, help="the keldra-gen executable")
    ap.add_argument("--work", required=True, help="folder for the generated files")
    ap.add_argument("--x11", required=True, help="tests/x11/run-in-x")
    ap.add_argument("--before", help="another build's viewer, timed alongside (a change's check)")
    ap.add_argument("--runs", type=int, default=7)
    ap.add_argument("--once", action="store_true",
                    help="one start after a warming one, printed as `start_ms VALUE` (bench/compare)")
    a = ap.parse_args()

    files = make_files(a.gen, a.work)
    if os.environ.get("INSIDE_X") != "1":
        env = dict(os.environ, INSIDE_X="1")
        return subprocess.run([a.x11, "--screen", "1920x1080", sys.executable, *sys.argv],
                              env=env).returncode
    if a.once:
        viewer_ms(a.viewer, files)
        print(f"start_ms {viewer_ms(a.viewer, files):.1f}")
        return 0
    size = sum(os.path.getsize(f) for f in files) / 1e6
    print(f"files: {len(files)} in {a.work} ({size:.0f} MB, {'/'.join(map(str, SAMPLES))} samples)")

    viewer_ms(a.viewer, files), pandas_ms(files[0])  # warm the page cache for both
    viewer, pd, before = [], [], []
    for i in range(a.runs):
        if a.before:
            before.append(viewer_ms(a.before, files))
        viewer.append(viewer_ms(a.viewer, files))
        pd.append(pandas_ms(files[0]))
        print(f"run {i + 1}: viewer, four files painted {viewer[-1]:7.1f} ms   "
              f"python3 + pandas.read_csv, one file {pd[-1]:7.1f} ms"
              + (f"   before: {before[-1]:7.1f} ms" if a.before else ""), flush=True)
    mv, mp = statistics.median(viewer), statistics.median(pd)
    print(f"median: viewer {mv:.1f} ms, pandas process {mp:.1f} ms, ratio {mv / mp:.2f} "
          f"(goal <= {GOAL_MS} ms, about half the pandas process: "
          f"{'met' if mv <= GOAL_MS else 'NOT met'})")
    if a.before:
        mb = statistics.median(before)
        print(f"before: {mb:.1f} ms, ratio {mb / mp:.2f} to pandas; now {mv / mb:.2f}x its time")
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""Opening a full slot: the viewer's whole Open command (bench_open, from the file name to
the measurement entered, averages included) against pandas.read_csv(FILE, skiprows=5,
header=None) of the same 720000-sample standard-form file, side by side in alternating runs.
Prints every run, the medians and their ratio (goal: the viewer at least 5x faster). Then the
same for a one-hour file (36000 samples, read in one pass: below the size Open splits at), whose
figure bench/compare sets beside an earlier build's."""
import argparse
import os
import statistics
import subprocess
import sys
import time
import warnings


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--bench", required=True, help="the bench_open executable")
    ap.add_argument("--gen", required=True, help="the keldra-gen executable")
    ap.add_argument("--work", required=True, help="folder for the generated file")
    ap.add_argument("--runs", type=int, default=7)
    ap.add_argument("--samples", type=int, default=720000)
    ap.add_argument("--small-samples", type=int, default=36000)
    a = ap.parse_args()

    import pandas  # Debian's python3-pandas (scripts/setup installs it)

    os.makedirs(a.work, exist_ok=True)
    side_by_side(a, pandas, a.samples, a.runs, goal=5)
    side_by_side(a, pandas, a.small_samples, a.runs, goal=None)
    return 0


def side_by_side(a, pandas, samples, runs, goal):
    path = os.path.join(a.work, f"open-{samples}.csv")
    if not os.path.exists(path):
        subprocess.run([a.gen, "--samples", str(samples), "--rate", "100", "--seed", "1",
                        "--events", "20", "--errors", "20", "-o", path], check=True)
    print(f"file: {path} ({os.path.getsize(path) / 1e6:.1f} MB, {samples} samples)")

    def viewer_ms():
        out = subprocess.run([a.bench, path, "1"], check=True, capture_output=True, text=True)
        return float(out.stdout.split()[1])

    def pandas_ms():
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            t0 = time.perf_counter()
            frame = pandas.read_csv(path, skiprows=5, header=None)
            ms = (time.perf_counter() - t0) * 1000
        assert len(frame) == samples
        return ms

    viewer_ms(), pandas_ms()  # warm the page cache for both
    viewer, pd = [], []
    for i in range(runs):
        viewer.append(viewer_ms())
        pd.append(pandas_ms())
        print(f"run {i + 1}: viewer Open {viewer[-1]:8.1f} ms   pandas.read_csv {pd[-1]:8.1f} ms")
    mv, mp = statistics.median(viewer), statistics.median(pd)
    ratio = mp / mv
    verdict = "" if goal is None else \
        f" (goal >= {goal}x: {'met' if ratio >= goal else 'NOT met'})"
    print(f"median: viewer Open {mv:.1f} ms, pandas.read_csv {mp:.1f} ms, ratio {ratio:.2f}x{verdict}")


if __name__ == "__main__":
    sys.exit(main())

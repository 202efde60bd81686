#!/usr/bin/python3
"""Checks the output of `keldra-tool measure` (JSON Lines) against numpy, computed from the
measurement file alone: the file is parsed here, the samples the viewer fills in where TIME
skips ahead and repeats in place of unreadable lines are found here from the file, and every
statistic and the recovery kinetics are computed again with numpy.

usage: measure_check.py FILE TOOL_OUTPUT SPANS [BASELINE_S [TRUE_TAU_S]]
SPANS: whole | events | I:J | FROM-TO (clock times hh:mm:ss[.zzz] of the time grid)
Exits 0 when everything agrees, 1 after printing every disagreement.
"""
import datetime
import json
import math
import sys

import numpy as np

SAMPLE_MAX = 720000
DAY_MS = 86400000
NAMES = ["OXHb", "DXHb", "TOHb", "StO2", "AccX", "AccY", "AccZ", "GyrX", "GyrY", "GyrZ"]
problems = []


def read_recording(path):
    """The first channel's samples as the viewer's Open command stores them."""
    with open(path, "rb") as f:
        text = [ln.replace(b"\r", b"").decode("latin-1") for ln in f.read().split(b"\n")]
    head = text[0].split(",")
    short = len(head) < 9
    rate = int(head[3])
    cells1 = text[1].split(",")
    start_text = cells1[1] if short else cells1[0][len("START"):]
    start = datetime.datetime.strptime(start_text.strip(), "%Y/%m/%d %H:%M:%S")
    names = ["TOHb", "StO2"] if short else NAMES
    cols = range(5, 5 + len(names))
    values, used, events = [], [], []
    expected = None
    for line in text[5:]:
        if line == "" or len(values) >= SAMPLE_MAX:
            break
        cells = line.split(",")
        if len(cells) < 7:  # unreadable: the sample before it again, flagged
            values.append(values[-1])
            used.append(False)
            continue
        if cells[3].startswith("S") and len(cells[3]) >= 2:
            events.append(len(values))  # the samples stored before this line
        h, m, s = (int(x) for x in cells[0].split(":"))
        t = ((h * 60 + m) * 60 + s) * 1000
        if expected is None:
            expected = t
        else:
            expected += rate
            while (expected % DAY_MS) // 1000 * 1000 < t and len(values) < SAMPLE_MAX:
                values.append(values[-1])  # TIME skipped ahead: filled in
                used.append(False)
                expected += rate
        if len(values) >= SAMPLE_MAX:
            break
        row = []
        for name, c in zip(names, cols):
            v = float(cells[c]) if cells[c].strip() else 0.0
            if name == "StO2":  # held as a fraction in a 32-bit float
                row.append(float(np.float32(v / 100.0)) * 100.0)
            else:
                row.append(float(np.float32(v)))
        values.append(row)
        used.append(not cells[4].startswith("E"))
    return names, np.array(values, dtype=np.float64), np.array(used), rate, start, events


def spans_of(arg, count, rate, start, events):
    if arg == "whole":
        return [(0, count - 1)]
    if arg == "events":
        marks = sorted(set(e for e in events if 0 <= e < count))
        if not marks or marks[0] > 0:
            marks = [0] + marks
        return [(m, (marks[k + 1] - 1) if k + 1 < len(marks) else count - 1)
                for k, m in enumerate(marks)]
    if "-" in arg:
        def ms(text):
            hms, _, frac = text.partition(".")
            h, m, s = (int(x) for x in hms.split(":"))
            return ((h * 60 + m) * 60 + s) * 1000 + (int((frac + "00")[:3]) if frac else 0)
        f, t = (ms(x) for x in arg.split("-"))
        s0 = ((start.hour * 60 + start.minute) * 60 + start.second) * 1000
        fo = (f - s0) % DAY_MS
        to = fo + (t - f) % DAY_MS
        return [(-(-fo // rate), to // rate)]
    i, j = arg.split(":")
    return [(int(i), int(j))]


def close(a, b, rel, absolute):
    return a is not None and b is not None and abs(a - b) <= absolute + rel * abs(b)


def compare(where, key, tool, want, rel=1e-9, absolute=0.0):
    if want is None or tool is None:
        if not (want is None and tool is None):
            problems.append(f"{where} {key}: tool {tool}, numpy {want}")
        return
    if not close(float(tool), float(want), rel, absolute):
        problems.append(f"{where} {key}: tool {tool!r}, numpy {want!r}")


def compare_sample_value(where, key, tool, want):
    """A sample's value, which the tool prints as the 32-bit float it is held in."""
    if want is None or tool is None:
        compare(where, key, tool, want)
    elif np.float32(tool) != np.float32(want):
        problems.append(f"{where} {key}: tool {tool!r}, numpy {float(np.float32(want))!r}")


def fit(k, y, dt):
    """y = a - b exp(-k dt / tau): tau by a fine log grid and golden section, a and b by
    least squares with np.exp of every time; (tau, r2, b, at_bound)."""
    lo = math.log(2 * dt)
    hi = math.log(10 * max(dt, k[-1] * dt))
    sst = float(np.sum((y - y.mean()) ** 2))

    yc = y - y.mean()

    def sse(u):
        x = np.exp(-k * dt / math.exp(u))
        xc = x - x.mean()
        sxx = float(xc @ xc)
        if sxx <= 1e-14 * float(x @ x):
            return sst, (0.0, 0.0)
        slope = float(xc @ yc) / sxx
        return float(np.sum((yc - slope * xc) ** 2)), (0.0, slope)

    grid = np.linspace(lo, hi, 80)
    errors = [sse(u)[0] for u in grid]
    best = int(np.argmin(errors))
    a, b = grid[max(best - 1, 0)], grid[min(best + 1, len(grid) - 1)]
    g = (math.sqrt(5) - 1) / 2
    while b - a > 1e-7:
        c, d = b - g * (b - a), a + g * (b - a)
        if sse(c)[0] <= sse(d)[0]:
            b = d
        else:
            a = c
    u = (a + b) / 2
    err, coef = sse(u)
    at_bound = u - lo < 1e-4 or hi - u < 1e-4
    return math.exp(u), 1 - err / sst if sst > 0 else None, -coef[1], at_bound


def check_kinetics(where, name, tool, idx, y, span, rate, baseline_s, true_tau):
    dt = rate / 1000.0
    rising = name != "DXHb"
    if len(y) == 0:
        for key in ("extreme", "baseline", "t_half_s", "tau_s", "r2"):
            compare(where, key, tool[key], None)
        return
    e = int(np.argmin(y) if rising else np.argmax(y))
    compare_sample_value(where, "extreme", tool["extreme"], y[e])
    compare(where, "extreme_at", tool["extreme_at"], int(idx[e]))
    window = math.ceil(baseline_s * 1000.0 / rate - 1e-9) if baseline_s > 0 else 0
    in_window = idx < span[0] + window
    base = float(np.mean(y[in_window])) if in_window.any() else None
    compare(where, "baseline", tool["baseline"], base, 1e-9, 1e-12)
    if idx[e] < span[0] + window:  # extreme inside the baseline window
        for key in ("t_half_s", "tau_s", "r2"):
            compare(where, key, tool[key], None)
        return
    half = None
    if base is not None and (base > y[e] if rising else base < y[e]):
        threshold = y[e] + (base - y[e]) / 2
        after = np.nonzero(((y >= threshold) if rising else (y <= threshold)) & (idx > idx[e]))[0]
        if len(after):
            half = (idx[after[0]] - idx[e]) * dt
    compare(where, "t_half_s", tool["t_half_s"], half, 1e-9, 1e-9)
    k = (idx[e:] - idx[e]).astype(np.float64)
    if len(k) < 5:
        compare(where, "tau_s", tool["tau_s"], None)
        return
    tau, r2, b, at_bound = fit(k, y[e:], dt)
    recovers = not at_bound and (b > 0 if rising else b < 0)
    if true_tau is None and (tool["tau_s"] is None) != (not recovers):
        # Without a recovery in the data the optimum may sit at either side of a range end.
        if not (at_bound or tool["tau_s"] is None):
            problems.append(f"{where} tau_s: tool {tool['tau_s']}, numpy {tau} (bound {at_bound})")
        return
    if not recovers:
        compare(where, "tau_s", tool["tau_s"], None)
        return
    if tool["tau_s"] is None:
        problems.append(f"{where} tau_s: tool null, numpy {tau}")
        return
    # The same least-squares optimum: the same R^2; tau as closely as the objective fixes it.
    compare(where, "r2", tool["r2"], r2, 0, 1e-7)
    if true_tau is not None:
        compare(where, "tau_s", tool["tau_s"], tau, 1e-3)
        compare(where, "tau_s (generator)", tool["tau_s"], true_tau, 0.02)
        compare(where, "t_half_s (generator)", tool["t_half_s"], true_tau * math.log(2), 0, dt)


def check_series(where, name, tool, values, used, span, rate, baseline_s, true_tau):
    a, b = span
    idx = np.arange(a, b + 1)[used[a:b + 1]]
    y = values[idx]
    scale = float(np.max(np.abs(values))) if len(values) else 1.0
    n = len(y)
    compare(where, "n", tool["n"], n, 0)
    compare(where, "left_out", tool["left_out"], (b - a + 1) - n, 0)
    compare(where, "mean", tool["mean"], float(np.mean(y)) if n else None, 1e-9, 1e-12 * scale)
    compare(where, "sd", tool["sd"], float(np.std(y, ddof=1)) if n >= 2 else None, 1e-7,
            1e-11 * scale)
    compare_sample_value(where, "min", tool["min"], float(y.min()) if n else None)
    compare(where, "min_at", tool["min_at"], int(idx[np.argmin(y)]) if n else None)
    compare_sample_value(where, "max", tool["max"], float(y.max()) if n else None)
    compare(where, "max_at", tool["max_at"], int(idx[np.argmax(y)]) if n else None)
    compare_sample_value(where, "first", tool["first"], float(y[0]) if n else None)
    compare_sample_value(where, "last", tool["last"], float(y[-1]) if n else None)
    compare(where, "delta", tool["delta"], float(y[-1] - y[0]) if n >= 2 else None, 1e-9,
            1e-12 * scale)
    slope = None
    if n >= 2:
        minutes = (idx - a) * rate / 60000.0
        slope = float(np.polyfit(minutes, y, 1)[0])
    span_minutes = max((b - a) * rate / 60000.0, rate / 60000.0)
    compare(where, "slope_per_min", tool["slope_per_min"], slope, 1e-6, 1e-9 * scale / span_minutes)
    if n >= 2 and np.ptp(y) == 0 and (tool["sd"] != 0 or tool["slope_per_min"] != 0):
        problems.append(f"{where}: constant series, sd {tool['sd']} slope {tool['slope_per_min']}")
    if name in NAMES[:4]:
        check_kinetics(where, name, tool["kinetics"], idx, y, span, rate, baseline_s, true_tau)
    elif tool["kinetics"] is not None:
        problems.append(f"{where}: kinetics of a motion channel")


def main():
    path, output, span_arg = sys.argv[1:4]
    baseline_s = float(sys.argv[4]) if len(sys.argv) > 4 else 30.0
    true_tau = float(sys.argv[5]) if len(sys.argv) > 5 else None
    names, values, used, rate, start, events = read_recording(path)
    spans = spans_of(span_arg, len(values), rate, start, events)
    with open(output) as f:
        lines = [json.loads(line) for line in f if line.strip()]
    if len(lines) != len(spans):
        problems.append(f"{len(lines)} spans printed, {len(spans)} expected")
    for line, span in zip(lines, spans):
        where = f"span {span[0]}:{span[1]}"
        got = (line["span"]["from"], line["span"]["to"])
        if got != span:
            problems.append(f"{where}: tool's span {got}")
            continue
        begin = start + datetime.timedelta(milliseconds=span[0] * rate)
        if line["span"]["start"] != begin.strftime("%Y-%m-%d %H:%M:%S.") + f"{begin.microsecond // 1000:03d}":
            problems.append(f"{where}: start {line['span']['start']}, numpy {begin}")
        compare(where, "duration_s", line["span"]["duration_s"], (span[1] - span[0]) * rate / 1000.0)
        if list(line["series"].keys()) != names:
            problems.append(f"{where}: series {list(line['series'].keys())}")
            continue
        for k, name in enumerate(names):
            check_series(f"{where} {name}", name, line["series"][name], values[:, k], used, span,
                         rate, baseline_s, true_tau)
    for p in problems[:60]:
        print(p)
    if len(problems) > 60:
        print(f"... {len(problems) - 60} more")
    print(f"{len(spans)} spans, {len(values)} samples, {int(used.sum())} used, "
          f"{len(problems)} disagreements")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

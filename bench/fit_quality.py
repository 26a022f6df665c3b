#!/usr/bin/python3
"""How good is the grid fit? Compares `merida-cli fit` with a continuous optimiser.

For each measurement it reports the level-matched RMS deviation from a flat target (dB over
1/48-octave points of the range):
  before        the measurement alone
  ours          merida-cli fit (every band on the unit's grid: 1/30-octave centres, the Q
                table, 0.1 dB gains), and its run time
  continuous    SLSQP with free frequency, Q and gain under the same limits: -12 dB ... +max
                boost per band, 19.7 Hz ... 20.16 kHz, Q 0.4 ... 128, and the fitted bands
                together boosting at most max boost at every band centre of the grid and
                every 1/48 octave from 19.7 Hz to 20.16 kHz; started from several points
                (ours among them) and the best kept
  rounded       the continuous result rounded to the grid (nearest centre, Q entry, 0.1 dB)

Run by hand (needs python3-scipy and a built merida-cli):
  bench/fit_quality.py [--cli build/bin/merida-cli] [--bands 9] [--max-boost 6] [FILE ...]
Without files it takes every measurement in tests/measure/data/.
"""

import argparse
import json
import math
import os
import re
import subprocess
import sys
import tempfile
import time

import numpy as np
from scipy.optimize import minimize

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FS = 96000.0


def q_table():
    src = open(os.path.join(ROOT, "model", "Scales.cpp"), encoding="utf-8").read()
    body = re.search(r"kQTable\{([^}]*)\}", src).group(1)
    return np.array([float(x) for x in body.replace("\n", " ").split(",") if x.strip()])


QTAB = q_table()
FREQ_MIN = 1000.0 * 2 ** ((0 - 170) / 30.0)
FREQ_MAX = 1000.0 * 2 ** ((300 - 170) / 30.0)


def read_measurement(path):
    """The simple cases of the files kept as test data: numbers in the first two fields."""
    freq, db = [], []
    for line in open(path, encoding="utf-8-sig"):
        line = line.strip()
        if not line or line[0] in "*#;/!":
            continue
        fields = [f.strip().strip('"') for f in re.split(r"\t|;|\s+", line) if f.strip()]
        try:
            f, l = float(fields[0].replace(",", "")), float(fields[1].replace(",", ""))
        except (ValueError, IndexError):
            continue
        freq.append(f)
        db.append(l)
    return np.array(freq), np.array(db)


def log_points(lo, hi, per_octave=48):
    n = int(math.floor(math.log2(hi / lo) * per_octave + 1e-9))
    pts = [lo * 2 ** (i / per_octave) for i in range(n + 1)]
    if hi / pts[-1] > 1 + 1e-9:
        pts.append(hi)
    return np.array(pts)


def level_at(freq, db, f):
    return np.interp(np.log(f), np.log(freq), db)


def peak_db(f0, q, gain, phi):
    """The unit's peak filter (boost and cut branches), |H|^2 as quadratics in phi."""
    k = math.tan(math.pi * f0 / FS)
    v = 10 ** (abs(gain) / 20.0)
    k2 = k * k
    if gain >= 0:
        n = 1 + k / q + k2
        b0, b1, b2 = (1 + v * k / q + k2) / n, 2 * (k2 - 1) / n, (1 - v * k / q + k2) / n
        a1, a2 = b1, (1 - k / q + k2) / n
    else:
        n = 1 + v * k / q + k2
        b0, b1, b2 = (1 + k / q + k2) / n, 2 * (k2 - 1) / n, (1 - k / q + k2) / n
        a1, a2 = b1, (1 - v * k / q + k2) / n
    num = (b0 + b1 + b2) ** 2 - 4 * (b0 * b1 + 4 * b0 * b2 + b1 * b2) * phi + 16 * b0 * b2 * phi * phi
    den = (1 + a1 + a2) ** 2 - 4 * (a1 + 4 * a2 + a1 * a2) * phi + 16 * a2 * phi * phi
    return 10 * np.log10(num / den)


def phi_of(f):
    return np.sin(np.pi * f / FS) ** 2


class Problem:
    def __init__(self, freq, db, lo, hi, bands, max_boost):
        lo, hi = max(lo, freq[0], FREQ_MIN), min(hi, freq[-1], FREQ_MAX)
        self.rms_pts = log_points(lo, hi)
        self.base = level_at(freq, db, self.rms_pts)
        centres = 1000.0 * 2 ** ((np.arange(301) - 170) / 30.0)
        self.lim_pts = np.concatenate([centres, log_points(FREQ_MIN, FREQ_MAX)])
        self.phi_r, self.phi_l = phi_of(self.rms_pts), phi_of(self.lim_pts)
        self.n, self.max_boost = bands, max_boost

    @staticmethod
    def unpack(x):
        x = np.asarray(x).reshape(-1, 3)
        return [(2 ** lf, math.exp(lq), g) for lf, lq, g in x]

    def rms(self, bands):
        r = self.base.copy()
        for f, q, g in bands:
            r += peak_db(f, q, g, self.phi_r)
        return float(np.sqrt(np.var(r)))

    def boost(self, bands):
        s = np.zeros_like(self.phi_l)
        for f, q, g in bands:
            s += peak_db(f, q, g, self.phi_l)
        return s

    def continuous(self, starts):
        bounds = [(math.log2(FREQ_MIN), math.log2(FREQ_MAX)), (math.log(0.4), math.log(128.0)), (-12.0, self.max_boost)] * self.n
        obj = lambda x: float(np.var(self.base + sum(peak_db(f, q, g, self.phi_r) for f, q, g in self.unpack(x))))
        con = {"type": "ineq", "fun": lambda x: self.max_boost - self.boost(self.unpack(x))}
        best = None
        for x0 in starts:
            res = minimize(obj, np.asarray(x0, dtype=float), method="SLSQP", bounds=bounds, constraints=[con],
                           options={"maxiter": 500, "ftol": 1e-12})
            bands = self.unpack(res.x)
            ok = np.max(self.boost(bands)) <= self.max_boost + 1e-3
            if ok and (best is None or self.rms(bands) < self.rms(best)):
                best = bands
        return best


def to_grid(bands, max_boost):
    out = []
    for f, q, g in bands:
        fi = int(np.clip(round(30 * math.log2(f / 1000.0) + 170), 0, 300))
        qi = int(np.argmin(np.abs(np.log(QTAB / q))))
        g = float(np.clip(round(g * 10) / 10.0, -12.0, max_boost))
        out.append((1000.0 * 2 ** ((fi - 170) / 30.0), float(QTAB[qi]), g))
    return out


def spread_start(p, q=1.0):
    fs = np.geomspace(p.rms_pts[0] * 1.5, p.rms_pts[-1] / 1.5, p.n)
    return np.ravel([[math.log2(f), math.log(q), 0.0] for f in fs])


def greedy_start(p):
    """Bands one by one at the worst deviation (1/6-octave smoothed), gain against it."""
    r = p.base - p.base.mean()
    x = []
    for _ in range(p.n):
        sm = np.convolve(r, np.ones(9) / 9, mode="same")
        i = int(np.argmax(np.abs(sm)))
        g = float(np.clip(-sm[i], -12, min(p.max_boost, 3)))
        x += [math.log2(p.rms_pts[i]), math.log(2.0), g]
        r = r + peak_db(p.rms_pts[i], 2.0, g, p.phi_r)
        r -= r.mean()
    return np.array(x)


def ours(cli, path, bands, max_boost):
    with tempfile.TemporaryDirectory() as d:
        prs = os.path.join(d, "p.prs")
        subprocess.run([cli, "preset", "new", prs], check=True, capture_output=True)
        t = time.perf_counter()
        out = subprocess.run([cli, "fit", path, "--channel", "Out1", prs, "--bands", str(bands), "--max-boost", str(max_boost),
                              "--json"], check=True, capture_output=True, text=True).stdout
        elapsed = time.perf_counter() - t
    doc = json.loads(out)
    fitted = [(b["frequency_hz"], b["q"], b["gain_db"]) for b in doc["bands"]]
    return doc, fitted, elapsed


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("files", nargs="*")
    ap.add_argument("--cli", default=os.path.join(ROOT, "build", "bin", "merida-cli"))
    ap.add_argument("--bands", type=int, default=9)
    ap.add_argument("--max-boost", type=float, default=6.0)
    ap.add_argument("--range", default="40-16000")
    a = ap.parse_args()
    files = a.files or sorted(os.path.join(ROOT, "tests", "measure", "data", f)
                              for f in os.listdir(os.path.join(ROOT, "tests", "measure", "data")) if f.endswith(".txt"))
    lo, hi = (float(v) for v in a.range.split("-"))
    print(f"{'measurement':32} {'before':>7} {'ours':>7} {'contin.':>7} {'rounded':>7} {'ours-cont':>9} {'cli s':>6}")
    for path in files:
        freq, db = read_measurement(path)
        p = Problem(freq, db, lo, hi, a.bands, a.max_boost)
        doc, fitted, elapsed = ours(a.cli, path, a.bands, a.max_boost)
        mine = p.rms(fitted)
        starts = [np.ravel([[math.log2(f), math.log(q), g] for f, q, g in fitted]), greedy_start(p), spread_start(p, 1.0),
                  spread_start(p, 3.0)]
        cont = p.continuous(starts)
        rounded = to_grid(cont, a.max_boost)
        rc, rr = p.rms(cont), p.rms(rounded)
        flag = "" if np.max(p.boost(rounded)) <= a.max_boost + 1e-6 else " (rounded breaks the boost limit)"
        print(f"{os.path.basename(path)[:32]:32} {p.rms([]):7.3f} {mine:7.3f} {rc:7.3f} {rr:7.3f} {mine - rc:+9.3f} {elapsed:6.2f}{flag}")
        if abs(mine - doc["rms_after_db"]) > 0.002:
            print(f"  note: merida-cli reported {doc['rms_after_db']} dB, recomputed here {mine:.3f} dB")
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""How good is the grid fit? Compares `merida-cli fit` with a continuous optimiser under the same rules.

For each measurement it reports the RMS deviation from a flat target placed at the
measurement's own mean level (dB over the 1/48-octave points of the range that count:
`merida-cli fit --json` says which range it used and which narrow dips it left out):
  before        the measurement alone
  ours          merida-cli fit (every band on the unit's grid: 1/30-octave centres, the Q
                table, 0.1 dB gains), its EQ's mean gain over the range, its highest summed
                boost, and its run time
  continuous    SLSQP with free frequency, Q and gain under the same rules: -12 dB ... +max
                boost per band, centres inside the range, a boosting peak no narrower than
                Q 6, the fitted bands together boosting at most max boost at every band
                centre of the grid and every 1/48 octave from 19.7 Hz to 20.16 kHz; started
                from several points (ours among them) and the best kept
  refined       the continuous result rounded to the grid (nearest centre, Q entry, 0.1 dB),
                then searched there band by band (one step of frequency, Q or gain at a
                time) until no step helps, bands under 0.5 dB set to 0 dB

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
    def __init__(self, freq, db, lo, hi, dips, bands, max_boost, boost_q=6.0):
        pts = log_points(lo, hi)
        keep = np.ones(len(pts), dtype=bool)
        for a, z in dips:
            keep &= ~((pts >= a * (1 - 1e-9)) & (pts <= z * (1 + 1e-9)))
        self.rms_pts = pts[keep]
        level = level_at(freq, db, self.rms_pts)
        self.base = level - level.mean()          # the level is kept: no free offset
        centres = 1000.0 * 2 ** ((np.arange(301) - 170) / 30.0)
        self.lim_pts = np.concatenate([centres, log_points(FREQ_MIN, FREQ_MAX), pts[~keep]])
        self.phi_r, self.phi_l = phi_of(self.rms_pts), phi_of(self.lim_pts)
        self.n, self.max_boost, self.boost_q = bands, max_boost, boost_q
        self.lo, self.hi = lo, hi
        self.fi_lo = int(math.ceil(30 * math.log2(lo / 1000.0) + 170 - 1e-6))
        self.fi_hi = int(math.floor(30 * math.log2(hi / 1000.0) + 170 + 1e-6))

    @staticmethod
    def unpack(x):
        x = np.asarray(x).reshape(-1, 3)
        return [(2 ** lf, math.exp(lq), g) for lf, lq, g in x]

    def rms(self, bands):
        r = self.base.copy()
        for f, q, g in bands:
            if g != 0:
                r += peak_db(f, q, g, self.phi_r)
        return float(np.sqrt(np.mean(r * r)))

    def boost(self, bands):
        s = np.zeros_like(self.phi_l)
        for f, q, g in bands:
            if g != 0:
                s += peak_db(f, q, g, self.phi_l)
        return s

    def allowed(self, bands):
        return np.max(self.boost(bands)) <= self.max_boost + 1e-6 and all(g <= 0 or q <= self.boost_q + 1e-9 for f, q, g in bands)

    def continuous(self, starts):
        flo, fhi = FREQ_MIN * 2 ** (self.fi_lo / 30.0), FREQ_MIN * 2 ** (self.fi_hi / 30.0)
        bounds = [(math.log2(flo), math.log2(fhi)), (math.log(0.4), math.log(128.0)), (-12.0, self.max_boost)] * self.n
        obj = lambda x: float(np.mean((self.base + sum(peak_db(f, q, g, self.phi_r) for f, q, g in self.unpack(x))) ** 2))
        lim = {"type": "ineq", "fun": lambda x: self.max_boost - self.boost(self.unpack(x))}
        # A boost no narrower than the boost Q: max(g, 0) * max(ln Q - ln Qb, 0) <= 0.
        narrow = {"type": "ineq", "fun": lambda x: np.array([-max(g, 0.0) * max(lq - math.log(self.boost_q), 0.0)
                                                           for _, lq, g in np.asarray(x).reshape(-1, 3)])}
        best = None
        for x0 in starts:
            x0 = np.clip(np.asarray(x0, dtype=float), [b[0] for b in bounds], [b[1] for b in bounds])
            res = minimize(obj, x0, method="SLSQP", bounds=bounds, constraints=[lim, narrow],
                           options={"maxiter": 500, "ftol": 1e-12})
            bands = self.unpack(res.x)
            if self.allowed(bands) and (best is None or self.rms(bands) < self.rms(best)):
                best = bands
        return best

    def refine(self, grid):
        """Grid search from `grid` (list of (fi, qi, steps)): single steps while one helps."""
        def bands_of(g):
            return [(1000.0 * 2 ** ((fi - 170) / 30.0), float(QTAB[qi]), (st - 120) / 10.0) for fi, qi, st in g]
        def ok(g):
            return all(self.fi_lo <= fi <= self.fi_hi for fi, _, _ in g) and self.allowed(bands_of(g))
        g = [list(b) for b in grid]
        # Gains lowered until the boost limit and the boost Q hold.
        for _ in range(2000):
            if ok(g):
                break
            worst = int(np.argmax(self.boost(bands_of(g))))
            top = max(range(len(g)), key=lambda k: peak_db(*bands_of([g[k]])[0], self.phi_l[worst:worst + 1])[0] if g[k][2] != 120 else -1e9)
            g[top][2] -= 1
        best = self.rms(bands_of(g))
        improved = True
        while improved:
            improved = False
            for k in range(len(g)):
                for dim, step in ((0, 1), (0, -1), (1, 1), (1, -1), (2, 1), (2, -1)):
                    t = [b[:] for b in g]
                    t[k][dim] += step
                    if not (0 <= t[k][1] < len(QTAB) and 0 <= t[k][2] <= 120 + round(self.max_boost * 10)):
                        continue
                    if not ok(t):
                        continue
                    v = self.rms(bands_of(t))
                    if v < best - 1e-12:
                        best, g, improved = v, t, True
        for b in g:  # bands under 0.5 dB
            if abs(b[2] - 120) < 5:
                b[2] = 120
        while not ok(g):
            worst = int(np.argmax(self.boost(bands_of(g))))
            top = max(range(len(g)), key=lambda k: peak_db(*bands_of([g[k]])[0], self.phi_l[worst:worst + 1])[0] if g[k][2] != 120 else -1e9)
            g[top][2] -= 1
        return bands_of(g)


def to_grid(bands, max_boost, p):
    out = []
    for f, q, g in bands:
        fi = int(np.clip(round(30 * math.log2(f / 1000.0) + 170), p.fi_lo, p.fi_hi))
        qi = int(np.argmin(np.abs(np.log(QTAB / q))))
        st = int(np.clip(round(g * 10), -120, round(max_boost * 10))) + 120
        out.append((fi, qi, st))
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
    a = ap.parse_args()
    files = a.files or sorted(os.path.join(ROOT, "tests", "measure", "data", f)
                              for f in os.listdir(os.path.join(ROOT, "tests", "measure", "data")) if f.endswith(".txt"))
    print(f"{'measurement':28} {'range Hz':>13} {'before':>6} {'ours':>6} {'contin.':>7} {'refined':>7} {'ours-ref':>8} "
          f"{'mean EQ':>7} {'max bst':>7} {'cli s':>5}")
    worst = -1e9
    for path in files:
        freq, db = read_measurement(path)
        doc, fitted, elapsed = ours(a.cli, path, a.bands, a.max_boost)
        if doc["smoothing"] != "none":
            print(f"{os.path.basename(path)}: merida-cli smoothed it ({doc['smoothing']}); not reproduced here, skipped")
            continue
        lo, hi = doc["range_hz"]
        p = Problem(freq, db, lo, hi, doc["ignored_dips_hz"], a.bands, a.max_boost, doc["max_boost_q"])
        mine = p.rms(fitted)
        starts = [np.ravel([[math.log2(f), math.log(q), g] for f, q, g in fitted]), greedy_start(p), spread_start(p, 1.0),
                  spread_start(p, 3.0)]
        cont = p.continuous(starts)
        refined = p.refine(to_grid(cont, a.max_boost, p))
        rc, rr = p.rms(cont), p.rms(refined)
        worst = max(worst, mine - rr)
        print(f"{os.path.basename(path)[:28]:28} {lo:6.0f}-{hi:<6.0f} {p.rms([]):6.3f} {mine:6.3f} {rc:7.3f} {rr:7.3f} "
              f"{mine - rr:+8.3f} {doc['mean_eq_db']:+7.2f} {doc['highest_boost_db']:+7.2f} {elapsed:5.2f}")
        if abs(mine - doc["rms_after_db"]) > 0.002:
            print(f"  note: merida-cli reported {doc['rms_after_db']} dB, recomputed here {mine:.3f} dB")
    print(f"largest lead of the refined continuous result over ours: {worst:+.3f} dB")
    return 0


if __name__ == "__main__":
    sys.exit(main())

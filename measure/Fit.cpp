#include "measure/Fit.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <optional>
#include <unordered_map>

#include "curves/Biquad.h"
#include "curves/FastMath.h"
#include "curves/Grid.h"
#include "curves/Tables.h"
#include "model/Scales.h"

namespace merida::measure {
namespace {

constexpr int kPeak = 0;
constexpr int kLowShelf = 1;
constexpr int kHighShelf = 2;
constexpr int kShelfMaxQ = 35;  // shelves take Q up to 3.0
constexpr int kMinGainSteps = 0;  // -12 dB

// Gauss-Jordan elimination with partial pivoting of the augmented system A (n rows, n + 1
// columns), in place: unknown j is then A[j][n] / A[j][j]. False when a pivot falls below
// `tiny` (the system is singular for the caller's purpose).
bool EliminateInPlace(std::vector<std::vector<double>>& A, std::size_t n, double tiny) {
    for (std::size_t c = 0; c < n; ++c) {
        std::size_t piv = c;
        for (std::size_t q = c + 1; q < n; ++q)
            if (std::fabs(A[q][c]) > std::fabs(A[piv][c])) piv = q;
        std::swap(A[c], A[piv]);
        if (std::fabs(A[c][c]) < tiny) return false;
        for (std::size_t q = 0; q < n; ++q) {
            if (q == c) continue;
            const double f = A[q][c] / A[c][c];
            if (f == 0.0) continue;
            for (std::size_t k = c; k <= n; ++k) A[q][k] -= f * A[c][k];
        }
    }
    return true;
}

// The points a fit works on: the RMS points of the range first, then the points where
// only the boost limit is checked (every band centre of the unit's grid, and 1/48 octave
// over the audio band outside the range).
struct Points {
    std::vector<double> hz;
    std::vector<double> phi;  // sin^2(pi f / fs)
    std::size_t rms = 0;
};

// `counted`: per 1/48-octave point of the range, whether it counts in the deviation (the
// others, in narrow dips, join the points where only the boost limit is checked).
Points MakePoints(double lo, double hi, const std::vector<bool>& counted) {
    Points p;
    const auto range = LogPoints(lo, hi, kRmsPointsPerOctave);
    for (std::size_t i = 0; i < range.size(); ++i)
        if (i >= counted.size() || counted[i]) p.hz.push_back(range[i]);
    p.rms = p.hz.size();
    for (std::size_t i = 0; i < range.size() && i < counted.size(); ++i)
        if (!counted[i]) p.hz.push_back(range[i]);
    for (int i = kMinFreqIndex; i <= kMaxFreqIndex; ++i) {
        const double f = FreqIndexToHz(i);
        if (f < lo || f > hi) p.hz.push_back(f);
    }
    for (const double f : LogPoints(FreqIndexToHz(kMinFreqIndex), FreqIndexToHz(kMaxFreqIndex), kRmsPointsPerOctave))
        if (f < lo || f > hi) p.hz.push_back(f);
    // The centres inside the range: a narrow boost between two RMS points still counts.
    for (int i = kMinFreqIndex; i <= kMaxFreqIndex; ++i) {
        const double f = FreqIndexToHz(i);
        if (f >= lo && f <= hi) p.hz.push_back(f);
    }
    p.phi.resize(p.hz.size());
    for (std::size_t i = 0; i < p.hz.size(); ++i) {
        const double s = std::sin(std::numbers::pi * p.hz[i] / curves::kSampleRate);
        p.phi[i] = s * s;
    }
    return p;
}

struct Poly {
    double n0, n1, n2, d0, d1, d2;
};

// |B|^2 and |A|^2 of a biquad as quadratics in phi = sin^2(w/2).
std::optional<Poly> PolyOf(const curves::FilterParams& p) {
    const auto c = curves::DesignBiquad(p);
    if (!c || c->IsIdentity()) return std::nullopt;
    const double s = c->b0 + c->b1 + c->b2;
    const double a = 1.0 + c->a1 + c->a2;
    return Poly{s * s, -4.0 * (c->b0 * c->b1 + 4.0 * c->b0 * c->b2 + c->b1 * c->b2), 16.0 * c->b0 * c->b2,
                a * a, -4.0 * (c->a1 + 4.0 * c->a2 + c->a1 * c->a2), 16.0 * c->a2};
}

std::optional<Poly> BandPoly(const PeqBand& b) {
    if (b.gain == kEqGainZero && (b.type == kPeak || b.type == kLowShelf || b.type == kHighShelf)) return std::nullopt;
    const curves::FilterParams p{curves::PeqCode(b.type), FreqIndexToHz(b.frequency), GainStepsToDb(b.gain),
                                 QIndexToQ(b.q)};
    const auto c = curves::DesignBiquad(p);
    if (!c || c->IsIdentity()) return std::nullopt;
    const double s = c->b0 + c->b1 + c->b2;
    const double a = 1.0 + c->a1 + c->a2;
    return Poly{s * s, -4.0 * (c->b0 * c->b1 + 4.0 * c->b0 * c->b2 + c->b1 * c->b2), 16.0 * c->b0 * c->b2,
                a * a, -4.0 * (c->a1 + 4.0 * c->a2 + c->a1 * c->a2), 16.0 * c->a2};
}

using curves::FastLn;  // vectorises; the chart's curves use the same (error below 1e-9 dB)

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && defined(__linux__)
__attribute__((target_clones("arch=x86-64-v3", "default")))
#endif
void Respond(const Poly& q, const double* __restrict phi, std::size_t from, std::size_t to, double* __restrict out) {
    constexpr double kDbPerNeper = 10.0 / std::numbers::ln10;
    for (std::size_t i = from; i < to; ++i) {
        const double x = phi[i];
        const double num = q.n0 + x * (q.n1 + x * q.n2);
        const double den = q.d0 + x * (q.d1 + x * q.d2);
        out[i] = kDbPerNeper * FastLn(num / den);
    }
}

double FixedAt(std::span<const double> fixed, double hz) {
    if (fixed.size() != static_cast<std::size_t>(curves::kGridSize)) return 0.0;
    const double pos = std::clamp(curves::GridPosition(hz), 0.0, static_cast<double>(curves::kGridSize - 1));
    const auto i = static_cast<std::size_t>(pos);
    if (i + 1 >= fixed.size()) return fixed.back();
    const double t = pos - static_cast<double>(i);
    return fixed[i] + t * (fixed[i + 1] - fixed[i]);
}

// The mean square: the deviation has no free offset (the level is kept).
double MeanSquare(const double* v, std::size_t n) {
    double s2 = 0.0;
    for (std::size_t i = 0; i < n; ++i) s2 += v[i] * v[i];
    return s2 / static_cast<double>(n);
}

class Fitter {
public:
    // Centres from fiLo to fiHi (the range); a boosting peak no narrower than maxBoostQ.
    Fitter(const Points& pts, std::vector<double> base, const FitOptions& o, int fiLo, int fiHi)
        : p_(pts), base_(std::move(base)), n_(0), rms_(pts.rms), all_(pts.hz.size()),
          maxBoost_(o.maxBoostDb), maxSteps_(kEqGainZero + static_cast<int>(std::lround(o.maxBoostDb * 10.0))),
          shelves_(o.shelves), fiLo_(fiLo), fiHi_(fiHi),
          // A millibel under the limit at the points: between them a sum of bands can rise
          // a little higher than at either.
          limit_(o.maxBoostDb > 0.01 ? o.maxBoostDb - 0.001 : o.maxBoostDb + 1e-9) {
        maxBoostQi_ = 0;
        for (int qi = 0; qi <= kMaxQIndex; ++qi)
            if (QIndexToQ(qi) <= o.maxBoostQ + 1e-9) maxBoostQi_ = qi;
        sum_.assign(all_, 0.0);
        others_.assign(all_, 0.0);
        r_.assign(rms_, 0.0);
        buf_.assign(all_, 0.0);
        trial_.assign(rms_, 0.0);
        for (int fi = kMinFreqIndex; fi <= kMaxFreqIndex; ++fi) {
            const double f = FreqIndexToHz(fi);
            std::size_t at = 0;
            for (std::size_t i = rms_; i < all_; ++i)
                if (p_.hz[i] == f) at = i;
            centre_.push_back(at);
        }
        // The peaks a new band is chosen from: every 1/10 octave over the range, every eighth
        // Q, as shapes per dB (taken at +3 dB) on the RMS points.
        for (int fi = fiLo_; fi <= fiHi_; fi += 3)
            for (int qi = 0; qi <= kMaxQIndex; qi += 8)
                scan_.push_back(PeqBand{kEqGainZero + 30, static_cast<std::uint16_t>(fi), static_cast<std::uint8_t>(qi), kPeak});
        scanResp_.resize(scan_.size() * rms_);
        for (std::size_t e = 0; e < scan_.size(); ++e) {
            double* u = scanResp_.data() + e * rms_;
            Respond(*BandPoly(scan_[e]), p_.phi.data(), 0, rms_, u);
            double suu = 0.0;
            for (std::size_t i = 0; i < rms_; ++i) {
                u[i] /= 3.0;
                suu += u[i] * u[i];
            }
            scanVar_.push_back(std::max(1e-18, suu / static_cast<double>(rms_)));
        }
    }

    // The best set for 1, 2, ... n bands. Each band count takes the best of several starts,
    // each searched on the grid (the first on a tie):
    //  - the best set of one band fewer with a flat band added, as it is: so a band more is
    //    never worse;
    //  - the same with that band placed where the deviation is worst, then searched;
    //  - seeds[k - 1] when given (the same count fitted under tighter limits), as it is and
    //    searched: so looser limits are never worse;
    //  - from three bands on, relaxed starts: peaks with free frequency, Q and gain moved by
    //    Levenberg-Marquardt from bands spread over the range at 0 dB (two spreads) and
    //    from the best start so far, then put on the grid. These find the solutions made of
    //    many broad bands that a start drawn to the deepest deviation misses; the grid
    //    search after them recovers what the rounding lost.
    std::vector<std::vector<PeqBand>> Run(std::size_t n, const std::vector<std::vector<PeqBand>>& seeds) {
        struct State {
            std::vector<PeqBand> bands;
            double obj;
        };
        std::vector<std::vector<PeqBand>> out;
        std::vector<PeqBand> prev;
        for (std::size_t count = 1; count <= n; ++count) {
            Grow(count);
            std::optional<State> best;
            const auto keep = [&] {
                Finish();
                const double obj = Objective();
                if (!best || obj < best->obj) best = State{bands_, obj};
            };
            const auto load = [&](const std::vector<PeqBand>& bands) {
                for (std::size_t k = 0; k < n_; ++k) Set(k, k < bands.size() ? bands[k] : Flat());
            };
            load(prev);
            keep();
            Place(n_ - 1);
            Polish(n_ - 1);
            Refine();
            keep();
            if (count <= seeds.size() && seeds[count - 1].size() == count) {
                load(seeds[count - 1]);
                keep();
                Refine();
                keep();
            }
            if (count >= 3) {
                const int lo = fiLo_, hi = fiHi_;
                std::vector<PeqBand> spread(n_);
                for (std::size_t k = 0; k < n_; ++k) {
                    const double t = (static_cast<double>(k) + 0.5) / static_cast<double>(n_);
                    spread[k] = PeqBand{kEqGainZero, static_cast<std::uint16_t>(std::clamp(lo + static_cast<int>(std::lround(t * (hi - lo))), fiLo_, fiHi_)),
                                        static_cast<std::uint8_t>(QToQIndex(1.0)), kPeak};
                }
                // And the same spread a little inside the range, with Q 3.
                std::vector<PeqBand> inner(n_);
                const double a = std::log2(FreqIndexToHz(lo) * 1.5), z = std::log2(FreqIndexToHz(hi) / 1.5);
                for (std::size_t k = 0; k < n_; ++k) {
                    const double t = static_cast<double>(k) / static_cast<double>(n_ - 1);
                    inner[k] = PeqBand{kEqGainZero, static_cast<std::uint16_t>(std::clamp(HzToFreqIndex(std::exp2(a + t * (z - a))), fiLo_, fiHi_)),
                                       static_cast<std::uint8_t>(QToQIndex(3.0)), kPeak};
                }
                for (const auto& from : {spread, inner, best->bands}) {
                    if (Relax(from)) {
                        Refine();
                        keep();
                    }
                }
            }
            out.push_back(best->bands);
            prev = best->bands;
        }
        return out;
    }

    // Levenberg-Marquardt over (octaves, ln Q, dB) of every band from `from` (peaks only; a
    // set with shelves is left alone), then the nearest grid values, gains lowered in 0.1 dB
    // steps until the boost limit holds. False when nothing usable came out.
    bool Relax(const std::vector<PeqBand>& from) {
        for (const auto& b : from)
            if (b.type != kPeak) return false;
        constexpr double kPenalty = 10.0;
        const std::size_t nv = 3 * n_;
        std::vector<double> x(nv);
        for (std::size_t k = 0; k < n_; ++k) {
            x[3 * k] = std::log2(FreqIndexToHz(from[k].frequency));
            x[3 * k + 1] = std::log(QIndexToQ(from[k].q));
            x[3 * k + 2] = GainStepsToDb(from[k].gain);
        }
        const double loX[3] = {std::log2(FreqIndexToHz(fiLo_)), std::log(kMinQ), GainStepsToDb(kMinGainSteps)};
        const double hiX[3] = {std::log2(FreqIndexToHz(fiHi_)), std::log(kMaxQ), maxBoost_};
        const std::size_t rows = rms_ + all_;
        std::vector<std::vector<double>> resp(n_, std::vector<double>(all_));
        const auto bandResp = [&](const double* v, double* out) {
            const curves::FilterParams fp{curves::FilterCode::Peak, std::exp2(v[0]), v[2], std::exp(v[1])};
            if (const auto q = PolyOf(fp)) Respond(*q, p_.phi.data(), 0, all_, out);
            else std::fill(out, out + all_, 0.0);
        };
        std::vector<double> total(all_);
        const auto residual = [&](std::vector<double>& out) {
            std::fill(total.begin(), total.end(), 0.0);
            for (std::size_t k = 0; k < n_; ++k)
                for (std::size_t i = 0; i < all_; ++i) total[i] += resp[k][i];
            out.resize(rows);
            for (std::size_t i = 0; i < rms_; ++i) out[i] = base_[i] + total[i];
            for (std::size_t i = 0; i < all_; ++i) out[rms_ + i] = kPenalty * std::max(0.0, total[i] - maxBoost_);
            double f = 0.0;
            for (const double v : out) f += v * v;
            return f;
        };
        for (std::size_t k = 0; k < n_; ++k) bandResp(&x[3 * k], resp[k].data());
        std::vector<double> r, plus(all_), minus(all_);
        double f = residual(r);
        double mu = 1e-3;
        std::vector<std::vector<double>> J(nv, std::vector<double>(rows));
        for (int iter = 0; iter < 100 && mu < 1e8; ++iter) {
            // Derivatives of each band's response; the penalty rows
            // count where the limit is broken now.
            std::vector<std::size_t> over;
            for (std::size_t i = 0; i < all_; ++i)
                if (total[i] > maxBoost_) over.push_back(i);
            const std::size_t used = rms_ + over.size();
            for (std::size_t j = 0; j < nv; ++j) {
                const std::size_t k = j / 3;
                const double h = 1e-4;
                double v[3] = {x[3 * k], x[3 * k + 1], x[3 * k + 2]};
                v[j % 3] += h;
                bandResp(v, plus.data());
                v[j % 3] -= 2 * h;
                bandResp(v, minus.data());
                auto& col = J[j];
                for (std::size_t i = 0; i < rms_; ++i) col[i] = (plus[i] - minus[i]) / (2 * h);
                for (std::size_t o = 0; o < over.size(); ++o)
                    col[rms_ + o] = kPenalty * (plus[over[o]] - minus[over[o]]) / (2 * h);
            }
            std::vector<double> rr(used);
            std::copy(r.begin(), r.begin() + static_cast<std::ptrdiff_t>(rms_), rr.begin());
            for (std::size_t o = 0; o < over.size(); ++o) rr[rms_ + o] = r[rms_ + over[o]];
            std::vector<std::vector<double>> JtJ(nv, std::vector<double>(nv));
            std::vector<double> g(nv, 0.0);
            for (std::size_t a = 0; a < nv; ++a) {
                for (std::size_t b = a; b < nv; ++b) {
                    double sab = 0.0;
                    for (std::size_t i = 0; i < used; ++i) sab += J[a][i] * J[b][i];
                    JtJ[a][b] = JtJ[b][a] = sab;
                }
                for (std::size_t i = 0; i < used; ++i) g[a] += J[a][i] * rr[i];
            }
            bool accepted = false;
            while (!accepted && mu < 1e8) {
                std::vector<std::vector<double>> A(nv, std::vector<double>(nv + 1));
                // Variables held at a bound that the gradient pushes against stay there.
                std::vector<bool> held(nv);
                for (std::size_t j = 0; j < nv; ++j)
                    held[j] = (x[j] <= loX[j % 3] && g[j] > 0.0) || (x[j] >= hiX[j % 3] && g[j] < 0.0);
                for (std::size_t a = 0; a < nv; ++a) {
                    for (std::size_t b = 0; b < nv; ++b) A[a][b] = held[a] || held[b] ? (a == b ? 1.0 : 0.0) : JtJ[a][b];
                    if (!held[a]) A[a][a] += mu * (JtJ[a][a] + 1e-9);
                    A[a][nv] = held[a] ? 0.0 : -g[a];
                }
                if (!EliminateInPlace(A, nv, 1e-300)) {
                    mu *= 4.0;
                    continue;
                }
                std::vector<double> xn(nv);
                for (std::size_t j = 0; j < nv; ++j)
                    xn[j] = std::clamp(x[j] + A[j][nv] / A[j][j], loX[j % 3], hiX[j % 3]);
                const auto oldResp = resp;
                for (std::size_t k = 0; k < n_; ++k) bandResp(&xn[3 * k], resp[k].data());
                std::vector<double> rn;
                const double fn = residual(rn);
                if (fn < f) {
                    const bool done = f - fn < 1e-6 * f;
                    x = xn;
                    f = fn;
                    r = rn;
                    mu = std::max(mu / 3.0, 1e-9);
                    accepted = true;
                    if (done) mu = 1e9;
                } else {
                    resp = oldResp;
                    mu *= 4.0;
                }
            }
        }
        // To the grid.
        for (std::size_t k = 0; k < n_; ++k) {
            const int fi = std::clamp(static_cast<int>(std::lround(30.0 * (x[3 * k] - std::log2(1000.0)))) + kFreqIndex1kHz,
                                      fiLo_, fiHi_);
            int qi = 0;
            for (int i = 1; i <= kMaxQIndex; ++i)
                if (std::fabs(std::log(QIndexToQ(i)) - x[3 * k + 1]) < std::fabs(std::log(QIndexToQ(qi)) - x[3 * k + 1])) qi = i;
            const int gs = std::clamp(kEqGainZero + static_cast<int>(std::lround(x[3 * k + 2] * 10.0)), kMinGainSteps, maxSteps_);
            if (gs > kEqGainZero) qi = std::min(qi, maxBoostQi_);
            Set(k, PeqBand{static_cast<std::uint16_t>(gs), static_cast<std::uint16_t>(fi), static_cast<std::uint8_t>(qi), kPeak});
        }
        for (int guard = 0; guard < 2000; ++guard) {
            const auto worst = std::max_element(sum_.begin(), sum_.end());
            if (*worst <= limit_) return true;
            // Lower the band that boosts most where the limit is broken.
            const auto at = static_cast<std::size_t>(worst - sum_.begin());
            std::size_t top = 0;
            for (std::size_t k = 1; k < n_; ++k)
                if (cur_[k][at] > cur_[top][at]) top = k;
            PeqBand b = bands_[top];
            if (b.gain <= kMinGainSteps) return false;
            --b.gain;
            Set(top, b);
        }
        return false;
    }

    void Refine() {
        LocalSearch();
        Settle();
    }

    double Objective() {
        for (std::size_t i = 0; i < rms_; ++i) trial_[i] = base_[i] + sum_[i];
        return MeanSquare(trial_.data(), rms_);
    }

private:
    static PeqBand Flat() { return PeqBand{kEqGainZero, kFreqIndex1kHz, kDefaultQIndex, kPeak}; }

    // Room for `count` bands: the ones there stay, new ones are flat.
    void Grow(std::size_t count) {
        while (n_ > count) {
            Set(n_ - 1, Flat());
            bands_.pop_back();
            cur_.pop_back();
            --n_;
        }
        while (n_ < count) {
            bands_.push_back(Flat());
            cur_.emplace_back(all_, 0.0);
            ++n_;
        }
    }

    // The highest gain step band b may have: a peak narrower than a boost may be only cuts.
    int TopSteps(const PeqBand& b) const {
        return b.type == kPeak && b.q > maxBoostQi_ ? kEqGainZero : maxSteps_;
    }

    // Bands under 0.5 dB to 0 dB; a boost lowered where that breaks the boost limit (a
    // small cut gone).
    void Finish() {
        constexpr int kSmallSteps = static_cast<int>(kSmallestBandDb * 10.0 + 0.5);
        for (int round = 0; round < 4; ++round) {
            bool changed = false;
            for (std::size_t k = 0; k < n_; ++k) {
                const int g = bands_[k].gain;
                if (g != kEqGainZero && std::abs(g - kEqGainZero) < kSmallSteps) {
                    PeqBand b = bands_[k];
                    b.gain = kEqGainZero;
                    Set(k, b);
                    changed = true;
                }
            }
            for (int guard = 0; guard < 2000; ++guard) {
                const auto worst = std::max_element(sum_.begin(), sum_.end());
                if (*worst <= limit_) break;
                const auto at = static_cast<std::size_t>(worst - sum_.begin());
                std::size_t top = 0;
                for (std::size_t k = 1; k < n_; ++k)
                    if (cur_[k][at] > cur_[top][at]) top = k;
                PeqBand b = bands_[top];
                if (b.gain <= kEqGainZero) break;
                --b.gain;
                Set(top, b);
                changed = true;
            }
            if (!changed) break;
        }
    }

    struct Trial {
        PeqBand band;
        double obj = 0.0;
        bool feasible = false;
    };

    std::vector<int> TypesFor(std::size_t k) const {
        if (!shelves_) return {kPeak};
        if (n_ == 1) return {kPeak, kLowShelf, kHighShelf};
        if (k == 0) return {kPeak, kLowShelf};
        if (k == n_ - 1) return {kPeak, kHighShelf};
        return {kPeak};
    }

    void Set(std::size_t k, const PeqBand& b) {
        auto& c = cur_[k];
        for (std::size_t i = 0; i < all_; ++i) sum_[i] -= c[i];
        if (const auto q = BandPoly(b)) Respond(*q, p_.phi.data(), 0, all_, c.data());
        else std::fill(c.begin(), c.end(), 0.0);
        for (std::size_t i = 0; i < all_; ++i) sum_[i] += c[i];
        bands_[k] = b;
    }

    // The response of everything but band k, and the RMS residual without it.
    void Visit(std::size_t k) {
        const auto& c = cur_[k];
        for (std::size_t i = 0; i < all_; ++i) others_[i] = sum_[i] - c[i];
        for (std::size_t i = 0; i < rms_; ++i) r_[i] = base_[i] + others_[i];
        rVar_ = MeanSquare(r_.data(), rms_);
        othersMax_ = *std::max_element(others_.begin(), others_.end());
    }

    // A band's response on the RMS points, kept: the local search tries the same
    // neighbours of a band again and again while only the others change. Null for a flat
    // band. Valid until the next call.
    const double* RmsResponse(const PeqBand& b) {
        const std::uint32_t key = (std::uint32_t{b.type} << 26) | (std::uint32_t{b.frequency} << 16) |
                                  (std::uint32_t{b.q} << 8) | std::uint32_t{static_cast<std::uint8_t>(b.gain)};
        if (const auto it = cache_.find(key); it != cache_.end()) return it->second.empty() ? nullptr : it->second.data();
        if (cache_.size() >= kCacheEntries) cache_.clear();
        auto& v = cache_[key];
        if (const auto q = BandPoly(b)) {
            v.resize(rms_);
            Respond(*q, p_.phi.data(), 0, rms_, v.data());
            return v.data();
        }
        return nullptr;
    }

    // Objective of band b on top of the visited residual.
    double ObjectiveWith(const PeqBand& b) {
        const double* resp = RmsResponse(b);
        if (resp == nullptr) return rVar_;
        for (std::size_t i = 0; i < rms_; ++i) trial_[i] = r_[i] + resp[i];
        return MeanSquare(trial_.data(), rms_);
    }

    bool Feasible(const PeqBand& b) {
        const double limit = limit_;
        // A cutting peak lowers the sum everywhere (a shelf with a high Q overshoots).
        if (b.gain <= kEqGainZero && b.type == kPeak && othersMax_ <= limit) return true;
        const auto q = BandPoly(b);
        if (!q) {
            for (std::size_t i = 0; i < all_; ++i)
                if (others_[i] > limit) return false;
            return true;
        }
        Respond(*q, p_.phi.data(), 0, all_, buf_.data());
        for (std::size_t i = 0; i < all_; ++i)
            if (others_[i] + buf_[i] > limit) return false;
        return true;
    }

    // The best gain step for a band's type, frequency and Q against the visited residual.
    Trial BestGain(PeqBand b, double startDb, double cutoff = std::numeric_limits<double>::infinity()) {
        // Linearise the response in the gain around a guess, solve for the gain, once more
        // around that, then step by 0.1 dB while it improves. A trial whose linear
        // prediction is clearly worse than `cutoff` stops after the first solve.
        double predicted = 0.0;
        const int top = TopSteps(b);
        const auto solve = [&](double g0) -> double {
            // A shape is taken at a gain it may have (a narrow peak only cuts).
            if (top <= kEqGainZero && g0 > 0.0) g0 = -g0;
            b.gain = static_cast<std::uint16_t>(std::clamp(kEqGainZero + static_cast<int>(std::lround(g0 * 10.0)), kMinGainSteps,
                                                           std::max(top, kEqGainZero - 1)));
            const double g = GainStepsToDb(b.gain);
            const double* resp = RmsResponse(b);
            if (resp == nullptr || g == 0.0) return 0.0;
            double suu = 0.0, sur = 0.0;
            for (std::size_t i = 0; i < rms_; ++i) {
                const double u = resp[i] / g;
                suu += u * u;
                sur += u * r_[i];
            }
            const auto n = static_cast<double>(rms_);
            const double var = suu / n;
            if (var <= 1e-18) return 0.0;
            const double cov = sur / n;
            const double gOpt = std::clamp(-cov / var, GainStepsToDb(kMinGainSteps), GainStepsToDb(top));
            predicted = rVar_ + 2.0 * gOpt * cov + gOpt * gOpt * var;
            return gOpt;
        };
        double g = solve(std::fabs(startDb) >= 1.0 ? startDb : 3.0);
        if (predicted > cutoff * 1.05 + 1e-6) return {b, predicted, false};
        g = solve(std::fabs(g) >= 0.1 ? g : 0.1);
        const auto toSteps = [&](double db) {
            return std::clamp(kEqGainZero + static_cast<int>(std::lround(db * 10.0)), kMinGainSteps, top);
        };
        int s = toSteps(g);
        const auto at = [&](int steps) {
            b.gain = static_cast<std::uint16_t>(steps);
            return ObjectiveWith(b);
        };
        double best = at(s);
        for (const int dir : {1, -1}) {
            bool moved = false;
            while (s + dir >= kMinGainSteps && s + dir <= top) {
                const double v = at(s + dir);
                if (v >= best) break;
                best = v;
                s += dir;
                moved = true;
            }
            if (moved) break;
        }
        b.gain = static_cast<std::uint16_t>(s);
        if (!Feasible(b)) {
            // The limit grows with the gain: the highest feasible step below s.
            int lo = kMinGainSteps;
            b.gain = static_cast<std::uint16_t>(lo);
            if (!Feasible(b)) return {b, 0.0, false};
            int hi = s;
            while (hi - lo > 1) {
                const int mid = (lo + hi) / 2;
                b.gain = static_cast<std::uint16_t>(mid);
                (Feasible(b) ? lo : hi) = mid;
            }
            s = lo;
            best = at(s);
        }
        b.gain = static_cast<std::uint16_t>(s);
        return {b, best, true};
    }

    // Band k anew at the largest deviation of the rest: the best Q and gain there.
    void Place(std::size_t k) {
        Visit(k);
        // Every scanned peak's predicted gain and deviation against the rest (one dot
        // product each), then the few best tried for real.
        constexpr std::size_t kTried = 6;
        std::array<std::pair<double, std::size_t>, kTried> top;
        top.fill({std::numeric_limits<double>::infinity(), 0});
        const auto n = static_cast<double>(rms_);
        double sr = 0.0;
        for (std::size_t i = 0; i < rms_; ++i) sr += r_[i];
        const double gMin = GainStepsToDb(kMinGainSteps), gMax = GainStepsToDb(maxSteps_);
        for (std::size_t e = 0; e < scan_.size(); ++e) {
            const double* u = scanResp_.data() + e * rms_;
            double sur = 0.0;
            for (std::size_t i = 0; i < rms_; ++i) sur += u[i] * r_[i];
            const double cov = sur / n;
            // A peak boosts most at its centre: no more than the limit leaves there, and
            // none when it is narrower than a boost may be.
            const double room = scan_[e].q > maxBoostQi_ ? 0.0 : std::max(0.0, maxBoost_ - others_[centre_[scan_[e].frequency]]);
            const double g = std::clamp(-cov / scanVar_[e], gMin, std::min(gMax, room));
            const double predicted = rVar_ + 2.0 * g * cov + g * g * scanVar_[e];
            if (predicted < top.back().first) {
                top.back() = {predicted, e};
                std::sort(top.begin(), top.end());
            }
        }
        Trial best{bands_[k], rVar_, true};
        best.band.gain = kEqGainZero;
        // And at the largest deviation (over a twelfth of an octave), every fourth Q.
        double mean = sr / n;
        std::size_t worst = 0;
        double worstDev = -1.0, worstSigned = 0.0;
        for (std::size_t i = 0; i < rms_; ++i) {
            const std::size_t a = i >= 2 ? i - 2 : 0, z = std::min(rms_ - 1, i + 2);
            double sum = 0.0;
            for (std::size_t j = a; j <= z; ++j) sum += r_[j];
            const double d = sum / static_cast<double>(z - a + 1) - mean;
            if (std::fabs(d) > worstDev) {
                worstDev = std::fabs(d);
                worstSigned = d;
                worst = i;
            }
        }
        const auto fi = static_cast<std::uint16_t>(std::clamp(HzToFreqIndex(p_.hz[worst]), fiLo_, fiHi_));
        for (int qi = 0; qi <= kMaxQIndex; qi += 4) {
            const Trial t = BestGain(PeqBand{kEqGainZero, fi, static_cast<std::uint8_t>(qi), kPeak}, -worstSigned, best.obj);
            if (t.feasible && t.obj < best.obj) best = t;
        }
        for (const auto& [predicted, e] : top) {
            if (!std::isfinite(predicted)) continue;
            const Trial t = BestGain(scan_[e], 3.0);
            if (t.feasible && t.obj < best.obj) best = t;
        }
        Set(k, best.band);
    }

    // Local search on band k alone: the moves below until none improves.
    bool Improve(std::size_t k) {
        static constexpr std::array<std::array<int, 2>, 28> kMoves{{
            {1, 0}, {-1, 0}, {2, 0}, {-2, 0}, {3, 0}, {-3, 0}, {5, 0}, {-5, 0}, {8, 0}, {-8, 0}, {13, 0}, {-13, 0},
            {0, 1}, {0, -1}, {0, 2}, {0, -2}, {0, 4}, {0, -4}, {0, 8}, {0, -8},
            {1, 1}, {1, -1}, {-1, 1}, {-1, -1}, {2, 2}, {2, -2}, {-2, 2}, {-2, -2},
        }};
        Visit(k);
        const PeqBand now = bands_[k];
        Trial best{now, ObjectiveWith(now), true};
        const double start = best.obj;
        const double nowDb = GainStepsToDb(now.gain);
        for (const int type : TypesFor(k)) {
            const int maxQ = type == kPeak ? kMaxQIndex : kShelfMaxQ;
            const auto tryAt = [&](int fi, int qi) {
                if (fi < fiLo_ || fi > fiHi_ || qi < 0 || qi > maxQ) return;
                const Trial t = BestGain(PeqBand{now.gain, static_cast<std::uint16_t>(fi), static_cast<std::uint8_t>(qi),
                                                 static_cast<std::uint8_t>(type)},
                                         nowDb, best.obj);
                if (t.feasible && t.obj < best.obj - 1e-12) best = t;
            };
            const int q0 = std::min<int>(now.q, maxQ);
            tryAt(now.frequency, q0);
            for (const auto& m : kMoves) tryAt(now.frequency + m[0], q0 + m[1]);
        }
        if (best.obj < start - 1e-12) {
            Set(k, best.band);
            return true;
        }
        return false;
    }

    // Local search, joint steps and joint gains until none of them improves.
    void Settle() {
        for (int round = 0; round < 20; ++round) {
            bool any = false;
            while (JointStep()) any = true;
            while (JointGains()) any = true;
            if (!any) break;
            LocalSearch();
        }
    }

    // One damped Gauss-Newton step of every band at once in grid units (frequency index, Q
    // index, gain step), the derivatives taken from the neighbouring grid values, the step
    // rounded to the grid; the first damping that gives a better, allowed set is kept.
    bool JointStep() {
        constexpr int kVars = 3;
        const std::size_t nv = n_ * kVars;
        const auto n = static_cast<double>(rms_);
        std::vector<double> r(rms_);
        for (std::size_t i = 0; i < rms_; ++i) r[i] = base_[i] + sum_[i];
        std::vector<std::vector<double>> J(nv, std::vector<double>(rms_, 0.0));
        for (std::size_t k = 0; k < n_; ++k) {
            const PeqBand b = bands_[k];
            const int maxQ = b.type == kPeak ? kMaxQIndex : kShelfMaxQ;
            for (int v = 0; v < kVars; ++v) {
                const int at = v == 0 ? b.frequency : v == 1 ? b.q : b.gain;
                const int lo = v == 0 ? fiLo_ : 0, hi = v == 0 ? fiHi_ : v == 1 ? maxQ : maxSteps_;
                const int a = std::max(lo, at - 1), z = std::min(hi, at + 1);
                if (a == z) continue;
                PeqBand pa = b, pz = b;
                if (v == 0) {
                    pa.frequency = static_cast<std::uint16_t>(a);
                    pz.frequency = static_cast<std::uint16_t>(z);
                } else if (v == 1) {
                    pa.q = static_cast<std::uint8_t>(a);
                    pz.q = static_cast<std::uint8_t>(z);
                } else {
                    pa.gain = static_cast<std::uint16_t>(a);
                    pz.gain = static_cast<std::uint16_t>(z);
                }
                auto& col = J[k * kVars + static_cast<std::size_t>(v)];
                if (const double* ra = RmsResponse(pa)) std::copy(ra, ra + rms_, col.begin());
                if (const double* rz = RmsResponse(pz)) {
                    for (std::size_t i = 0; i < rms_; ++i) col[i] = (rz[i] - col[i]) / (z - a);
                } else {
                    for (std::size_t i = 0; i < rms_; ++i) col[i] = -col[i] / (z - a);
                }
            }
        }
        std::vector<std::vector<double>> JtJ(nv, std::vector<double>(nv, 0.0));
        std::vector<double> Jtr(nv, 0.0);
        for (std::size_t a = 0; a < nv; ++a) {
            for (std::size_t b = a; b < nv; ++b) {
                double sab = 0.0;
                for (std::size_t i = 0; i < rms_; ++i) sab += J[a][i] * J[b][i];
                JtJ[a][b] = JtJ[b][a] = sab;
            }
            for (std::size_t i = 0; i < rms_; ++i) Jtr[a] += J[a][i] * r[i];
        }
        const double before = Objective();
        const auto savedBands = bands_;
        const auto savedCur = cur_;
        const auto savedSum = sum_;
        for (const double lambda : {1e-3, 1e-2, 1e-1, 1.0}) {
            std::vector<std::vector<double>> A(nv, std::vector<double>(nv + 1));
            for (std::size_t a = 0; a < nv; ++a) {
                for (std::size_t b = 0; b < nv; ++b) A[a][b] = JtJ[a][b];
                A[a][a] += lambda * JtJ[a][a] + 1e-9 * n;
                A[a][nv] = -Jtr[a];
            }
            if (!EliminateInPlace(A, nv, 1e-15)) continue;
            // Along the step: as solved, shorter, longer; each rounded to the grid.
            for (const double scale : {1.0, 0.5, 2.0, 4.0}) {
                bool changed = false;
                for (std::size_t k = 0; k < n_; ++k) {
                    PeqBand b = savedBands[k];
                    const int maxQ = b.type == kPeak ? kMaxQIndex : kShelfMaxQ;
                    const auto step = [&](std::size_t v) {
                        const double d = scale * A[k * kVars + v][nv] / A[k * kVars + v][k * kVars + v];
                        return static_cast<int>(std::lround(std::clamp(d, -30.0, 30.0)));
                    };
                    b.frequency = static_cast<std::uint16_t>(std::clamp(b.frequency + step(0), fiLo_, fiHi_));
                    b.q = static_cast<std::uint8_t>(std::clamp(b.q + step(1), 0, maxQ));
                    b.gain = static_cast<std::uint16_t>(std::clamp(b.gain + step(2), kMinGainSteps, maxSteps_));
                    b.gain = static_cast<std::uint16_t>(std::min<int>(b.gain, TopSteps(b)));
                    if (!(b == bands_[k])) Set(k, b);
                    changed = changed || !(b == savedBands[k]);
                }
                if (!changed) continue;
                bool feasible = true;
                for (std::size_t i = 0; i < all_ && feasible; ++i) feasible = sum_[i] <= limit_;
                if (feasible && Objective() < before - 1e-12) return true;
            }
            bands_ = savedBands;
            cur_ = savedCur;
            sum_ = savedSum;
        }
        return false;
    }

    // All gains at once: with every band's shape at its present gain held, the gains that
    // minimise the deviation solve a small linear system; kept when the bands, rounded to
    // 0.1 dB and within the limits, do better. Moves single-band steps cannot make when
    // overlapping bands have to change together.
    bool JointGains() {
        std::vector<std::size_t> active;
        for (std::size_t k = 0; k < n_; ++k)
            if (bands_[k].gain != kEqGainZero) active.push_back(k);
        const std::size_t m = active.size();
        if (m < 2) return false;
        const auto n = static_cast<double>(rms_);
        std::vector<std::vector<double>> u(m, std::vector<double>(rms_));
        std::vector<double> rest(rms_);
        for (std::size_t i = 0; i < rms_; ++i) rest[i] = base_[i] + sum_[i];
        for (std::size_t a = 0; a < m; ++a) {
            const double g = GainStepsToDb(bands_[active[a]].gain);
            const auto& c = cur_[active[a]];
            for (std::size_t i = 0; i < rms_; ++i) {
                rest[i] -= c[i];
                u[a][i] = c[i] / g;
            }
        }
        // Normal equations with a small ridge, by Gaussian elimination.
        std::vector<std::vector<double>> A(m, std::vector<double>(m + 1, 0.0));
        for (std::size_t a = 0; a < m; ++a) {
            for (std::size_t b = a; b < m; ++b) {
                double s = 0.0;
                for (std::size_t i = 0; i < rms_; ++i) s += u[a][i] * u[b][i];
                A[a][b] = A[b][a] = s;
            }
            A[a][a] += 1e-9 * n;
            double s = 0.0;
            for (std::size_t i = 0; i < rms_; ++i) s += u[a][i] * rest[i];
            A[a][m] = -s;
        }
        if (!EliminateInPlace(A, m, 1e-12)) return false;
        const auto savedBands = bands_;
        const auto savedCur = cur_;
        const auto savedSum = sum_;
        const double before = Objective();
        bool changed = false;
        for (std::size_t a = 0; a < m; ++a) {
            PeqBand b = bands_[active[a]];
            const double g = A[a][m] / A[a][a];
            b.gain = static_cast<std::uint16_t>(
                std::clamp(kEqGainZero + static_cast<int>(std::lround(g * 10.0)), kMinGainSteps, TopSteps(b)));
            if (b.gain != bands_[active[a]].gain) {
                Set(active[a], b);
                changed = true;
            }
        }
        bool feasible = true;
        for (std::size_t i = 0; i < all_ && feasible; ++i) feasible = sum_[i] <= limit_;
        if (changed && feasible && Objective() < before - 1e-12) return true;
        bands_ = savedBands;
        cur_ = savedCur;
        sum_ = savedSum;
        return false;
    }

    void Polish(std::size_t k) {
        for (int i = 0; i < 60 && Improve(k); ++i) {
        }
    }

    void LocalSearch() {
        for (int pass = 0; pass < 60; ++pass) {
            bool any = false;
            for (std::size_t k = 0; k < n_; ++k) any = Improve(k) || any;
            if (!any) break;
        }
    }

    const Points& p_;
    std::vector<double> base_;
    std::size_t n_, rms_, all_;
    double maxBoost_;
    int maxSteps_;
    bool shelves_;
    int fiLo_, fiHi_;
    double limit_;
    int maxBoostQi_ = kMaxQIndex;
    std::vector<PeqBand> bands_;
    std::vector<std::vector<double>> cur_;
    std::vector<double> sum_, others_, r_, buf_, trial_;
    double rVar_ = 0.0;
    double othersMax_ = 0.0;
    static constexpr std::size_t kCacheEntries = 6000;  // about 20 MB at 1/48 octave over 40 Hz - 16 kHz
    std::unordered_map<std::uint32_t, std::vector<double>> cache_;
    std::vector<PeqBand> scan_;
    std::vector<std::size_t> centre_;  // per frequency index: its point
    std::vector<double> scanResp_, scanVar_;
};

std::string Number1(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

std::optional<double> ParseNumber(std::string_view t) {
    double scale = 1.0;
    if (!t.empty() && (t.back() == 'k' || t.back() == 'K')) {
        scale = 1000.0;
        t.remove_suffix(1);
    }
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    double v = 0.0;
    const auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc() || ptr != t.data() + t.size() || !std::isfinite(v)) return std::nullopt;
    return v * scale;
}

// Per point, measurement + fixed - target - level: what the bands have to take away.
std::vector<double> BaseOnPoints(const Measurement& m, const Target& target, const Points& pts,
                                 std::span<const double> fixed, double level) {
    std::vector<double> base(pts.rms);
    for (std::size_t i = 0; i < pts.rms; ++i)
        base[i] = LevelAt(m, pts.hz[i]) + FixedAt(fixed, pts.hz[i]) - target.At(pts.hz[i]) - level;
    return base;
}

// The level the target is placed at: the mean over the points of what the channel gives
// before the fitted bands (the measurement and the part the fit leaves alone).
double MeanLevel(const Measurement& m, const Target& target, std::span<const double> fixed, std::span<const double> hz) {
    if (hz.empty()) return 0.0;
    double s = 0.0;
    for (const double f : hz) s += LevelAt(m, f) + FixedAt(fixed, f) - target.At(f);
    return s / static_cast<double>(hz.size());
}

double RmsWith(const std::vector<double>& base, const Points& pts, std::span<const PeqBand> bands) {
    std::vector<double> total = base;
    std::vector<double> r(pts.rms);
    for (const auto& b : bands) {
        if (const auto q = BandPoly(b)) {
            Respond(*q, pts.phi.data(), 0, pts.rms, r.data());
            for (std::size_t i = 0; i < pts.rms; ++i) total[i] += r[i];
        }
    }
    return std::sqrt(MeanSquare(total.data(), total.size()));
}

// The bands' summed response, each designed once.
class BandSum {
public:
    explicit BandSum(std::span<const PeqBand> bands) {
        for (const auto& b : bands)
            if (const auto q = BandPoly(b)) polys_.push_back(*q);
    }
    double At(double hz) const {
        const double s = std::sin(std::numbers::pi * hz / curves::kSampleRate);
        const double phi = s * s;
        double total = 0.0, out = 0.0;
        for (const auto& q : polys_) {
            Respond(q, &phi, 0, 1, &out);
            total += out;
        }
        return total;
    }

private:
    std::vector<Poly> polys_;
};

// Options one step tighter than `o` whose fit `o`'s starts from, or none. Above the
// defaults only: a looser boost limit in 3 dB steps down to the default, a looser boost Q
// from the default.
std::optional<FitOptions> Tighter(const FitOptions& o) {
    if (o.maxBoostDb > kDefaultMaxBoostDb + 1e-9) {
        FitOptions t = o;
        t.maxBoostDb = std::max(kDefaultMaxBoostDb, o.maxBoostDb - 3.0);
        return t;
    }
    if (o.maxBoostQ > kDefaultMaxBoostQ + 1e-9) {
        FitOptions t = o;
        t.maxBoostQ = kDefaultMaxBoostQ;
        return t;
    }
    return std::nullopt;
}

std::vector<std::vector<PeqBand>> Chain(const Points& pts, const std::vector<double>& base, const FitOptions& o, int fiLo,
                                        int fiHi) {
    std::vector<std::vector<PeqBand>> seeds;
    if (const auto t = Tighter(o)) seeds = Chain(pts, base, *t, fiLo, fiHi);
    Fitter fitter(pts, base, o, fiLo, fiHi);
    return fitter.Run(static_cast<std::size_t>(o.bands), seeds);
}

}  // namespace

double Target::At(double hz) const {
    switch (kind) {
    case Kind::Flat: return 0.0;
    case Kind::Tilt: return tiltDbPerOctave * std::log2(hz / 1000.0);
    case Kind::Curve: return LevelAt(curve, hz);
    }
    return 0.0;
}

std::string Target::Describe() const {
    switch (kind) {
    case Kind::Flat: return "flat";
    case Kind::Tilt: return "tilt " + Number1(tiltDbPerOctave) + " dB/oct";
    case Kind::Curve: return "curve (" + std::to_string(curve.size()) + " points)";
    }
    return {};
}

std::optional<Target> ParseTarget(std::string_view text) {
    if (text == "flat") return Target{};
    if (text.substr(0, 5) == "tilt:") {
        const auto v = ParseNumber(text.substr(5));
        if (!v || *v < -6.0 || *v > 6.0) return std::nullopt;
        Target t;
        t.kind = Target::Kind::Tilt;
        t.tiltDbPerOctave = *v;
        return t;
    }
    return std::nullopt;
}

bool ParseRange(std::string_view text, double& lowHz, double& highHz) {
    const auto dash = text.find('-', 1);
    if (dash == std::string_view::npos) return false;
    const auto lo = ParseNumber(text.substr(0, dash));
    const auto hi = ParseNumber(text.substr(dash + 1));
    if (!lo || !hi || *lo <= 0.0 || *hi <= *lo) return false;
    lowHz = *lo;
    highHz = *hi;
    return true;
}

double BandResponseDb(const PeqBand& band, double hz) {
    const auto q = BandPoly(band);
    if (!q) return 0.0;
    const double s = std::sin(std::numbers::pi * hz / curves::kSampleRate);
    const double phi = s * s;
    double out = 0.0;
    Respond(*q, &phi, 0, 1, &out);
    return out;
}

double DeviationRms(const Measurement& m, const Target& target, double lowHz, double highHz,
                    std::span<const double> fixed, std::span<const PeqBand> bands) {
    Points pts;
    pts.hz = LogPoints(lowHz, highHz, kRmsPointsPerOctave);
    pts.rms = pts.hz.size();
    if (pts.rms == 0) return 0.0;
    for (const double f : pts.hz) {
        const double s = std::sin(std::numbers::pi * f / curves::kSampleRate);
        pts.phi.push_back(s * s);
    }
    return RmsWith(BaseOnPoints(m, target, pts, fixed, MeanLevel(m, target, fixed, pts.hz)), pts, bands);
}

std::optional<double> LowRollOffHz(const Measurement& m) {
    constexpr double kRefLow = 200.0, kRefHigh = 2000.0;
    if (m.size() < 2 || m.Low() > kRefLow || m.High() < kRefHigh) return std::nullopt;
    const Measurement s = Smooth(m, 3);
    const auto ref = LogPoints(kRefLow, kRefHigh, kRmsPointsPerOctave);
    double mean = 0.0;
    for (const double f : ref) mean += LevelAt(s, f);
    mean /= static_cast<double>(ref.size());
    double above = kRefLow;
    for (double f = kRefLow; f >= m.Low(); f /= std::exp2(1.0 / kRmsPointsPerOctave)) {
        if (LevelAt(s, f) < mean - kRollOffDb) return above;
        above = f;
    }
    return std::nullopt;
}

Measurement SmoothWiderAbove8k(const Measurement& m, int fraction) {
    Measurement out = Smooth(m, fraction);
    const Measurement wide = Smooth(m, std::max(1, fraction / 2));
    for (std::size_t i = 0; i < out.size(); ++i)
        if (out.freq[i] > 8000.0) out.db[i] = wide.db[i];
    return out;
}

std::vector<std::pair<std::size_t, std::size_t>> NarrowDips(std::span<const double> hz, std::span<const double> level) {
    constexpr std::size_t kHalfWindow = kRmsPointsPerOctave / 6;  // the 1/3 octave around a point
    constexpr std::size_t kNarrow = kRmsPointsPerOctave / 6;      // points in 1/6 octave
    constexpr double kDepthDb = 3.0, kBackDb = 1.0;
    const std::size_t n = std::min(hz.size(), level.size());
    std::vector<std::pair<std::size_t, std::size_t>> dips;
    if (n < 2 * kHalfWindow + 1) return dips;
    std::vector<double> median(n), window;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t a = i >= kHalfWindow ? i - kHalfWindow : 0, z = std::min(n - 1, i + kHalfWindow);
        window.assign(level.begin() + static_cast<std::ptrdiff_t>(a), level.begin() + static_cast<std::ptrdiff_t>(z + 1));
        std::nth_element(window.begin(), window.begin() + static_cast<std::ptrdiff_t>(window.size() / 2), window.end());
        median[i] = window[window.size() / 2];
    }
    for (std::size_t i = 0; i < n;) {
        if (!(level[i] < median[i] - kDepthDb)) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j + 1 < n && level[j + 1] < median[j + 1] - kDepthDb) ++j;
        // A run at an end of the range may be the start of a roll-off: it is not judged.
        if (i > 0 && j + 1 < n && j - i + 1 < kNarrow) {
            std::size_t a = i, z = j;
            while (a > 0 && level[a - 1] < median[a - 1] - kBackDb) --a;
            while (z + 1 < n && level[z + 1] < median[z + 1] - kBackDb) ++z;
            if (!dips.empty() && a <= dips.back().second + 1) dips.back().second = z;
            else dips.emplace_back(a, z);
        }
        i = j + 1;
    }
    return dips;
}

namespace {

int FirstIndexFrom(double hz) {
    int fi = std::clamp(HzToFreqIndex(hz), kMinFreqIndex, kMaxFreqIndex);
    while (fi < kMaxFreqIndex && FreqIndexToHz(fi) < hz * (1.0 - 1e-9)) ++fi;
    return fi;
}

int LastIndexTo(double hz) {
    int fi = std::clamp(HzToFreqIndex(hz), kMinFreqIndex, kMaxFreqIndex);
    while (fi > kMinFreqIndex && FreqIndexToHz(fi) > hz * (1.0 + 1e-9)) --fi;
    return fi;
}

// Points per octave of the measurement over lo ... hi.
double Density(const Measurement& m, double lo, double hi) {
    const auto a = std::lower_bound(m.freq.begin(), m.freq.end(), lo);
    const auto z = std::upper_bound(m.freq.begin(), m.freq.end(), hi);
    const double octaves = std::log2(hi / lo);
    return octaves > 0.0 && z - a > 1 ? static_cast<double>(z - a - 1) / octaves : 0.0;
}

}  // namespace

FitResult Fit(const Measurement& measured, const FitOptions& o, std::span<const double> fixed, std::span<const PeqBand> current) {
    FitResult r;
    if (o.bands < 1 || o.bands > kOutputPeqBands) {
        r.error = "the band count must be 1 ... 9";
        return r;
    }
    if (!(o.maxBoostDb >= 0.0 && o.maxBoostDb <= 12.0)) {
        r.error = "the maximum boost must be 0 ... 12 dB";
        return r;
    }
    if (!(o.maxBoostQ >= kMinQ && o.maxBoostQ <= kMaxQ)) {
        r.error = "the boost Q limit must be 0.4 ... 128";
        return r;
    }
    if (measured.size() < kMinPoints) {
        r.error = "the measurement has too few points";
        return r;
    }
    const Measurement& m = measured;

    // The range, and why each end lies where it does.
    const auto narrow = [&](double lo, RangeEnd loWhy, double hi, RangeEnd hiWhy) {
        if (lo > r.lowHz) {
            r.lowHz = lo;
            r.lowWhy = loWhy;
        }
        if (hi < r.highHz) {
            r.highHz = hi;
            r.highWhy = hiWhy;
        }
    };
    r.lowHz = o.lowHz;
    r.highHz = o.highHz;
    r.lowWhy = r.highWhy = o.rangeGiven ? RangeEnd::Given : RangeEnd::Default;
    const bool targetFile = o.target.kind == Target::Kind::Curve && o.target.curve.size() > 0;
    if (!o.rangeGiven) {
        if (const auto f = LowRollOffHz(m)) narrow(*f, RangeEnd::RollOff, r.highHz, r.highWhy);
        if (targetFile) narrow(o.target.curve.Low(), RangeEnd::TargetFile, o.target.curve.High(), RangeEnd::TargetFile);
    }
    constexpr double kThird = 1.2599210498948732;  // 2^(1/3)
    narrow(o.highPassHz > 0.0 ? o.highPassHz * kThird : 0.0, RangeEnd::Crossover,
           o.lowPassHz > 0.0 ? o.lowPassHz / kThird : 1e9, RangeEnd::Crossover);
    narrow(m.Low(), RangeEnd::Measurement, m.High(), RangeEnd::Measurement);
    narrow(FreqIndexToHz(kMinFreqIndex), RangeEnd::Grid, FreqIndexToHz(kMaxFreqIndex), RangeEnd::Grid);
    if (!(r.highHz >= r.lowHz * kThird)) {
        r.error = "the range " + Number1(r.lowHz) + " - " + Number1(r.highHz) + " Hz (from " + Number1(o.lowHz) + " - " +
                  Number1(o.highHz) + " Hz within the measurement's " + Number1(m.Low()) + " - " + Number1(m.High()) +
                  " Hz) is shorter than a third of an octave";
        return r;
    }
    if (targetFile && (o.target.curve.Low() > r.lowHz * (1.0 + 1e-9) || o.target.curve.High() < r.highHz * (1.0 - 1e-9)))
        r.warnings.push_back({FitWarning::Kind::TargetShort, o.target.curve.Low(), o.target.curve.High()});
    if ((o.highPassHz > 0.0 || o.lowPassHz > 0.0) && !o.crossoversCounted)
        r.warnings.push_back({FitWarning::Kind::CrossoversNotCounted, o.highPassHz, o.lowPassHz});

    // Dense data is smoothed: a fit to noise chases it.
    Measurement smoothed;
    const Measurement* use = &m;
    if (o.smoothing == kAutoSmoothing) {
        if (Density(m, r.lowHz, r.highHz) > 24.0 + 1e-9) {
            smoothed = SmoothWiderAbove8k(m, 12);
            use = &smoothed;
            r.smoothing = 12;
            r.smoothingAuto = true;
        }
    } else if (o.smoothing > 0) {
        smoothed = Smooth(m, o.smoothing);
        use = &smoothed;
        r.smoothing = o.smoothing;
    }

    // The points that count: the range's, without its narrow dips.
    const auto range = LogPoints(r.lowHz, r.highHz, kRmsPointsPerOctave);
    std::vector<double> level(range.size());
    for (std::size_t i = 0; i < range.size(); ++i)
        level[i] = LevelAt(*use, range[i]) + FixedAt(fixed, range[i]) - o.target.At(range[i]);
    std::vector<bool> counted(range.size(), true);
    for (const auto& [a, z] : NarrowDips(range, level)) {
        for (std::size_t i = a; i <= z; ++i) counted[i] = false;
        r.ignoredDips.emplace_back(range[a], range[z]);
    }
    const Points pts = MakePoints(r.lowHz, r.highHz, counted);
    r.points = static_cast<int>(pts.rms);
    r.levelDb = MeanLevel(*use, o.target, fixed, std::span<const double>(pts.hz.data(), pts.rms));
    const auto base = BaseOnPoints(*use, o.target, pts, fixed, r.levelDb);
    r.rmsBefore = RmsWith(base, pts, current);

    const int fiLo = FirstIndexFrom(r.lowHz), fiHi = LastIndexTo(r.highHz);
    auto bands = Chain(pts, base, o, fiLo, fiHi).back();
    r.rmsAfter = RmsWith(base, pts, bands);
    std::stable_sort(bands.begin(), bands.end(), [](const PeqBand& a, const PeqBand& b) {
        const auto rank = [](const PeqBand& x) { return x.type == kLowShelf ? 0 : x.type == kHighShelf ? 2 : 1; };
        if (rank(a) != rank(b)) return rank(a) < rank(b);
        return a.frequency < b.frequency;
    });
    r.bands = std::move(bands);

    // What the result asks of the channel.
    const BandSum sum(r.bands);
    double mean = 0.0;
    for (const double f : range) mean += sum.At(f);
    r.meanEqDb = mean / static_cast<double>(range.size());
    r.highestBoostDb = -std::numeric_limits<double>::infinity();
    for (const double f : pts.hz) r.highestBoostDb = std::max(r.highestBoostDb, sum.At(f));
    double peak = 0.0;
    for (int i = 0; i < curves::kGridSize; ++i) {
        const double f = curves::GridFrequency(i);
        const double fixedHere = fixed.size() == static_cast<std::size_t>(curves::kGridSize) ? fixed[static_cast<std::size_t>(i)] : 0.0;
        peak = std::max(peak, fixedHere + sum.At(f));
    }
    r.preampDb = peak > 0.0 ? -peak : 0.0;
    for (std::size_t b = 0; b < r.bands.size(); ++b) {
        if (r.bands[b].gain == kEqGainZero && r.bands[b].type == kPeak) continue;
        ++r.bandsNeeded;
        const double f = FreqIndexToHz(r.bands[b].frequency);
        if (std::fabs(std::log2(f / r.lowHz)) < 1.0 / 6.0 || std::fabs(std::log2(f / r.highHz)) < 1.0 / 6.0)
            r.warnings.push_back({FitWarning::Kind::BandAtRangeEnd, static_cast<double>(b + 1), f});
    }
    if (peak > kPreampWarningDb) r.warnings.push_back({FitWarning::Kind::PreampOver, -peak, 0.0});
    return r;
}

}  // namespace merida::measure

#include "results/blow_quality.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <unordered_map>

#include "core/manoeuvre_driver.h"
#include "core/parameter_set.h"
#include "core/simulation_record.h"
#include "results/interpretation.h"

namespace pulmora {

namespace {

constexpr double kMsPerSecond = 1000;

std::string litres(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f l", v);
    return buffer;
}
std::string litres3(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.3f l", v);
    return buffer;
}
std::string seconds(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f s", v);
    return buffer;
}

int loopSamples(const SimulationRecord& r) {
    int n = 0;
    while (n < kFlowVolumeSamples && r.volumeCurve[n] != 0) ++n;
    return n;
}

struct Anchor {
    int n;  // loop sample, 0-based
    int ms; // its recorded millisecond
};

// The loop's three sampling phases, in the order they come.
enum Phase : int { kFilling = 0, kForced = 1, kTail = 2, kPhases = 3 };
constexpr int kPhaseStep[kPhases] = {kInspirationSamplePeriod, kForcedSamplePeriod,
                                     kTailSamplePeriod};
// Where both curves sample in the same millisecond: every 300 ms while the loop samples every
// 60 or 30 ms, every 100 ms while it samples every 2 ms.
constexpr int kSharedPeriod[kPhases] = {300, kVolumeTimePeriod, 300};

// How the samples between two anchors are spaced: `before` samples at the first anchor's
// period, then one sample after `gap` ms, then the rest at the second anchor's period.
struct Spacing {
    bool possible = false;
    int before = 0;
    int gap = 0;
};

// The spacing of c samples over d ms from an anchor at `start` in phase `from` to one in phase
// `to` (the same phase or the next).
Spacing spacing(int from, int to, int start, int c, int d) {
    Spacing sp;
    if (from == to) {
        sp.possible = d == kPhaseStep[from] * c;
        sp.before = c;
        sp.gap = kPhaseStep[from];
        return sp;
    }
    if (to != from + 1) return sp;
    const int oldStep = kPhaseStep[from], newStep = kPhaseStep[to];
    // The first sample of the new phase is the first multiple of its period after the last
    // sample of the old one: at most the longer of the two periods later.
    for (int p = 0; p < c; ++p) {
        const int gap = d - oldStep * p - newStep * (c - 1 - p);
        const int at = start + oldStep * p + gap;
        if (gap >= kForcedSamplePeriod && gap <= std::max(oldStep, newStep) && at % newStep == 0) {
            sp.possible = true;
            sp.before = p;
            sp.gap = gap;
            return sp;
        }
    }
    return sp;
}

// Volume at time t (ms) on the loop's samples first ... last, linearly between samples.
double volumeAt(const SimulationRecord& r, const std::vector<int>& ms, int first, int last,
                double t) {
    if (t <= ms[first]) return r.volumeCurve[first];
    for (int k = first; k < last; ++k)
        if (t <= ms[k + 1]) {
            const double w = (t - ms[k]) / (ms[k + 1] - ms[k]);
            return r.volumeCurve[k] + w * (double{r.volumeCurve[k + 1]} - r.volumeCurve[k]);
        }
    return r.volumeCurve[last];
}

} // namespace

LoopTimes reconstructLoopTimes(const SimulationRecord& record) {
    LoopTimes out;
    const int n = loopSamples(record);
    if (n < 2) {
        out.reason = "the run has no flow-volume loop";
        return out;
    }
    // Volumes that occur once in each curve; where the volume stands still (a pause, a stiff
    // lung at its limit) equal values say nothing about time.
    std::unordered_map<std::uint32_t, int> vt, loop;
    for (int k = 0; k < kVolumeTimeSamples && record.vtVolume[k] != 0; ++k) {
        const auto [it, fresh] = vt.emplace(std::bit_cast<std::uint32_t>(record.vtVolume[k]), k);
        if (!fresh) it->second = -1;
    }
    for (int i = 0; i < n; ++i) {
        const auto [it, fresh] =
            loop.emplace(std::bit_cast<std::uint32_t>(record.volumeCurve[i]), i);
        if (!fresh) it->second = -1;
    }
    std::vector<Anchor> a;
    for (int i = 0; i < n; ++i) {
        const std::uint32_t bits = std::bit_cast<std::uint32_t>(record.volumeCurve[i]);
        const auto it = vt.find(bits);
        if (it != vt.end() && it->second >= 0 && loop[bits] == i)
            a.push_back({i, kVolumeTimePeriod * (it->second + 1)});
    }
    // The longest chain of anchors, each given a phase, in which the phases never go back and
    // every step between two anchors is a spacing the sampling allows.
    const int count = static_cast<int>(a.size());
    std::vector<int> best(count * kPhases, 0), previous(count * kPhases, -1);
    for (int i = 0; i < count; ++i)
        for (int ph = 0; ph < kPhases; ++ph) {
            if (a[i].ms % kSharedPeriod[ph] != 0) continue;
            int& b = best[i * kPhases + ph];
            if (ph == kFilling) b = 1; // a chain starts while the lungs fill
            for (int j = 0; j < i; ++j)
                for (int pj = std::max(0, ph - 1); pj <= ph; ++pj) {
                    const int bj = best[j * kPhases + pj];
                    if (bj == 0 || bj + 1 <= b) continue;
                    if (spacing(pj, ph, a[j].ms, a[i].n - a[j].n, a[i].ms - a[j].ms).possible) {
                        b = bj + 1;
                        previous[i * kPhases + ph] = j * kPhases + pj;
                    }
                }
        }
    int end = -1;
    for (int i = 0; i < count; ++i) // the chain ends in the tail
        if (best[i * kPhases + kTail] > 0 && (end < 0 || best[i * kPhases + kTail] > best[end]))
            end = i * kPhases + kTail;
    if (end < 0) {
        out.reason = "the loop's samples do not follow the examination's sampling steps";
        return out;
    }
    std::vector<int> chain; // anchor * kPhases + phase, in order
    for (int c = end; c >= 0; c = previous[c]) chain.push_back(c);
    std::reverse(chain.begin(), chain.end());

    std::vector<int> ms(n, 0);
    for (std::size_t c = 0; c + 1 < chain.size(); ++c) {
        const Anchor& from = a[chain[c] / kPhases];
        const Anchor& to = a[chain[c + 1] / kPhases];
        const int pf = chain[c] % kPhases, pt = chain[c + 1] % kPhases;
        const Spacing sp = spacing(pf, pt, from.ms, to.n - from.n, to.ms - from.ms);
        int t = from.ms, k = from.n;
        ms[k] = t;
        for (int s = 0; s < sp.before && k < to.n; ++s) ms[++k] = (t += kPhaseStep[pf]);
        if (k < to.n) ms[++k] = (t += sp.gap);
        while (k < to.n) ms[++k] = (t += kPhaseStep[pt]);
    }
    // Before the first anchor the filling's period, after the last the tail's.
    const Anchor& first = a[chain.front() / kPhases];
    const Anchor& last = a[chain.back() / kPhases];
    ms[first.n] = first.ms;
    for (int k = first.n - 1; k >= 0; --k) ms[k] = ms[k + 1] - kInspirationSamplePeriod;
    ms[last.n] = last.ms;
    for (int k = last.n + 1; k < n; ++k) ms[k] = ms[k - 1] + kTailSamplePeriod;
    if (ms[0] <= 0) {
        out.reason = "the loop's samples do not follow the examination's sampling steps";
        return out;
    }
    out.known = true;
    out.ms = std::move(ms);
    return out;
}

const char* endOfTestName(EndOfTest criterion) {
    switch (criterion) {
    case EndOfTest::None:
        return "none";
    case EndOfTest::Plateau:
        return "plateau";
    case EndOfTest::LongExpiration:
        return "expiratory time 15 s or more";
    case EndOfTest::Repeatable:
        return "repeatable FVC";
    }
    return "";
}

BlowQuality analyseBlow(const SimulationRecord& record, const std::vector<double>& earlierFvcs) {
    BlowQuality q;
    if (record.runStatus != static_cast<float>(kRunCompleted)) {
        q.reason = "the run did not complete";
        return q;
    }
    const LoopTimes times = reconstructLoopTimes(record);
    if (!times.known) {
        q.reason = times.reason;
        return q;
    }
    const std::vector<int>& ms = times.ms;
    const int n = static_cast<int>(ms.size());
    const float* v = record.volumeCurve;
    int kmax = 0;
    for (int k = 1; k < n; ++k)
        if (v[k] > v[kmax]) kmax = k;
    int kmin = kmax;
    for (int k = kmax + 1; k < n; ++k)
        if (v[k] < v[kmin]) kmin = k;
    if (kmin == kmax) {
        q.reason = "nothing is exhaled after the largest volume";
        return q;
    }
    const double vmax = v[kmax];
    // The peak-flow point: the loop's own peak when it records the airflow, else the steepest
    // fall of the volume between two samples.
    double tPeak = 0, ePeak = 0, pef = 0;
    if (record.displayVariableCode == static_cast<float>(kDisplayTotalAirflow)) {
        int kp = -1;
        for (int k = kmax + 1; k <= kmin; ++k)
            if (record.flowCurve[k] < 0 && (kp < 0 || record.flowCurve[k] < record.flowCurve[kp]))
                kp = k;
        if (kp >= 0) {
            pef = -double{record.flowCurve[kp]};
            tPeak = ms[kp] / kMsPerSecond;
            ePeak = vmax - v[kp];
        }
    } else {
        for (int k = kmax; k < kmin; ++k) {
            const double flow = (double{v[k]} - v[k + 1]) / ((ms[k + 1] - ms[k]) / kMsPerSecond);
            if (flow > pef) {
                pef = flow;
                tPeak = (ms[k] + ms[k + 1]) / 2.0 / kMsPerSecond;
                ePeak = vmax - (double{v[k]} + v[k + 1]) / 2;
            }
        }
    }
    if (!(pef > 0)) {
        q.reason = "the blow has no expiratory flow";
        return q;
    }
    const double tMax = ms[kmax] / kMsPerSecond, tEnd = ms[kmin] / kMsPerSecond;
    const double t0 = tPeak - ePeak / pef;
    q.analysed = true;
    q.pef = pef;
    q.tPef = tPeak - tMax;
    q.t0 = t0 - tMax;
    q.fvc = vmax - v[kmin];
    q.fev1 = record.fev1;
    q.bev = t0 > tMax ? vmax - volumeAt(record, ms, kmax, kmin, t0 * kMsPerSecond) : 0;
    q.bevLimit = std::max(kMinBevLimit, kBevLimitShare * q.fvc);
    q.fet = tEnd - t0;
    q.lastSecondVolume = volumeAt(record, ms, kmax, kmin, (tEnd - 1) * kMsPerSecond) - v[kmin];
    q.plateau = q.lastSecondVolume < kPlateauVolume;
    q.longExpiration = q.fet >= kLongExpiration;
    if (!earlierFvcs.empty()) {
        q.largestEarlierFvc = *std::max_element(earlierFvcs.begin(), earlierFvcs.end());
        q.repeatable = std::fabs(q.fvc - q.largestEarlierFvc) <= kRepeatableFvc;
    }
    q.endOfTest = q.plateau          ? EndOfTest::Plateau
                  : q.longExpiration ? EndOfTest::LongExpiration
                  : q.repeatable     ? EndOfTest::Repeatable
                                     : EndOfTest::None;
    const bool bevOk = q.bev <= q.bevLimit;
    q.usable = bevOk; // the model has no cough, glottic closure or leak
    q.fev1Acceptable = bevOk;
    q.fvcAcceptable = bevOk && q.endOfTest != EndOfTest::None;
    if (!bevOk)
        q.reasons.push_back("BEV " + litres(q.bev) + " is above its limit " + litres(q.bevLimit) +
                            ": the blow started too slowly");
    if (q.endOfTest == EndOfTest::None) {
        std::string text = "FVC: the expiration did not end: " + litres(q.lastSecondVolume) +
                           " was exhaled in its last second (a plateau is less than 0.025 l), it "
                           "lasted " +
                           seconds(q.fet) + " (less than 15 s), and ";
        if (earlierFvcs.empty())
            text += "no earlier run shows whether its FVC repeats";
        else
            text += "its FVC " + litres(q.fvc) +
                    " is not within 0.15 l of the largest earlier FVC " +
                    litres(q.largestEarlierFvc);
        q.reasons.push_back(text);
    }
    return q;
}

Grade gradeOf(std::vector<double> values, int usable) {
    Grade g;
    g.acceptable = static_cast<int>(values.size());
    g.usable = usable;
    std::sort(values.begin(), values.end(), std::greater<>());
    if (values.empty()) {
        g.grade = usable > 0 ? 'U' : 'F';
        g.text = usable > 0 ? "U: none acceptable, " + std::to_string(usable) + " usable"
                            : std::string("F: none acceptable or usable");
        return g;
    }
    if (values.size() == 1) {
        g.grade = 'E';
        g.text = "E: only 1 acceptable";
        return g;
    }
    // Rounded to the millilitre the limits are read in, so a float's last bit does not decide.
    g.spread = std::round((values[0] - values[1]) * kMsPerSecond) / kMsPerSecond;
    if (g.spread <= 0.150)
        g.grade = values.size() >= 3 ? 'A' : 'B';
    else if (g.spread <= 0.200)
        g.grade = 'C';
    else if (g.spread <= 0.250)
        g.grade = 'D';
    else
        g.grade = 'E';
    g.text = std::string(1, g.grade) + ": " + std::to_string(values.size()) +
             " acceptable, the two largest " + litres3(g.spread) + " apart";
    return g;
}

SessionQuality analyseSession(const RunHistory& history) {
    SessionQuality out;
    std::vector<double> fev1s, fvcs;
    int usable = 0;
    for (int s = 1; s <= history.runCount; ++s) {
        std::vector<double> earlier;
        for (int e = s + 1; e <= history.runCount; ++e)
            if (history.slot(e).runStatus == static_cast<float>(kRunCompleted))
                earlier.push_back(blowFvc(history.slot(e)));
        const BlowQuality q = analyseBlow(history.slot(s), earlier);
        if (q.fev1Acceptable) fev1s.push_back(q.fev1);
        if (q.fvcAcceptable) fvcs.push_back(q.fvc);
        if (q.usable) ++usable;
        out.runs.push_back(q);
    }
    out.fev1 = gradeOf(fev1s, usable);
    out.fvc = gradeOf(fvcs, usable);
    return out;
}

} // namespace pulmora

#include "results/blow_quality.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <unordered_map>

#include "core/manoeuvre_driver.h"
#include "core/simulation_record.h"
#include "results/interpretation.h"

namespace pulmora {

namespace {

// The periods of loopSampleDue (core/manoeuvre_driver.cpp) and of the volume-time curve, ms.
constexpr int kInspirationStep = 60;
constexpr int kForcedStep = 2;
constexpr int kTailStep = 30;
constexpr int kVolumeTimeStep = 100;
constexpr double kMsPerSecond = 1000;
constexpr int kDisplayTotalAirflowCode = 1;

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

// The largest chain of anchors in which every step between two anchors is possible: between
// 2 and 60 ms per loop sample.
std::vector<Anchor> consistentChain(const std::vector<Anchor>& a) {
    const int count = static_cast<int>(a.size());
    std::vector<int> best(count, 1), previous(count, -1);
    for (int i = 0; i < count; ++i)
        for (int j = 0; j < i; ++j) {
            const int c = a[i].n - a[j].n, d = a[i].ms - a[j].ms;
            if (c > 0 && d >= kForcedStep * c && d <= kInspirationStep * c && best[j] + 1 > best[i])
                best[i] = best[j] + 1, previous[i] = j;
        }
    int last = static_cast<int>(std::max_element(best.begin(), best.end()) - best.begin());
    std::vector<Anchor> chain;
    for (int i = count == 0 ? -1 : last; i >= 0; i = previous[i]) chain.push_back(a[i]);
    std::reverse(chain.begin(), chain.end());
    return chain;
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
    // Volume-time samples by their volume's bits; -1 where a volume occurs twice.
    std::unordered_map<std::uint32_t, int> vt;
    for (int k = 0; k < kVolumeTimeSamples && record.vtVolume[k] != 0; ++k) {
        const auto [it, fresh] = vt.emplace(std::bit_cast<std::uint32_t>(record.vtVolume[k]), k);
        if (!fresh) it->second = -1;
    }
    std::vector<Anchor> candidates;
    for (int i = 0; i < n; ++i) {
        const auto it = vt.find(std::bit_cast<std::uint32_t>(record.volumeCurve[i]));
        if (it != vt.end() && it->second >= 0)
            candidates.push_back({i, kVolumeTimeStep * (it->second + 1)});
    }
    const std::vector<Anchor> anchors = consistentChain(candidates);
    const char* const broken = "the loop's samples do not follow the examination's sampling steps";
    if (anchors.size() < 2) {
        out.reason = broken;
        return out;
    }
    std::vector<int> ms(n, 0);
    int step = kInspirationStep; // the period in force
    for (std::size_t a = 0; a + 1 < anchors.size(); ++a) {
        const int i = anchors[a].n, j = anchors[a + 1].n, c = j - i;
        const int start = anchors[a].ms, d = anchors[a + 1].ms - start;
        ms[i] = start;
        // Steps: `before` samples at the old period, then one gap, then the new period.
        auto fill = [&](int before, int oldStep, int gap, int newStep) {
            int t = start, k = i;
            for (int s = 0; s < before; ++s) ms[++k] = (t += oldStep);
            if (k < j) ms[++k] = (t += gap);
            while (k < j) ms[++k] = (t += newStep);
        };
        if (d == step * c) {
            fill(c, step, step, step);
            continue;
        }
        bool found = false;
        if (step == kInspirationStep) {
            for (int p = c - 1; p >= 0 && !found; --p) {
                const int g = d - kInspirationStep * p - kForcedStep * (c - 1 - p);
                if (g % 2 == 0 && g >= kForcedStep && g <= kInspirationStep) {
                    fill(p, kInspirationStep, g, kForcedStep);
                    step = kForcedStep;
                    found = true;
                }
            }
        } else if (step == kForcedStep) {
            for (int q = 0; q < c && !found; ++q) {
                const int g = d - kForcedStep * q - kTailStep * (c - 1 - q);
                if (g % 2 == 0 && g >= kForcedStep && g <= kTailStep &&
                    (start + kForcedStep * q + g) % kTailStep == 0) {
                    fill(q, kForcedStep, g, kTailStep);
                    step = kTailStep;
                    found = true;
                }
            }
        }
        if (!found) {
            out.reason = broken;
            return out;
        }
    }
    if (step != kTailStep) {
        out.reason = broken;
        return out;
    }
    // Before the first anchor the maximal inspiration's period, after the last the tail's.
    for (int k = anchors.front().n - 1; k >= 0; --k) ms[k] = ms[k + 1] - kInspirationStep;
    ms[anchors.back().n] = anchors.back().ms;
    for (int k = anchors.back().n + 1; k < n; ++k) ms[k] = ms[k - 1] + kTailStep;
    if (ms[0] <= 0) {
        out.reason = broken;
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
    if (record.displayVariableCode == static_cast<float>(kDisplayTotalAirflowCode)) {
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
                tPeak = (ms[k] + ms[k + 1]) / 2 / kMsPerSecond;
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

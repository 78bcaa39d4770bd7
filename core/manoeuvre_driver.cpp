#include "core/manoeuvre_driver.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "core/simulation_record.h"

namespace pulmora {

namespace {

constexpr double kPi = std::numbers::pi;

// The examination's clock, in seconds since the run started. Settling: the patient, left held
// at full inspiration by InitialiseModel, is held a little longer, released along a half cosine
// and left at rest, where the functional residual capacity is taken.
constexpr double kHoldEnd = 0.5;      // the held inspiration is kept, in the finest class
constexpr double kReleaseStart = 1.0; // the muscles release from here ...
constexpr double kReleaseTime = 2.0;  // ... along a half cosine of this length, s
constexpr double kReleaseEnd = 3.0;   // at rest from here; FRC and the relaxed lobes recorded
constexpr double kTidalStart = 6.0;   // three seconds at rest, then tidal breathing begins

// Tidal breathing. A breath is inspired until its volume exceeds a base plus a part that grows
// with the length of the previous breath; the inspiratory pressure deepens while the volume
// stalls and eases while it rises.
constexpr int kFirstRecordedBreath = 4;   // the volume-time curve starts with this breath ...
constexpr int kManoeuvreBreath = 7;       // ... and the forced manoeuvre takes breath 7's place
constexpr double kTidalVolumeBase = 0.36; // l above the volume at the breath's start
constexpr double kTidalVolumePerSecond = 0.15;    // l per s of the last breath, per unit size Z
constexpr double kStallVolume = 0.001;            // l per ms: a smaller rise counts as stalled
constexpr double kPressureStepIncrease = 0.00001; // kPa per ms, added to the step when stalled
constexpr double kPressureStepDecrease = 0.0002;  // kPa per ms, taken off while it rises
constexpr double kShortExpiration = 1.0;          // s: after a shorter expiration ...
constexpr int kSlowReleaseDivisor = 2000;         // ... the next release starts this slowly, else
                                          // kNormalReleaseDivisor; it then falls by 1 per ms
constexpr double kDeepestTidalPressure = -3.0; // kPa: a patient who needs more to reach the
                                               // tidal volume cannot breathe (status 0)
constexpr double kTidalReleaseFactor = 3.5;    // the release per ms: 3.5 pressure steps / divisor
constexpr double kBreathEndFlow = 0.2;         // l/s per unit size: an expiratory flow below it ...
constexpr double kMinExpiration = 2.2; // ... at least this long after the inspiration, s, ends
                                       // the breath

// The forced manoeuvre, in seconds since its start (t0): a slow maximal expiration, a pause,
// a maximal inspiration of holdTLC seconds, a pause at total lung capacity, the pressure rise
// and the forced expiration. Everything after the maximal inspiration moves with holdTLC.
constexpr double kSlowExpirationEnd = 5.0;       // the half cosine of the slow expiration lasts 5 s
constexpr double kSlowExpirationTime = 5.0;      // its half cosine's length, s
constexpr double kMinSlowExpiration = 1.5;       // pressed at least this long, s, then only while
constexpr double kEmptyingFlow = 0.0005;         // the lungs still empty faster than this, l/s
constexpr double kResume = 5.9;                  // the paused model runs again 0.1 s before ...
constexpr double kMaximalInspirationStart = 6.0; // ... the maximal inspiration starts
constexpr double kRiseStart = 7.0;               // a 1-s pause at TLC, then the pressure rise
                                                 // starts (at 7 + holdTLC)
constexpr double kLengthenFrom = 6.7;            // in the last 0.3 s of that pause the pause is
constexpr double kStillInspiringFlow = 0.02;     // lengthened by 1 ms per ms while the patient
constexpr double kMaxHoldTLC = 4.0;              // still breathes in faster than this, l/s, up to
                                                 // a maximal inspiration of 4 s
constexpr double kFev1At = 8.0;                  // FEV1: the volume 1 s after the pressure rise
                                                 // starts (8 + holdTLC)
constexpr int kRiseReleaseDivisor = 50;          // the release after the forced expiration starts
                                                 // at this divisor
// The forced expiration lasts from the end of the rise (T) at least kMinForced, then while the
// lungs empty faster than the end flow, at most kMaxForced.
constexpr double kMinForced = 1.5;  // s
constexpr double kMaxForced = 25.0; // s
// The return to rest: the muscle pressure falls back to the inspiratory one; the inspiration
// that closes the loop ends the recording at this part of the way from FRC to TLC.
constexpr double kReturnReleaseFactor = 10; // the fall per ms: 10 pressure steps / divisor
constexpr double kLoopClosedShare = 0.97;

// The end of a run: at most 110 s in all (the volume-time curve holds 100 s and recording
// starts with breath 4), at most 30 s after the rise (25 s of forced expiration and the return
// to rest). The run goes on at least 5 s after the rise, then until recording has stopped and
// the mouth airflow has come to rest.
constexpr double kMaxRunTime = 110;
constexpr double kMaxAfterRise = 30;
constexpr double kMinAfterRise = 5;
constexpr double kRestFlow = 0.003; // l/s

// Integration classes (kSubSteps): finer where the state changes fast or nears a limit.
constexpr int kRestClass = 1;     // at rest, the end of a tidal expiration, the loop's end
constexpr int kBreathClass = 2;   // tidal inspiration and the release after settling
constexpr int kSlowClass = 3;     // muscle releases and the slow parts of the manoeuvre
constexpr int kAirwayClass = 4;   // a collapsible airway nearly empty or overfilled
constexpr int kForcedClass = 5;   // the pressure rise; a lobe near its closing or maximal volume
constexpr int kLobeEdgeClass = 6; // a lobe very near its closing or maximal volume
// The class's limits: the collapsible airway's volume over its nominal one, and the distance of
// a lobe's volume from its closing volume (l) or its share of its maximal volume.
constexpr double kAirwayNearlyEmpty = 0.03;
constexpr double kAirwayOverfilled = 5;
constexpr double kNearClosing = 0.05;
constexpr double kNearMaximal = 0.9;
constexpr double kVeryNearClosing = 0.005;
constexpr double kVeryNearMaximal = 0.95;

// The run clock is shown when the model time in ms is a multiple of |910 - 12 sub-steps|: the
// finer classes up to 50 sub-steps show it more often.
constexpr int kClockBasePeriod = 910;
constexpr int kClockPeriodPerSubStep = 12;
constexpr double kMsPerSecond = 1000;

constexpr double kFineSamplingAfterRise = 1; // s
// The first three loop samples are stored as they are; later ones are smoothed.
constexpr int kUnsmoothedSamples = 3;

// A resistance is shown on the loop's flow axis as -R / 10, on the expiratory side.
constexpr double kResistanceScale = -0.1;
// An intermediate resistance is shown only when all the part's lobes have airflow above this,
// l/s, it is below kMaxShownResistance (kPa s/l, after scaling) and the mouth airflow is above
// kMinMouthFlow, l/s: near zero flow the quotient means nothing.
constexpr double kMinLobeFlow = 0.002;
constexpr double kMaxShownResistance = 249;
constexpr double kMinMouthFlow = 0.005;

// The functional residual capacity until it is measured at rest (from kReleaseEnd); a run that
// ends before then keeps it.
constexpr float kFrcNotYetMeasured = 100.0f;

// Volume factor of the muscle pressure: the muscles lose force as the chest approaches its
// minimal volume. Between half the minimal volume and the minimal volume the radicand is
// negative; the muscles then have no force at all.
double volumeFactor(double V, double VminCw) {
    const double radicand = 1 - 1 / (2 * V / VminCw - 1);
    if (radicand < 0) return 0;
    return std::sqrt(radicand);
}

// Lobe ranges of a lung part: left lobes 0 ... 1, right 2 ... 4, a lobe alone, or all.
struct LobeRange {
    int first, last; // 0-based, inclusive
};
LobeRange lobesOf(int lungPart) {
    switch (lungPart) {
    case kLeftLung:
        return {0, 1};
    case kRightLung:
        return {2, 4};
    case kBothLungs:
        return {0, 4};
    default:
        return {lungPart - 1, lungPart - 1};
    }
}

// The airflow where the lung part's air passes: the mouth for both lungs, a main bronchus for
// one lung, the lobar bronchus for a lobe.
double airflowAtSite(const ModelState& m, int lungPart) {
    switch (lungPart) {
    case kBothLungs:
        return m.Q0;
    case kLeftLung:
        return m.QL;
    case kRightLung:
        return m.QR;
    default:
        return m.F[lungPart - 1];
    }
}

double limitedAirflow(const ModelState& m, int lungPart) {
    const LobeRange r = lobesOf(lungPart);
    bool limited = false;
    for (int i = r.first; i <= r.last; ++i) limited = limited || m.Lim[i] != 0;
    return limited ? airflowAtSite(m, lungPart) : 0;
}

double intermediateResistance(const ModelState& m, int lungPart) {
    const LobeRange r = lobesOf(lungPart);
    for (int i = r.first; i <= r.last; ++i)
        if (!(std::fabs(m.F[i]) > kMinLobeFlow)) return 0;
    double value;
    if (r.first == r.last) {
        value = kResistanceScale * m.Rint[r.first];
    } else {
        double g = 0;
        for (int i = r.first; i <= r.last; ++i) g += 1 / m.Rint[i];
        value = kResistanceScale / g;
    }
    // A near-closed bronchus or an airflow near zero gives no meaningful resistance.
    if (std::fabs(value) > kMaxShownResistance || std::fabs(m.Q0) < kMinMouthFlow) return 0;
    return value;
}

double peripheralResistance(const ModelState& m, int lungPart) {
    const LobeRange r = lobesOf(lungPart);
    if (r.first == r.last) return kResistanceScale * m.Rp[r.first];
    double g = 0;
    for (int i = r.first; i <= r.last; ++i) g += 1 / m.Rp[i];
    return kResistanceScale / g;
}

// Percentages from a damaged file (zero, negative, NaN, infinite) give targets no patient can
// have. Such a run fails at once instead of driving the model into nonsense.
bool targetsPlausible(const ModelState& m, const MusclePressures& mp) {
    auto positive = [](double v) { return v > 0 && std::isfinite(v); };
    for (const RampedLobes* p : {&m.Vmax, &m.C, &m.K, &m.W, &m.Rm, &m.S})
        for (double v : p->target)
            if (!positive(v)) return false;
    for (const Ramped* p :
         {&m.VnomL, &m.VnomR, &m.kL, &m.kR, &m.RL, &m.RR, &m.Rt2, &m.VminCw, &m.aCw, &m.cCw})
        if (!positive(p->target)) return false;
    return positive(mp.Pexp) && positive(-mp.Pinsp) && positive(mp.rate) && positive(mp.endFlow);
}

} // namespace

bool loopSampleDue(double t, int msRec, double riseStart, double riseEnd) {
    return (t < riseStart && msRec % kInspirationSamplePeriod == 0) ||
           (t > riseEnd + kFineSamplingAfterRise && msRec % kTailSamplePeriod == 0) ||
           (t > riseStart && t < riseEnd + kFineSamplingAfterRise &&
            msRec % kForcedSamplePeriod == 0);
}

void storeLoopFlow(float* flowCurve, int n, double value) {
    flowCurve[n - 1] = static_cast<float>(value);
    if (n > kUnsmoothedSamples)
        flowCurve[n - 1] =
            static_cast<float>((double{flowCurve[n - 2]} + double{flowCurve[n - 1]}) / 2);
}

double displayValue(const ModelState& m, int displayVariable, int lungPart) {
    assert(isLungPart(lungPart) && "lung part code must be -2 ... 5");
    switch (displayVariable) {
    case kDisplayLungAirflow: {
        const LobeRange r = lobesOf(lungPart);
        double sum = 0;
        for (int i = r.first; i <= r.last; ++i) sum += m.F[i];
        return sum;
    }
    case kDisplayLimitedAirflow:
        return limitedAirflow(m, lungPart);
    case kDisplayIntermediateR:
        return intermediateResistance(m, lungPart);
    case kDisplayPeripheralR:
        return peripheralResistance(m, lungPart);
    case kDisplayPleuralPressure:
        return lungPart >= kLeftUpperLobe ? -m.PplLobe[lungPart - kLeftUpperLobe] : -m.Ppl;
    default:
        assert(displayVariable == kDisplayTotalAirflow && "DisplayVariable codes are 1 ... 6");
        return airflowAtSite(m, lungPart);
    }
}

RunSummary RunManoeuvre(RunHistory& history, ModelState& m, DriverState& d, int displayVariable,
                        int lungPart, RunObserver* observer) {
    static RunObserver silent;
    RunObserver& view = observer ? *observer : silent;
    SimulationRecord& rec = history.slot(kNewestRunSlot);
    const std::uint64_t evaluationsBefore = m.evaluations;

    // Setup.
    rec.fev1 = rec.flowAtFev1 = rec.fvc = rec.fev1PercentFvc = rec.pef = 0;
    rec.mef75 = rec.mef50 = rec.mef25 = rec.erv = rec.tlc = rec.fet = 0;
    rec.frc = kFrcNotYetMeasured;
    for (int n = 1; n < kLobeTableRows; ++n) {
        rec.volumeCurve[n - 1] = 0;
        for (int k = 0; k < kLobeCount; ++k) {
            rec.lobeIntermediateR[n][k] = rec.lobePeripheralR[n][k] = rec.lobeVolume[n][k] = 0;
            rec.lobeLimited[n][k] = m.Lim[k];
        }
    }
    rec.displayVariableCode = static_cast<float>(displayVariable);
    d.muscles = SetParameterTargets(m, history.slot(kReferenceSlot), rec);
    const double Pexp = d.muscles.Pexp, Pinsp = d.muscles.Pinsp;
    const double endFlow = d.muscles.endFlow;
    d.riseTime = (Pexp - Pinsp) / d.muscles.rate;
    BeginTransition(m);
    d.inspStep = kTidalPressureStep;
    d.holdTLC = kStartHoldTLC;
    m.t = 0;
    d.tRecStart = 0;
    d.forcedWin = false;
    d.recording = false;
    d.Vcheck = m.Vtot;
    d.msRec = 0;
    d.nSamp = 0;
    d.breaths = 1;
    d.modelOn = true;
    int status = kRunCompleted;
    bool modelFailed = false;
    if (!targetsPlausible(m, d.muscles)) {
        status = kRunFailed;
        modelFailed = true;
    }
    d.inspDur = kStartInspDur;
    d.expDur = kStartExpDur;
    d.forcedStage = kBeforeForced;

    // The manoeuvre's windows move with holdTLC, so they are read afresh at each use.
    auto t0 = [&] { return d.tCycle; };
    auto T = [&] { return d.tCycle + kRiseStart + d.holdTLC + d.riseTime; };
    double& target = m.Pmus.target;
    int cls = m.integrationClass;

    do {
        if (view.StopRequested()) {
            RunSummary stopped;
            stopped.stopped = true;
            stopped.endTime = m.t;
            stopped.evaluations = m.evaluations - evaluationsBefore;
            return stopped;
        }
        const double t = m.t;

        // 1. Muscle pressure and integration class.
        if (t < kHoldEnd) {
            cls = kFinestClass;
            target = Pinsp;
        } else if (t < kReleaseStart) {
            cls = kSlowClass;
        } else if (t < kReleaseEnd) {
            cls = kBreathClass;
            target = (std::cos((t - kReleaseStart) * kPi / kReleaseTime) + 1) * 0.5 * Pinsp;
        } else if (t < kTidalStart) {
            cls = kRestClass;
            d.breaths = 1;
            rec.frc = static_cast<float>(m.Vtot);
            d.VbreathStart = m.Vtot;
            d.tCycle = t;
            d.inspiring = true;
            for (int k = 0; k < kLobeCount; ++k) {
                rec.lobeIntermediateR[0][k] = static_cast<float>(m.Rint[k]);
                rec.lobePeripheralR[0][k] = static_cast<float>(m.Rp[k]);
                rec.lobeVolume[0][k] = static_cast<float>(m.V[k]);
            }
        } else if (d.breaths < kManoeuvreBreath) {
            // Tidal breathing.
            if (d.inspiring) {
                if (m.Vtot - (kTidalVolumeBase + d.VbreathStart) >=
                    kTidalVolumePerSecond * m.Z * (d.inspDur + d.expDur)) {
                    d.inspDur = t - d.tCycle;
                    d.inspiring = false;
                } else {
                    if (m.Vtot - d.Vcheck < kStallVolume)
                        d.inspStep = d.inspStep + kPressureStepIncrease;
                    else
                        d.inspStep = d.inspStep - kPressureStepDecrease;
                    d.Vcheck = m.Vtot;
                    cls = kBreathClass;
                    d.relaxDiv =
                        d.expDur < kShortExpiration ? kSlowReleaseDivisor : kNormalReleaseDivisor;
                    // The patient cannot reach the tidal volume. A model that already failed
                    // stays a failure: its frozen volume would otherwise read as "dead".
                    if (target <= kDeepestTidalPressure) {
                        if (status == kRunCompleted) status = kTidalBreathingFailed;
                    } else
                        target = target - d.inspStep;
                }
            } else {
                d.inspStep = kTidalPressureStep;
                if (target < 0) {
                    if (d.relaxDiv > 1) d.relaxDiv -= 1;
                    cls = kSlowClass;
                    target = target + kTidalReleaseFactor * d.inspStep / d.relaxDiv;
                } else {
                    cls = kRestClass;
                    if (-m.Q0 < kBreathEndFlow * m.Z &&
                        t >= d.tCycle + d.inspDur + kMinExpiration) {
                        d.expDur = t - (d.tCycle + d.inspDur);
                        d.tCycle = t;
                        d.breaths += 1;
                        cls = kBreathClass;
                        d.VbreathStart = m.Vtot;
                        d.inspiring = true;
                        if (d.breaths == kFirstRecordedBreath) {
                            d.recording = true;
                            if (d.tRecStart == 0) d.tRecStart = t;
                        }
                    }
                }
            }
        } else {
            // The forced manoeuvre.
            cls = kSlowClass;
            d.forcedStage = kSlowExpiration;
            if (t < t0() + kSlowExpirationEnd) {
                if (t < t0() + kMinSlowExpiration || std::fabs(m.dVtot) >= kEmptyingFlow)
                    target = (1 - std::cos((t - t0()) * kPi / kSlowExpirationTime)) * 0.5 * Pexp;
                else
                    d.modelOn = false; // the lungs have stopped emptying
                target = target * volumeFactor(m.Vtot, m.VminCw.current);
                d.Phold = m.Pmus.current;
            } else if (t < t0() + kResume) {
                // pause
            } else if (t < t0() + kMaximalInspirationStart) {
                d.modelOn = true;
            } else if (t < t0() + kMaximalInspirationStart + d.holdTLC) {
                d.forcedStage = kMaximalInspiration;
                target =
                    d.Phold +
                    (Pinsp - d.Phold) *
                        (1 - std::cos((t - t0() - kMaximalInspirationStart) * kPi / d.holdTLC)) / 2;
                d.forcedWin = true;
                if (m.Vtot > rec.tlc) rec.tlc = static_cast<float>(m.Vtot);
            } else if (t < t0() + kRiseStart + d.holdTLC) {
                // Pause at total lung capacity, lengthened while the patient still breathes in.
                if (t > t0() + kLengthenFrom + d.holdTLC && m.dVtot > kStillInspiringFlow &&
                    d.holdTLC < kMaxHoldTLC)
                    d.holdTLC = d.holdTLC + kStepSeconds;
                if (m.Vtot > rec.tlc) rec.tlc = static_cast<float>(m.Vtot);
            } else if (t < T()) {
                d.forcedStage = kPressureRise;
                const double phase = (t - (t0() + kRiseStart + d.holdTLC)) * kPi / d.riseTime;
                target = (Pinsp + (Pexp - Pinsp) * (1 - std::cos(phase)) / 2) *
                         volumeFactor(m.Vtot, m.VminCw.current);
                cls = kForcedClass;
                d.relaxDiv = kRiseReleaseDivisor;
            } else if (d.forcedWin && t < T() + kMaxForced &&
                       (t < T() + kMinForced || -m.dVtot > endFlow)) {
                d.forcedStage = kForcedExpiration;
                target = Pexp * volumeFactor(m.Vtot, m.VminCw.current);
            } else {
                d.forcedStage = kReturnToRest;
                d.forcedWin = false;
                if (d.relaxDiv > 1) d.relaxDiv -= 1;
                if (target > Pinsp) {
                    target = target - kReturnReleaseFactor * d.inspStep / d.relaxDiv;
                } else if (m.Vtot > rec.frc + kLoopClosedShare * (rec.tlc - rec.frc)) {
                    cls = kRestClass;
                    d.recording = false;
                } else if (m.Vtot > rec.frc) {
                    cls = kSlowClass;
                }
            }
        }

        // 2. Where the state is stiff, more sub-steps.
        if (m.mainTransition) cls = kFinestClass;
        if (cls < kAirwayClass) {
            const double rL = m.VawL / m.VnomL.current, rR = m.VawR / m.VnomR.current;
            if (rL < kAirwayNearlyEmpty || rR < kAirwayNearlyEmpty || rL > kAirwayOverfilled ||
                rR > kAirwayOverfilled)
                cls = kAirwayClass;
        }
        for (int k = 0; k < kLobeCount; ++k)
            if (m.W.current[k] + kNearClosing > m.V[k] || m.V[k] / m.Vmax.current[k] > kNearMaximal)
                cls = kForcedClass;
        for (int k = 0; k < kLobeCount; ++k)
            if (m.W.current[k] + kVeryNearClosing > m.V[k] ||
                m.V[k] / m.Vmax.current[k] > kVeryNearMaximal)
                cls = kLobeEdgeClass;
        m.integrationClass = cls;

        // 3. Advance.
        if (d.modelOn && status == kRunCompleted) {
            ModelStep(m);
            if (m.failed) {
                status = kRunFailed;
                modelFailed = true;
                if (m.beepOnFailure) view.Beep();
            }
        } else {
            m.t = m.t + kStepSeconds;
        }

        // 4. The live clock, at a period that depends on the class.
        const double ms = std::nearbyint(kMsPerSecond * m.t);
        const int period = std::abs(kClockBasePeriod - kClockPeriodPerSubStep * subStepsOf(cls));
        if (std::fmod(ms, period) == 0 && (d.recording || d.tRecStart == 0))
            view.ShowRunClock(m.t - d.tRecStart);

        // 5. Recording.
        if (d.recording && status == kRunCompleted) {
            const double tn = m.t;
            d.msRec += 1;
            if (d.msRec % kVolumeTimePeriod == 0) {
                const int k = d.msRec / kVolumeTimePeriod;
                if (k <= kVolumeTimeSamples) {
                    rec.vtTime[k - 1] = static_cast<float>(d.msRec / kMsPerSecond);
                    rec.vtVolume[k - 1] = static_cast<float>(m.Vtot);
                    view.ShowLiveStep(m, rec, k);
                }
            }
            if (d.forcedWin && tn > t0() + kFev1At + d.holdTLC && rec.fev1 == 0) {
                rec.fev1 = static_cast<float>(m.Vtot);
                rec.flowAtFev1 = static_cast<float>(m.Q0);
            }
            const double sample = displayValue(m, displayVariable, lungPart);
            if (d.forcedWin) {
                if (m.Q0 < 0) rec.fet = static_cast<float>(rec.fet + kStepSeconds);
                if (loopSampleDue(tn, d.msRec, t0() + kRiseStart + d.holdTLC, T())) {
                    if (d.nSamp >= kFlowVolumeUsable) {
                        status = kRunFailed;
                    } else {
                        const int n = ++d.nSamp;
                        storeLoopFlow(rec.flowCurve, n, sample);
                        rec.volumeCurve[n - 1] = static_cast<float>(m.Vtot);
                        rec.tracheaCoefficient = static_cast<float>(m.Rt2.current);
                        rec.leftBronchusR = static_cast<float>(m.RL.current);
                        rec.rightBronchusR = static_cast<float>(m.RR.current);
                        for (int k = 0; k < kLobeCount; ++k) {
                            rec.lobeIntermediateR[n][k] = static_cast<float>(m.Rint[k]);
                            rec.lobePeripheralR[n][k] = static_cast<float>(m.Rp[k]);
                            rec.lobeVolume[n][k] = static_cast<float>(m.V[k]);
                            rec.lobeLimited[n][k] = m.Lim[k];
                        }
                    }
                }
            }
        }
    } while (m.t <= kMaxRunTime && m.t <= T() + kMaxAfterRise &&
             (m.t <= T() + kMinAfterRise || d.recording || std::fabs(m.Q0) >= kRestFlow));

    // End of run.
    RunSummary summary;
    summary.endTime = m.t;
    if (d.forcedStage < kReturnToRest && status == kRunCompleted)
        status = kRunFailed; // manoeuvre not completed
    if (modelFailed || m.failed) InitialiseModel(m);
    rec.runStatus = static_cast<float>(status);
    if (status != kRunCompleted)
        std::fill(std::begin(rec.volumeCurve), std::end(rec.volumeCurve), 0.0f);
    double parts = m.VawL + m.VawR;
    for (int k = 0; k < kLobeCount; ++k) parts += m.V[k];
    m.Vtot = parts;

    summary.status = status;
    summary.flowVolumeSamples = d.nSamp;
    summary.volumeTimeSamples = std::min(d.msRec / kVolumeTimePeriod, kVolumeTimeSamples);
    summary.modelFailed = modelFailed;
    summary.evaluations = m.evaluations - evaluationsBefore;
    return summary;
}

} // namespace pulmora

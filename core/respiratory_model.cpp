#include "core/respiratory_model.h"

#include <cmath>
#include <numbers>

#include "core/simulation_record.h"

namespace pulmora {

namespace {

constexpr double kPi = std::numbers::pi;

// The chest wall's shape at the norm, l: with the minimal volume 1.5 l and the compliance
// 10/3 l/kPa it makes the recoil 0.3 V - 1.722 / sqrt(V - 1.5) kPa.
inline double chestWallShape() {
    return kNorm.chestWallSteepness /
           (kNorm.chestWallElastance * std::sqrt(kNorm.chestWallMinVolume));
}

// An intermediate bronchus starts at this multiple of its base resistance.
constexpr double kStartRintFactor = 2.0;

// Settling at start-up: the patient is held without effort, then the inspiratory pressure rises
// along a half cosine until the end of the settling.
constexpr double kSettleHold = 0.5;     // s without effort, for the state to come to rest
constexpr double kSettleRiseTime = 2.0; // s of the half cosine from 0 to the full pressure
constexpr double kSettleEnd = 2.5;      // s: the settling ends at the full pressure

// Steps for which a new run's transition stays armed, so that its ramps run in the finest
// integration class even when a lobe's volume holds one back for a while.
constexpr int kTransitionSteps = 100;

// How close a ramped lobe may come to its own volume: the maximal volume stays above it (the
// recoil would be infinite there), the closing volume below it (the lobe would be shut).
constexpr double kMaxVolumeMargin = 0.01;      // l
constexpr double kClosingVolumeMargin = 0.001; // l

// The chest wall's recoil formula holds down to just above its minimal volume; below, the
// recoil is linear and steep, so that the chest wall still pushes back and the state stays
// finite.
constexpr double kChestWallFormulaFloor = 1.0001; // times VminCw
constexpr double kChestWallSteepSlope = 100;      // recoil -100 aCw V / cCw below it

// Lobe recoil: zero at this fraction of the maximal volume, infinite at 1 + this fraction.
constexpr double kRecoilFreeFraction = 0.17;
// The peripheral resistance is taken at least this far above the closing volume, l, so that it
// stays finite while the lobe is at its closing volume.
constexpr double kOpenVolumeMargin = 0.0001;

// Collapsible airways. Their filling ratio and volume are floored so that the elastic and the
// flow terms stay finite when an airway is squeezed empty.
constexpr double kMinFillingRatio = 0.001; // volume over nominal volume
constexpr double kMinAirwayVolume = 0.001; // l
// Resistance added to the side's intermediate bronchi in parallel for the airway's flow term,
// kPa s/l: the left's and the right's.
constexpr double kLeftAirwayExtraR = 0.4;
constexpr double kRightAirwayExtraR = 0.1;
// Share of that resistance times the airway's net inflow that adds to the airway's pressure.
constexpr double kAirwayFlowPressureShare = 0.05;

// The probe pressure above the first pleural pressure estimate, kPa: the lobe flows there give
// the slope for the secant step.
constexpr double kProbeStep = 0.05;

// The validity limits of the state after a sub-step: beyond them no patient breathes, and the
// equations lose meaning (recoil and resistances run off to infinity).
constexpr double kMaxExcessVolume = 2.0;     // gas compressed into a lobe, l
constexpr double kMinLobeVolume = 0.01;      // l
constexpr double kMaxLobeVolume = 6.0;       // l
constexpr double kMaxAirflow = 40.0;         // any lobe, main bronchus or mouth airflow, l/s
constexpr double kMinRecoil = 0.01;          // lobe elastic recoil, kPa
constexpr double kMaxRecoil = 10.0;          // kPa
constexpr double kMaxChestWallRecoil = 10.0; // kPa
constexpr double kMaxTotalVolume = 20.0;     // l

// The parameter groups whose ramps are armed together, each with its marker.
struct ScalarParameter {
    Ramped ModelState::*member;
    double marker;
};
struct LobeParameter {
    RampedLobes ModelState::*member;
    double marker;
};

constexpr LobeParameter kLobeGroup[] = {
    {&ModelState::Vmax, kMarkerZero}, {&ModelState::C, kMarkerZero},  {&ModelState::K, kMarkerZero},
    {&ModelState::W, kMarkerZero},    {&ModelState::Rm, kMarkerZero}, {&ModelState::S, kMarkerZero},
};
constexpr ScalarParameter kAirwayGroup[] = {
    {&ModelState::IL, kMarkerZero},         {&ModelState::IR, kMarkerZero},
    {&ModelState::RL, kMarkerUnchanged},    {&ModelState::RR, kMarkerUnchanged},
    {&ModelState::It, kMarkerZero},         {&ModelState::Rt1, kMarkerUnchanged},
    {&ModelState::Rt2, kMarkerUnchanged},   {&ModelState::VnomL, kMarkerUnchanged},
    {&ModelState::VnomR, kMarkerUnchanged}, {&ModelState::kL, kMarkerUnchanged},
    {&ModelState::kR, kMarkerUnchanged},
};
constexpr LobeParameter kChestLobeGroup[] = {
    {&ModelState::Poff, kMarkerUnchanged},
    {&ModelState::Rt, kMarkerZero},
};
constexpr ScalarParameter kChestGroup[] = {
    {&ModelState::Rcw, kMarkerZero},  {&ModelState::VminCw, kMarkerZero},
    {&ModelState::cCw, kMarkerZero},  {&ModelState::aCw, kMarkerZero},
    {&ModelState::Patm, kMarkerZero},
};

void setBoth(Ramped& p, double value) {
    p.current = p.target = value;
}

void prepare(Ramped& p, double marker) {
    p.start = p.current != p.target ? p.current : marker;
}
void prepare(RampedLobes& p, double marker) {
    for (int i = 0; i < kLobeCount; ++i)
        p.start[i] = p.current[i] != p.target[i] ? p.current[i] : marker;
}

// Sub-step k of N moves the value linearly from its ramp start to its target.
void ramp(Ramped& p, double marker, int k, double invN) {
    if (p.start != marker) p.current = p.start + (p.target - p.start) * k * invN;
}
void ramp(RampedLobes& p, double marker, int k, double invN) {
    for (int i = 0; i < kLobeCount; ++i)
        if (p.start[i] != marker) p.current[i] = p.start[i] + (p.target[i] - p.start[i]) * k * invN;
}

template <class Group, std::size_t N> void prepareGroup(ModelState& m, const Group (&group)[N]) {
    for (const auto& g : group) prepare(m.*g.member, g.marker);
}
template <class Group, std::size_t N>
void rampGroup(ModelState& m, const Group (&group)[N], int k, double invN) {
    for (const auto& g : group) ramp(m.*g.member, g.marker, k, invN);
}
template <class Group, std::size_t N> void settleGroup(ModelState& m, const Group (&group)[N]) {
    for (const auto& g : group) (m.*g.member).current = (m.*g.member).target;
}

bool anyRamping(const Ramped& p, double marker) {
    return p.start != marker;
}
bool anyRamping(const RampedLobes& p, double marker) {
    for (double s : p.start)
        if (s != marker) return true;
    return false;
}

double conductanceSum(const ModelState& m) {
    double H = 1.0 / m.Rcw.current;
    for (int i = 0; i < kLobeCount; ++i) H += 1.0 / m.Rt.current[i];
    return H;
}

void setParameterInitialValues(ModelState& m) {
    for (int i = 0; i < kLobeCount; ++i) {
        const double D = kLobeShare[i];
        m.Vmax.current[i] = m.Vmax.target[i] = kNorm.lobeMaxVolumePerShare * D;
        m.C.current[i] = m.C.target[i] = kNorm.lobeCompliance;
        m.K.current[i] = m.K.target[i] = kNorm.peripheralConductance;
        m.W.current[i] = m.W.target[i] = kNorm.closingVolumePerShare * D;
        m.Rm.current[i] = m.Rm.target[i] = kNorm.intermediateRTimesShare / D;
        m.S.current[i] = m.S.target[i] = kNorm.bronchusStiffness;
        m.Rt.current[i] = m.Rt.target[i] = kNorm.tissueRTimesShare / D;
    }
    setBoth(m.Rcw, kNorm.chestWallR);
    setBoth(m.VminCw, kNorm.chestWallMinVolume);
    setBoth(m.cCw, kNorm.chestWallCompliance);
    setBoth(m.aCw, chestWallShape());
    setBoth(m.Patm, kNorm.atmosphericPressure);
    m.kL.current = m.kR.current = kNorm.airwayCompliance;
    setBoth(m.RL, kNorm.mainBronchusR);
    setBoth(m.RR, kNorm.mainBronchusR);
    setBoth(m.IL, kNorm.mainBronchusI);
    setBoth(m.IR, kNorm.mainBronchusI);
    setBoth(m.It, kNorm.trachealI);
    setBoth(m.Rt1, kNorm.trachealR1);
    setBoth(m.Rt2, kNorm.trachealR2);
    setBoth(m.Pmus, 0.0);
    setBoth(m.Pmouth, 0.0);
    m.VnomL.current = m.VnomR.current = kNorm.collapsibleDeadVolume;
    m.muscles = MusclePressures{};
    m.Z = 1.0;
}

void setStateInitialValues(ModelState& m) {
    m.Vtot = kNorm.startTotalVolume;
    m.VawL = m.VawR = kNorm.startAirwayVolume;
    for (int i = 0; i < kLobeCount; ++i) {
        m.V[i] = (m.Vtot - m.VawL - m.VawR) * kLobeShare[i];
        m.X[i] = m.F[i] = m.dV[i] = 0;
        m.Rint[i] = kStartRintFactor * m.Rm.current[i];
        m.Lim[i] = 0;
    }
    m.QL = m.QR = m.Q0 = m.dVtot = m.PawL = m.PawR = m.Pnode = 0;
}

// The validity limits of the state after a sub-step. Written so that NaN fails every test.
bool stateValid(const ModelState& m) {
    for (int i = 0; i < kLobeCount; ++i) {
        if (!(m.X[i] <= kMaxExcessVolume)) return false;
        if (!(m.V[i] >= kMinLobeVolume && m.V[i] <= kMaxLobeVolume)) return false;
        if (!(std::fabs(m.F[i]) <= kMaxAirflow) || !(std::fabs(m.dV[i]) <= kMaxAirflow))
            return false;
        if (!(m.Pel[i] >= kMinRecoil && m.Pel[i] <= kMaxRecoil)) return false;
    }
    if (!(std::fabs(m.Q0) <= kMaxAirflow) || !(std::fabs(m.QL) <= kMaxAirflow)) return false;
    if (!(m.Pcw <= kMaxChestWallRecoil) || !(m.Vtot <= kMaxTotalVolume)) return false;
    // Not limits of the model, but a non-finite value anywhere is a failed step too.
    return std::isfinite(m.QR) && std::isfinite(m.VawL) && std::isfinite(m.VawR) &&
           std::isfinite(m.Ppl) && std::isfinite(m.Pcw) && std::isfinite(m.Vtot) &&
           std::isfinite(m.Pnode) && std::isfinite(m.dVtot);
}

bool accept(ModelState& m, const SolverResult& r) {
    m.evaluations += static_cast<std::uint64_t>(r.evaluations);
    if (r.failure == SolverFailure::None) return true;
    m.failed = true;
    m.beepOnFailure = r.failure == SolverFailure::IterationCap;
    return false;
}

// The lobe flows at P (stored), and kProbeStep higher (probe, for the slope).
bool solveWithProbe(ModelState& m, double P, double dPL, double dPR) {
    const LobeSolverInputs in{m.Palv, m.Poff.current, m.Rp, m.Rm.current, m.S.current};
    const SolverPairResult r =
        SolveLobeFlowsWithProbe(P, kProbeStep, dPL, dPR, in, {m.F, m.Lim, m.Rint}, m.Fprobe);
    return accept(m, r.update) && accept(m, r.probe);
}

bool solve(ModelState& m, double P, double dPL, double dPR) {
    const LobeSolverInputs in{m.Palv, m.Poff.current, m.Rp, m.Rm.current, m.S.current};
    return accept(m, SolveLobeFlows(SolverMode::Update, P, dPL, dPR, in, {m.F, m.Lim, m.Rint}));
}

} // namespace

ModelState::ModelState() {
    setParameterInitialValues(*this);
    VnomL.target = VnomR.target = kNorm.collapsibleDeadVolume;
    kL.target = kR.target = kNorm.airwayCompliance;
    Poff.current.fill(0.0);
    Poff.target = kDefaultPleuralOffset;
    setStateInitialValues(*this);
    for (const auto& g : kLobeGroup) (this->*g.member).start.fill(g.marker);
    for (const auto& g : kChestLobeGroup) (this->*g.member).start.fill(g.marker);
    for (const auto& g : kAirwayGroup) (this->*g.member).start = g.marker;
    for (const auto& g : kChestGroup) (this->*g.member).start = g.marker;
    Pmus.start = Pmouth.start = kMarkerUnchanged;
    cbrtOf.fill(std::nan(""));
}

void InitialiseModel(ModelState& m) {
    setParameterInitialValues(m);
    setStateInitialValues(m);
    m.mainTransition = m.lobeTransition = m.airwayTransition = m.chestTransition = false;
    m.failed = m.beepOnFailure = false;
    m.t = 0;
    m.integrationClass = kStartClass;

    // Settle: held without effort, then the inspiratory pressure rises along a half cosine, so
    // the patient ends inflated and held; the run's settling releases it.
    const double Pinsp = m.muscles.Pinsp;
    do {
        m.Pmus.target =
            m.t < kSettleHold
                ? 0.0
                : (1 - std::cos((m.t - kSettleHold) * kPi / kSettleRiseTime)) * 0.5 * Pinsp;
        ModelStep(m);
    } while (m.t <= kSettleEnd && !m.failed);
}

MusclePressures SetParameterTargets(ModelState& m, const SimulationRecord& reference,
                                    const SimulationRecord& run) {
    auto p = [&](int row, int column) {
        return (double{run.parameterMatrix[row][column]} / 100.0) *
               (double{reference.parameterMatrix[row][column]} / 100.0);
    };
    auto q = [&](int k) {
        return (double{run.options[k - 1]} / 100.0) * (double{reference.options[k - 1]} / 100.0);
    };
    constexpr int kLeft = lungPartRow(kLeftLung), kRight = lungPartRow(kRightLung),
                  kBoth = lungPartRow(kBothLungs);
    // A lobe's factor: its own row times its lung's row times the both-lungs row.
    auto lobeFactor = [&](int i, int column) {
        const int lungRow = i < 2 ? kLeft : kRight;
        return p(lungPartRow(i + 1), column) * p(lungRow, column) * p(kBoth, column);
    };

    m.Rt2.target = kNorm.trachealR2 * p(kBoth, kColumnMainAirwayR);
    m.RL.target =
        kNorm.mainBronchusR * (p(kLeft, kColumnMainAirwayR) * p(kLeft, kColumnMainAirwayR));
    m.RR.target =
        kNorm.mainBronchusR * (p(kRight, kColumnMainAirwayR) * p(kRight, kColumnMainAirwayR));
    constexpr double sideVnom = kNorm.sideDeadVolumeShare * kNorm.collapsibleDeadVolume;
    m.VnomL.target = sideVnom * p(kBoth, kColumnDeadVolume) * p(kLeft, kColumnDeadVolume);
    m.kL.target =
        kNorm.airwayCompliance * p(kBoth, kColumnDeadVolume) * p(kLeft, kColumnDeadVolume);
    m.VnomR.target = sideVnom * p(kBoth, kColumnDeadVolume) * p(kRight, kColumnDeadVolume);
    m.kR.target =
        kNorm.airwayCompliance * p(kBoth, kColumnDeadVolume) * p(kRight, kColumnDeadVolume);

    double Z = 0;
    for (int i = 0; i < kLobeCount; ++i) {
        const double D = kLobeShare[i];
        const double P4 = lobeFactor(i, kColumnPeripheralR);
        m.Rm.target[i] = (kNorm.intermediateRTimesShare / D) * lobeFactor(i, kColumnMiddleBronchiR);
        m.S.target[i] = kNorm.bronchusStiffness * lobeFactor(i, kColumnStiffness);
        m.K.target[i] = kNorm.peripheralConductance / (P4 * P4);
        m.W.target[i] = kNorm.closingVolumePerShare * D * lobeFactor(i, kColumnClosingVolume);
        m.Vmax.target[i] = kNorm.lobeMaxVolumePerShare * D * lobeFactor(i, kColumnSize);
        m.C.target[i] = kNorm.lobeCompliance * lobeFactor(i, kColumnCompliance);
        m.Rt.target[i] = kNorm.tissueRTimesShare / D;
        Z += D * lobeFactor(i, kColumnSize);
    }
    m.Z = Z;
    m.VminCw.target = kNorm.chestWallMinVolume * Z;
    m.aCw.target = chestWallShape() * Z;
    m.cCw.target = kNorm.chestWallCompliance * Z;
    m.Rcw.target = kNorm.chestWallR;
    m.Patm.target = kNorm.atmosphericPressure;
    m.It.target = kNorm.trachealI;
    m.IL.target = m.IR.target = kNorm.mainBronchusI;
    m.Rt1.target = kNorm.trachealR1;
    m.Poff.target = kDefaultPleuralOffset;

    m.muscles = MusclePressures{kNorm.expiratoryPressure * q(kOptionExpirationDepth),
                                kNorm.inspiratoryPressure * q(kOptionInspirationDepth),
                                kNorm.pressureRiseRate * q(kOptionExpirationRapidity),
                                kNorm.endExpiratoryFlow * q(kOptionEndExpirationFlow)};
    return m.muscles;
}

void BeginTransition(ModelState& m) {
    m.mainTransition = m.lobeTransition = m.airwayTransition = m.chestTransition = true;
    m.transitionCounter = kTransitionSteps;
    m.Poff.current = m.Poff.target = kDefaultPleuralOffset;
    m.failed = m.beepOnFailure = false;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// The step is compiled for plain x86-64, so its arithmetic is SSE code on the low halves of the
// vector registers. Code that ran before it with 256-bit AVX instructions and did not clear
// the upper halves (libraries the window loads do this) leaves them dirty; until they are
// cleared, every SSE instruction depends on, and merges into, the whole register. Clearing
// them once per step costs a few cycles. BM_ModelStepAfterDirtyUpper (bench/model_bench.cpp)
// measured it on a 2-core Xeon with AVX-512, release build, CPU time per step: 1.32 us at 2
// sub-steps and 9.43 us at 15 after a dirty write, as without one (1.27 and 9.33 us); with the
// clearing removed, 2.95 and 21.2 us, 2.3 times slower.
__attribute__((target("avx"))) static void clearUpperVectorHalves() {
    __builtin_ia32_vzeroupper();
}
#endif

void ModelStep(ModelState& m) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    static const bool hasAvx = __builtin_cpu_supports("avx");
    if (hasAvx) clearUpperVectorHalves();
#endif
    const int N = subStepsOf(m.integrationClass);
    const double dt = kStepSeconds / N;
    const double invN = 1.0 / N;
    double H = conductanceSum(m);

    // Ramp starts. A group's ramps apply only in the steps that prepared them.
    prepare(m.Pmus, kMarkerUnchanged);
    prepare(m.Pmouth, kMarkerUnchanged);
    const bool lobeRamps = m.mainTransition && m.lobeTransition;
    const bool airwayRamps = m.mainTransition && m.airwayTransition;
    const bool chestRamps = m.mainTransition && m.chestTransition;
    if (lobeRamps) prepareGroup(m, kLobeGroup);
    if (airwayRamps) prepareGroup(m, kAirwayGroup);
    bool resistanceRamps = false;
    if (chestRamps) {
        prepareGroup(m, kChestLobeGroup);
        prepareGroup(m, kChestGroup);
        resistanceRamps = anyRamping(m.Rt, kMarkerZero) || anyRamping(m.Rcw, kMarkerZero);
    }

    for (int k = 1; k <= N; ++k) {
        m.t += dt;

        // Parameters and pressures for this sub-step.
        ramp(m.Pmus, kMarkerUnchanged, k, invN);
        ramp(m.Pmouth, kMarkerUnchanged, k, invN);
        if (lobeRamps) {
            rampGroup(m, kLobeGroup, k, invN);
            for (int i = 0; i < kLobeCount; ++i) {
                if (m.Vmax.current[i] < m.V[i] + kMaxVolumeMargin)
                    m.Vmax.current[i] = m.V[i] + kMaxVolumeMargin;
                if (m.W.current[i] > m.V[i] - kClosingVolumeMargin)
                    m.W.current[i] = m.V[i] - kClosingVolumeMargin;
            }
        }
        if (airwayRamps) rampGroup(m, kAirwayGroup, k, invN);
        if (chestRamps) {
            rampGroup(m, kChestLobeGroup, k, invN);
            rampGroup(m, kChestGroup, k, invN);
        }
        if (resistanceRamps) H = conductanceSum(m);

        // Chest wall: steep but finite below its minimal volume.
        const double VminCw = m.VminCw.current, aCw = m.aCw.current, cCw = m.cCw.current;
        if (m.Vtot > kChestWallFormulaFloor * VminCw)
            m.Pcw = (m.Vtot - aCw / std::sqrt(m.Vtot / VminCw - 1)) / cCw;
        else
            m.Pcw = -kChestWallSteepSlope * aCw * m.Vtot / cCw;

        // Lobe recoil, alveolar pressure and peripheral resistance.
        for (int i = 0; i < kLobeCount; ++i) {
            const double theta = (m.V[i] / m.Vmax.current[i] - kRecoilFreeFraction) * kPi / 2;
            m.Pel[i] = std::tan(theta) / m.C.current[i];
            m.Palv[i] = m.Patm.current * m.X[i] / m.V[i];
            const double W = m.W.current[i];
            const double Ve = m.V[i] > W + kOpenVolumeMargin ? m.V[i] : W + kOpenVolumeMargin;
            // W changes only while the lobe's parameters ramp, so its root is kept.
            if (!(m.cbrtOf[i] == W)) {
                m.cbrtW[i] = std::cbrt(W);
                m.cbrtOf[i] = W;
            }
            const double d = std::cbrt(Ve) - m.cbrtW[i];
            m.Rp[i] = 1 / (m.K.current[i] * (d * d * d * d));
        }

        // Collapsible airways: pressure relative to the pleural pressure, from their filling
        // and the flow through them (lobe flows of the previous sub-step).
        const double F1 = m.F[0], F2 = m.F[1], F3 = m.F[2], F4 = m.F[3], F5 = m.F[4];
        double dPL, dPR;
        {
            const double VnomL = m.VnomL.current;
            double r = m.VawL / VnomL;
            if (r < kMinFillingRatio) r = kMinFillingRatio;
            const double Va = m.VawL > kMinAirwayVolume ? m.VawL : kMinAirwayVolume;
            const double EL = std::fabs(r - 1) * (1 - 1 / r) * VnomL / m.kL.current;
            const double Rv =
                (1 / (1 / m.Rm.current[0] + 1 / m.Rm.current[1]) + kLeftAirwayExtraR) *
                (VnomL + Va) / Va;
            dPL = EL + kAirwayFlowPressureShare * Rv * (m.QL - F1 - F2);
        }
        {
            const double VnomR = m.VnomR.current;
            double r = m.VawR / VnomR;
            if (r < kMinFillingRatio) r = kMinFillingRatio;
            const double Va = m.VawR > kMinAirwayVolume ? m.VawR : kMinAirwayVolume;
            const double ER = std::fabs(r - 1) * (1 - 1 / r) * VnomR / m.kR.current;
            const double Rv =
                (1 / (1 / m.Rm.current[2] + 1 / m.Rm.current[3] + 1 / m.Rm.current[4]) +
                 kRightAirwayExtraR) *
                (VnomR + Va) / Va;
            dPR = ER + kAirwayFlowPressureShare * Rv * (m.QR - F3 - F4 - F5);
        }

        // Pleural pressure: a first estimate, the lobe flows there and kProbeStep higher, then
        // one secant step towards the pressure where the chest wall and the lobes agree.
        const double Rcw = m.Rcw.current;
        double sumA = 0;
        for (int i = 0; i < kLobeCount; ++i) {
            m.A[i] = (m.Palv[i] - m.Poff.current[i] - m.Pel[i]) / m.Rt.current[i];
            sumA += m.A[i];
        }
        const double G = H - 1 / Rcw;
        const double Pmus = m.Pmus.current;
        double Qaw = (m.QL - F1 - F2) + (m.QR - F3 - F4 - F5);
        const double P0 = ((sumA + Qaw) * Rcw + m.Pcw + Pmus) / (Rcw * G + 1);
        if (!solveWithProbe(m, P0, dPL, dPR)) return;
        double slope = 0;
        for (int i = 0; i < kLobeCount; ++i) slope += (m.Fprobe[i] - m.F[i]) / kProbeStep;
        Qaw = (m.QL - m.F[0] - m.F[1]) + (m.QR - m.F[2] - m.F[3] - m.F[4]);
        const double P1 = ((sumA + Qaw) * Rcw + m.Pcw + Pmus) / (Rcw * G + 1);
        m.Ppl = (P0 * slope + P1 * H) / (slope + H);
        if (!solve(m, m.Ppl, dPL, dPR)) return;

        m.PawL = m.Ppl + dPL;
        m.PawR = m.Ppl + dPR;
        const double inflowL = m.QL - m.F[0] - m.F[1];
        const double inflowR = m.QR - m.F[2] - m.F[3] - m.F[4];
        m.dVtot = inflowL + inflowR;
        for (int i = 0; i < kLobeCount; ++i) {
            m.dV[i] = m.A[i] - m.Ppl / m.Rt.current[i];
            m.dVtot += m.dV[i];
            m.PplLobe[i] = m.Ppl + m.Poff.current[i];
        }

        // Bifurcation pressure: it makes the inertial changes of QL and QR add up to Q0's.
        const double IL = m.IL.current, IR = m.IR.current, It = m.It.current;
        const double gL = (std::fabs(m.QL) + 1) * m.RL.current * m.QL;
        const double gR = (std::fabs(m.QR) + 1) * m.RR.current * m.QR;
        const double g0 = (std::fabs(m.Q0) * m.Rt2.current + m.Rt1.current) * m.Q0;
        const double Pmouth = m.Pmouth.current;
        m.Pnode = ((m.PawL + gL) * It / IL + Pmouth + (m.PawR + gR) * It / IR - g0) /
                  (It / IL + 1 + It / IR);

        m.QL = m.QL + dt * (m.Pnode - m.PawL - gL) / IL;
        m.QR = m.QR + dt * (m.Pnode - m.PawR - gR) / IR;
        m.Q0 = m.Q0 + dt * (Pmouth - m.Pnode - g0) / It;

        m.VawL = m.VawL + dt * (m.QL - m.F[0] - m.F[1]);
        m.VawR = m.VawR + dt * (m.QR - m.F[2] - m.F[3] - m.F[4]);
        m.Vtot = m.Vtot + dt * m.dVtot;
        for (int i = 0; i < kLobeCount; ++i) {
            m.X[i] = m.X[i] + dt * (m.F[i] - m.dV[i]);
            m.V[i] = m.V[i] + dt * m.dV[i];
        }

        if (!stateValid(m)) {
            m.failed = true;
            return;
        }
    }

    // End of step: the groups reach their targets, except where a lobe's volume still keeps
    // its new maximal or closing volume from being reached.
    if (m.mainTransition) {
        if (m.lobeTransition) {
            m.lobeTransition = false;
            for (int i = 0; i < kLobeCount; ++i) {
                if (m.V[i] + kMaxVolumeMargin <= m.Vmax.target[i]) {
                    m.Vmax.current[i] = m.Vmax.target[i];
                } else {
                    m.Vmax.current[i] = m.V[i] + kMaxVolumeMargin;
                    m.lobeTransition = true;
                }
                m.C.current[i] = m.C.target[i];
                m.K.current[i] = m.K.target[i];
                m.Rm.current[i] = m.Rm.target[i];
                m.S.current[i] = m.S.target[i];
                if (m.V[i] - kClosingVolumeMargin >= m.W.target[i]) {
                    m.W.current[i] = m.W.target[i];
                } else {
                    m.W.current[i] = m.V[i] - kClosingVolumeMargin;
                    m.lobeTransition = true;
                }
            }
        }
        if (m.airwayTransition) {
            settleGroup(m, kAirwayGroup);
            m.airwayTransition = false;
        }
        if (m.chestTransition) {
            settleGroup(m, kChestLobeGroup);
            settleGroup(m, kChestGroup);
            m.chestTransition = false;
        }
    }
    m.transitionCounter -= 1;
    if (!m.lobeTransition && m.transitionCounter < 0) m.mainTransition = false;
    m.Pmus.current = m.Pmus.target;
    m.Pmouth.current = m.Pmouth.target;
}

} // namespace pulmora

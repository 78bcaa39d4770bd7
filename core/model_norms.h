#pragma once
// The norm patient: every parameter value of the respiratory model at 100 %, with its unit.
// Start-up (InitialiseModel) sets these values; a run's targets (SetParameterTargets) are these
// values times the run's and the reference's percentages. A lobe's entry is per unit of its
// share D of the lungs (kLobeShare): "per share" entries are multiplied by D, "times share"
// entries divided by it.
//
// Units: litres, l/s, kPa with the atmosphere at 100, seconds.

namespace pulmora {

struct ModelNorms {
    // Lobes.

    // Maximal lobe volume per unit share, l (Vmax = 6.2 D); the recoil tends to infinity at
    // 1.17 Vmax.
    static constexpr double lobeMaxVolumePerShare = 6.2;
    // Lobe compliance factor, no unit: the lobe's elastic recoil pressure is divided by it.
    static constexpr double lobeCompliance = 1.0;
    // Peripheral airway conductance coefficient, (kPa s)^-1 l^-1/3: the peripheral resistance
    // is 1 / (K (cbrt V - cbrt W)^4).
    static constexpr double peripheralConductance = 500.0;
    // Lobe closing volume per unit share, l: the peripheral airways shut as the lobe empties
    // to it.
    static constexpr double closingVolumePerShare = 0.36;
    // Intermediate bronchus base resistance times the share, kPa s/l (Rm = 0.0567 / D).
    static constexpr double intermediateRTimesShare = 0.0567;
    // Stiffness of the intermediate bronchus wall, kPa: the transmural pressure scale of its
    // collapse.
    static constexpr double bronchusStiffness = 0.4;
    // Lobe tissue resistance times the share, kPa s/l (Rt = 0.04 / D).
    static constexpr double tissueRTimesShare = 0.04;

    // Chest wall. At the norm its recoil is 0.3 V - 1.722 / sqrt(V - 1.5) kPa above 1.5 l.

    // Chest wall resistance, kPa s/l.
    static constexpr double chestWallR = 0.03;
    // Volume the chest wall cannot be compressed to: its recoil falls without bound towards
    // it, l.
    static constexpr double chestWallMinVolume = 1.5;
    // Chest wall compliance, l/kPa: the recoil is the chest wall's volume term over it.
    static constexpr double chestWallCompliance = 10.0 / 3.0;
    // 1 / chestWallCompliance, kPa/l, as the chest wall's shape is written.
    static constexpr double chestWallElastance = 0.3;
    // The recoil's fall towards the minimal volume, 1.722 / sqrt(V - Vmin), kPa l^1/2.
    static constexpr double chestWallSteepness = 1.722;
    // Atmospheric pressure, kPa; it turns a lobe's compressed excess gas volume into alveolar
    // pressure (Boyle: Palv = Patm X / V).
    static constexpr double atmosphericPressure = 100.0;

    // Collapsible airways and main airways.

    // Nominal volume of each collapsible airway at start-up, l.
    static constexpr double collapsibleDeadVolume = 0.032;
    // A run's targets give each side this share of collapsibleDeadVolume as its nominal volume.
    static constexpr double sideDeadVolumeShare = 0.5;
    // Compliance divisor of each collapsible airway, l/kPa: its elastic pressure is
    // |r - 1| (1 - 1/r) Vnom / k, with r its volume over its nominal volume.
    static constexpr double airwayCompliance = 0.0032;
    // Main bronchus resistance, kPa s/l; its pressure drop is (|Q| + 1) R Q, so it grows with
    // the airflow.
    static constexpr double mainBronchusR = 0.00057;
    // Main bronchus inertance, kPa s^2/l.
    static constexpr double mainBronchusI = 0.0025;
    // Tracheal inertance, kPa s^2/l.
    static constexpr double trachealI = 0.00056;
    // Tracheal laminar resistance, kPa s/l.
    static constexpr double trachealR1 = 0.000067;
    // Tracheal turbulent coefficient, kPa s^2/l^2.
    static constexpr double trachealR2 = 0.0454575;

    // Respiratory muscles (the manoeuvre options 1 ... 4 scale them).

    // Maximal expiratory muscle pressure, kPa.
    static constexpr double expiratoryPressure = 3.54;
    // Maximal inspiratory muscle pressure, kPa (negative).
    static constexpr double inspiratoryPressure = -2.5;
    // Rate of rise of the forced-expiration pressure, kPa/s.
    static constexpr double pressureRiseRate = 68.04;
    // Emptying rate of the lungs below which the forced expiration ends, l/s.
    static constexpr double endExpiratoryFlow = 0.025;

    // Start-up state, before the settling of InitialiseModel.

    // Lobes plus collapsible airways, l.
    static constexpr double startTotalVolume = 3.13;
    // Each collapsible airway, l.
    static constexpr double startAirwayVolume = 0.06;
};

// Read as kNorm.entry; the entries are compile-time constants.
inline constexpr ModelNorms kNorm{};

} // namespace pulmora

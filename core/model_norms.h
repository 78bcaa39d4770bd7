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
    double lobeMaxVolumePerShare = 6.2;   // maximal lobe volume per unit share, l (Vmax = 6.2 D);
                                          // the recoil tends to infinity at 1.17 Vmax
    double lobeCompliance = 1.0;          // lobe compliance factor, no unit: the lobe's elastic
                                          // recoil pressure is divided by it
    double peripheralConductance = 500.0; // peripheral airway conductance coefficient,
                                          // (kPa s)^-1 l^-1/3: the peripheral resistance is
                                          // 1 / (K (cbrt V - cbrt W)^4)
    double closingVolumePerShare = 0.36;  // lobe closing volume per unit share, l: the
                                          // peripheral airways shut as the lobe empties to it
    double intermediateRTimesShare = 0.0567; // intermediate bronchus base resistance times the
                                             // share, kPa s/l (Rm = 0.0567 / D)
    double bronchusStiffness = 0.4;  // stiffness of the intermediate bronchus wall, kPa: the
                                     // transmural pressure scale of its collapse
    double tissueRTimesShare = 0.04; // lobe tissue resistance times the share, kPa s/l
                                     // (Rt = 0.04 / D)

    // Chest wall. At the norm its recoil is 0.3 V - 1.722 / sqrt(V - 1.5) kPa above 1.5 l.
    double chestWallR = 0.03;                // chest wall resistance, kPa s/l
    double chestWallMinVolume = 1.5;         // volume the chest wall cannot be compressed to:
                                             // its recoil falls without bound towards it, l
    double chestWallCompliance = 10.0 / 3.0; // chest wall compliance, l/kPa: the recoil is the
                                             // chest wall's volume term over it
    double chestWallElastance = 0.3;    // 1 / chestWallCompliance, kPa/l, as the shape writes it
    double chestWallSteepness = 1.722;  // kPa l^1/2: the recoil's fall towards the minimal
                                        // volume, 1.722 / sqrt(V - Vmin)
    double atmosphericPressure = 100.0; // kPa; it turns a lobe's compressed excess gas volume
                                        // into alveolar pressure (Boyle: Palv = Patm X / V)

    // Collapsible airways and main airways.
    double collapsibleDeadVolume = 0.032; // nominal volume of each collapsible airway at
                                          // start-up, l
    double sideDeadVolumeShare = 0.5;     // a run's targets give each side this share of
                                          // collapsibleDeadVolume as its nominal volume
    double airwayCompliance = 0.0032;     // compliance divisor of each collapsible airway, l/kPa:
                                          // its elastic pressure is |r - 1| (1 - 1/r) Vnom / k
    double mainBronchusR = 0.00057;       // main bronchus resistance, kPa s/l; its pressure drop
                                          // is (|Q| + 1) R Q, so it grows with the airflow
    double mainBronchusI = 0.0025;        // main bronchus inertance, kPa s^2/l
    double trachealI = 0.00056;           // tracheal inertance, kPa s^2/l
    double trachealR1 = 0.000067;         // tracheal laminar resistance, kPa s/l
    double trachealR2 = 0.0454575;        // tracheal turbulent coefficient, kPa s^2/l^2

    // Respiratory muscles (the manoeuvre options 1 ... 4 scale them).
    double expiratoryPressure = 3.54;  // maximal expiratory muscle pressure, kPa
    double inspiratoryPressure = -2.5; // maximal inspiratory muscle pressure, kPa (negative)
    double pressureRiseRate = 68.04;   // rate of rise of the forced-expiration pressure, kPa/s
    double endExpiratoryFlow = 0.025;  // mouth airflow below which the forced expiration
                                       // ends, l/s

    // Start-up state, before the settling of InitialiseModel.
    double startTotalVolume = 3.13;  // lobes plus collapsible airways, l
    double startAirwayVolume = 0.06; // each collapsible airway, l
};

inline constexpr ModelNorms kNorm{};

} // namespace pulmora

#pragma once
// Predicted values, limits of normal and z-scores from the GLI reference equations: GLI Global
// 2022 (race-neutral) for FEV1, FVC and FEV1/FVC, GLI 2021 static lung volumes for FRC, TLC, ERV
// and VC. Both use the LMS method; the tables (data/reference-equations/) are compiled in.

#include <string>

#include "results/patient.h"

namespace pulmora {

enum class Measure { Fev1, Fvc, Fev1Fvc, Frc, Tlc, Erv, Vc };

constexpr double kLimitZ = 1.645; // LLN and ULN: the 5th and 95th percentiles

// The median M, coefficient of variation S and skewness L for one person and measure.
struct Lms {
    double M = 0;
    double S = 0;
    double L = 1;
};

struct ReferenceValue {
    bool available = false; // false outside the equation's age range (never extrapolated)
    std::string reason;     // why not available, in the user's terms
    Lms lms;
    double predicted = 0; // M
    double lln = 0;       // the value at z = -1.645
    double uln = 0;       // the value at z = +1.645
};

// "FEV1", "FVC", "FEV1/FVC", "FRC", "TLC", "ERV", "VC".
const char* measureName(Measure measure);

// The equation's age range in years (the first and last row of its spline table).
double firstAge(Measure measure, Sex sex);
double lastAge(Measure measure, Sex sex);

// The LMS values, predicted value and limits of normal of a measure for a patient. Ages between
// two rows of the spline table interpolate linearly between them; an age outside the table, or
// a patient outside the profile's ranges, gives no value and the reason.
ReferenceValue referenceValue(Measure measure, const PatientProfile& patient);

// The value at a standard normal deviate z: M (1 + L S z)^(1/L).
double valueAtZ(const Lms& lms, double z);
// The z-score of an observed value: ((x / M)^L - 1) / (L S). NaN for x <= 0.
double zScore(const Lms& lms, double x);
// 100 x / M.
double percentPredicted(const Lms& lms, double x);

} // namespace pulmora

/*
 * Computes GLI predicted values, limits of normal and z-scores from compiled-in coefficient and
 * spline tables. referenceValue first checks the patient, then picks the spline table by measure
 * (spirometry from the Global 2022 rows, lung volumes from the 2021 volume rows) and rejects ages
 * outside it. It interpolates the spline row at the patient's age and combines it with the
 * coefficient row to get M, S and L. valueAtZ turns those into the limits of normal. zScore and
 * percentPredicted work on any Lms. Both row lookups match the measure's table name and the sex's
 * name as strings.
 */
#include "results/reference_values.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <limits>
#include <span>
#include <string_view>

namespace pulmora {

namespace {

// One age of a spline table. Rows must be in ascending age for the binary search in splineAt. M
// and S are added inside the exponent of their equation, L is added directly.
struct SplineRow {
    double age;
    double M;
    double S;
    double L;
};

// One row of gli-global-2022/coefficients.csv with its spline table.
struct GlobalCoefficients {
    const char* measure;
    const char* sex;
    // The `Ln` coefficients multiply the natural logarithm of height or age in years.
    double mIntercept, mLnHeight, mLnAge;
    double sIntercept, sLnAge;
    double lIntercept, lLnAge;
    std::span<const SplineRow> spline;
};

// One row of gli-2021-volumes/coefficients.csv with its spline table; a `*Ln` flag says the
// covariate enters as its natural logarithm.
struct VolumeCoefficients {
    const char* measure;
    const char* sex;
    double mIntercept, mAge;
    // Each flag picks the raw covariate or its natural logarithm for the coefficient just before
    // it.
    bool mAgeLn;
    double mHeight;
    bool mHeightLn;
    double sIntercept, sAge;
    bool sAgeLn;
    double l;
    std::span<const SplineRow> spline;
};

#include "results/gli_tables.inc"

// The spellings in the tables' measure column. A change here must match gli_tables.inc, or no row
// is found.
const char* tableName(Measure measure) {
    switch (measure) {
    case Measure::Fev1:
        return "fev1";
    case Measure::Fvc:
        return "fvc";
    case Measure::Fev1Fvc:
        return "fev1-fvc";
    case Measure::Frc:
        return "frc";
    case Measure::Tlc:
        return "tlc";
    case Measure::Erv:
        return "erv";
    case Measure::Vc:
        return "vc";
    }
    return "";
}

bool isSpirometry(Measure measure) {
    return measure == Measure::Fev1 || measure == Measure::Fvc || measure == Measure::Fev1Fvc;
}

// A linear search on both names. The assert marks that a match is always expected.
const GlobalCoefficients& globalRow(Measure measure, Sex sex) {
    for (const GlobalCoefficients& row : kGlobal2022)
        if (std::string_view(row.measure) == tableName(measure) &&
            std::string_view(row.sex) == sexName(sex))
            return row;
    assert(false && "every spirometric measure has a row for each sex");
    return kGlobal2022[0];
}

const VolumeCoefficients& volumeRow(Measure measure, Sex sex) {
    for (const VolumeCoefficients& row : kVolumes2021)
        if (std::string_view(row.measure) == tableName(measure) &&
            std::string_view(row.sex) == sexName(sex))
            return row;
    assert(false && "every lung volume has a row for each sex");
    return kVolumes2021[0];
}

// The measure alone decides which of the two table families is searched.
std::span<const SplineRow> splineOf(Measure measure, Sex sex) {
    return isSpirometry(measure) ? globalRow(measure, sex).spline : volumeRow(measure, sex).spline;
}

// The spline row at `age`, interpolated linearly between the two rows around it. The caller
// has checked that age lies within the table.
SplineRow splineAt(std::span<const SplineRow> table, double age) {
    // upper_bound gives the first row strictly older than `age`. An age equal to a row's age
    // therefore gets w = 0 and that row's values. For rows at 10 and 11 years and age 10.25, lo is
    // the 10 row and w = 0.25. An age below the first row would make `upper - 1` invalid, which is
    // why the caller checks the range first.
    const auto upper = std::upper_bound(table.begin(), table.end(), age,
                                        [](double a, const SplineRow& r) { return a < r.age; });
    if (upper == table.end()) return table.back(); // exactly the last row
    const SplineRow& hi = *upper;
    const SplineRow& lo = *(upper - 1);
    const double w = (age - lo.age) / (hi.age - lo.age);
    return {age, lo.M + w * (hi.M - lo.M), lo.S + w * (hi.S - lo.S), lo.L + w * (hi.L - lo.L)};
}

// Up to six significant digits with no trailing zeros: 3 gives "3", 95.5 gives "95.5".
std::string number(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.6g", v);
    return buffer;
}

} // namespace

const char* measureName(Measure measure) {
    switch (measure) {
    case Measure::Fev1:
        return "FEV1";
    case Measure::Fvc:
        return "FVC";
    case Measure::Fev1Fvc:
        return "FEV1/FVC";
    case Measure::Frc:
        return "FRC";
    case Measure::Tlc:
        return "TLC";
    case Measure::Erv:
        return "ERV";
    case Measure::Vc:
        return "VC";
    }
    return "";
}

// Both read the ends of a table, which must be non-empty and sorted by age.
double firstAge(Measure measure, Sex sex) {
    return splineOf(measure, sex).front().age;
}
double lastAge(Measure measure, Sex sex) {
    return splineOf(measure, sex).back().age;
}

ReferenceValue referenceValue(Measure measure, const PatientProfile& patient) {
    ReferenceValue out;
    // A patient outside the profile's ranges is reported before any age-range check.
    if (const auto problem = patientProblem(patient)) {
        out.reason = *problem;
        return out;
    }
    const double a = patient.age, h = patient.height;
    const std::span<const SplineRow> table = splineOf(measure, patient.sex);
    // Both ends are inclusive. An age equal to the last row is taken from that row unchanged.
    if (a < table.front().age || a > table.back().age) {
        out.reason = std::string(isSpirometry(measure) ? "GLI Global 2022" : "GLI 2021") +
                     " gives " + measureName(measure) + " for ages " + number(table.front().age) +
                     " ... " + number(table.back().age) + " years only";
        return out;
    }
    const SplineRow s = splineAt(table, a);
    Lms lms;
    if (isSpirometry(measure)) {
        const GlobalCoefficients& c = globalRow(measure, patient.sex);
        // Spirometry: M and S are exponentials of a linear form in ln(height) and ln(age) plus the
        // spline term. L stays linear.
        lms.M = std::exp(c.mIntercept + c.mLnHeight * std::log(h) + c.mLnAge * std::log(a) + s.M);
        lms.S = std::exp(c.sIntercept + c.sLnAge * std::log(a) + s.S);
        lms.L = c.lIntercept + c.lLnAge * std::log(a) + s.L;
    } else {
        const VolumeCoefficients& c = volumeRow(measure, patient.sex);
        // Lung volumes: each covariate enters raw or logged, as its flag says. L is a constant
        // plus the spline term.
        const double fa = c.mAgeLn ? std::log(a) : a;
        const double fh = c.mHeightLn ? std::log(h) : h;
        const double sa = c.sAgeLn ? std::log(a) : a;
        lms.M = std::exp(c.mIntercept + c.mAge * fa + c.mHeight * fh + s.M);
        lms.S = std::exp(c.sIntercept + c.sAge * sa + s.S);
        lms.L = c.l + s.L;
    }
    out.available = true;
    out.lms = lms;
    out.predicted = lms.M;
    out.lln = valueAtZ(lms, -kLimitZ);
    out.uln = valueAtZ(lms, kLimitZ);
    return out;
}

double valueAtZ(const Lms& lms, double z) {
    // As L goes to 0 the power form tends to M exp(S z). This branch also avoids dividing by L.
    // For M = 4, S = 0.1, L = 1 and z = -1.645, the general form gives 4 x (1 - 0.1645) = 3.342.
    if (std::fabs(lms.L) < 1e-12) return lms.M * std::exp(lms.S * z);
    return lms.M * std::pow(1 + lms.L * lms.S * z, 1 / lms.L);
}

double zScore(const Lms& lms, double x) {
    // The negated comparisons also turn a NaN in x, M or S into NaN.
    if (!(x > 0) || !(lms.M > 0) || !(lms.S > 0)) return std::numeric_limits<double>::quiet_NaN();
    if (std::fabs(lms.L) < 1e-12) return std::log(x / lms.M) / lms.S;
    return (std::pow(x / lms.M, lms.L) - 1) / (lms.L * lms.S);
}

double percentPredicted(const Lms& lms, double x) {
    // Nothing guards M here: x = 3 with M = 4 gives 75.
    return 100 * x / lms.M;
}

} // namespace pulmora

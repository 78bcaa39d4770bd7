/*
 * Reads, checks and describes patient profiles. parsePatient splits the text at its two commas,
 * reads both numbers with parseNumber, and then applies the same range check as patientProblem. It
 * writes to `out` only after every step has passed.
 */
#include "results/patient.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <system_error>

namespace pulmora {

namespace {

// Up to 6 significant digits, no trailing zeros: 46, 8.25, 165.5.
std::string shortNumber(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.6g", v);
    return buffer;
}

// In fixed format there is no exponent, sign '+' or space, so "4e1" stops after "4" and fails the
// end test. The whole text must be consumed, and a NaN or infinity is refused.
bool parseNumber(std::string_view text, double& out) {
    if (text.empty()) return false;
    const char* first = text.data();
    const char* last = first + text.size();
    const auto [end, error] = std::from_chars(first, last, out, std::chars_format::fixed);
    return error == std::errc() && end == last && std::isfinite(out);
}

} // namespace

const char* sexName(Sex sex) {
    // Any value other than Male reads as "female".
    return sex == Sex::Male ? "male" : "female";
}

std::optional<std::string> patientProblem(const PatientProfile& patient) {
    // This catches a value cast into Sex outside its two enumerators.
    if (patient.sex != Sex::Female && patient.sex != Sex::Male)
        return std::string("sex must be female or male");
    // Negated tests make NaN fail as well.
    if (!(patient.age >= kMinAge && patient.age <= kMaxAge))
        return "age " + shortNumber(patient.age) + " years is outside " + shortNumber(kMinAge) +
               " ... " + shortNumber(kMaxAge) + " years";
    if (!(patient.height >= kMinHeight && patient.height <= kMaxHeight))
        return "height " + shortNumber(patient.height) + " cm is outside " +
               shortNumber(kMinHeight) + " ... " + shortNumber(kMaxHeight) + " cm";
    return std::nullopt;
}

std::string parsePatient(std::string_view text, PatientProfile& out) {
    // Exactly two commas are needed. For "female,46,165", comma1 = 6 and comma2 = 9, so age is
    // substr(7, 2) = "46" and height is "165".
    const std::size_t comma1 = text.find(',');
    const std::size_t comma2 =
        comma1 == std::string_view::npos ? comma1 : text.find(',', comma1 + 1);
    if (comma2 == std::string_view::npos || text.find(',', comma2 + 1) != std::string_view::npos)
        return "expected SEX,AGE,HEIGHT (for example female,46,165), got \"" + std::string(text) +
               "\"";
    const std::string_view sex = text.substr(0, comma1);
    const std::string_view age = text.substr(comma1 + 1, comma2 - comma1 - 1);
    const std::string_view height = text.substr(comma2 + 1);
    PatientProfile p;
    // Compared exactly, with no trimming or case folding, so "Female" and " male" are refused.
    if (sex == "female")
        p.sex = Sex::Female;
    else if (sex == "male")
        p.sex = Sex::Male;
    else
        return "sex must be female or male, got \"" + std::string(sex) + "\"";
    if (!parseNumber(age, p.age))
        return "age must be a number of years, got \"" + std::string(age) + "\"";
    if (!parseNumber(height, p.height))
        return "height must be a number of cm, got \"" + std::string(height) + "\"";
    if (const auto problem = patientProblem(p)) return *problem;
    // Only reached when everything passed, so a refused text leaves `out` unchanged.
    out = p;
    return {};
}

std::string describePatient(const PatientProfile& patient) {
    return std::string(sexName(patient.sex)) + ", " + shortNumber(patient.age) + " years, " +
           shortNumber(patient.height) + " cm";
}

} // namespace pulmora

#pragma once
// The patient whose examination is read: sex, age and height, which the reference equations
// need. Plain values; the checks say which range holds.

#include <optional>
#include <string>
#include <string_view>

namespace pulmora {

enum class Sex { Female, Male };

// The ranges a profile may take: spirometry's equations cover ages 3 ... 95, the lung-volume
// equations 5 ... 80 (outside those their values are not given, see reference_values.h).
constexpr double kMinAge = 3, kMaxAge = 95;               // years
constexpr double kMinHeight = 100, kMaxHeight = 220;      // cm
constexpr double kMinVolumesAge = 5, kMaxVolumesAge = 80; // years

struct PatientProfile {
    Sex sex = Sex::Female;
    double age = 46;     // years
    double height = 165; // cm

    bool operator==(const PatientProfile&) const = default;
};

// The default patient: female, 46 years, 165 cm.
inline constexpr PatientProfile kDefaultPatient{};

// Empty when the profile is within the ranges; otherwise the reason, naming the range that
// holds ("age 2 years is outside 3 ... 95 years"). NaN and infinities are out of range.
std::optional<std::string> patientProblem(const PatientProfile& patient);

// "female" or "male".
const char* sexName(Sex sex);

// Reads "SEX,AGE,HEIGHT" (SEX female or male, AGE years, HEIGHT cm, plain decimal numbers) into
// `out` and returns an empty string, or returns the reason the text is refused.
std::string parsePatient(std::string_view text, PatientProfile& out);

// "female, 46 years, 165 cm".
std::string describePatient(const PatientProfile& patient);

} // namespace pulmora

/*
 * Writes a patient profile into a record's reserved bytes and reads it back. storePatient lays
 * down the tag, version, sex code, both doubles and a check over the first 24 bytes. storedPatient
 * accepts the bytes only when the tag, version, zero padding, check, sex code and ranges all
 * agree. patientOf and setPatient apply these two across the history's slots.
 */
#include "results/patient_record.h"

#include <array>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>

#include "core/simulation_record.h"

namespace pulmora {

namespace {

constexpr std::array<std::uint8_t, 4> kTag{'P', 'T', 'N', 'T'};
constexpr int kVersionByte = 4, kSexByte = 5, kAgeByte = 8, kHeightByte = 16, kCheckByte = 24;
constexpr std::uint8_t kFemaleCode = 1, kMaleCode = 2;

// 32-bit FNV-1a with its standard offset basis and prime; the unsigned multiply wraps modulo 2^32.
std::uint32_t fnv1a(const std::uint8_t* bytes, int count) {
    std::uint32_t h = 2166136261u;
    for (int i = 0; i < count; ++i) {
        h ^= bytes[i];
        h *= 16777619u;
    }
    return h;
}

// Byte i holds bits 8i ... 8i+7, least significant first, so the bytes are the same on any host.
void putU64(std::uint8_t* out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint64_t getU64(const std::uint8_t* in) {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= std::uint64_t{in[i]} << (8 * i);
    return v;
}
void putU32(std::uint8_t* out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t getU32(const std::uint8_t* in) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t{in[i]} << (8 * i);
    return v;
}

bool holdsTag(const SimulationRecord& record) {
    return std::memcmp(record.reserved, kTag.data(), kTag.size()) == 0;
}

} // namespace

std::optional<PatientProfile> storedPatient(const SimulationRecord& record) {
    const std::uint8_t* b = record.reserved;
    if (!holdsTag(record) || b[kVersionByte] != kPatientTagVersion || b[6] != 0 || b[7] != 0)
        return std::nullopt;
    // The check is over bytes 0 ... 23, so any change to the tag, version, sex or numbers fails
    // here.
    if (getU32(b + kCheckByte) != fnv1a(b, kCheckByte)) return std::nullopt;
    PatientProfile p;
    if (b[kSexByte] == kFemaleCode)
        p.sex = Sex::Female;
    else if (b[kSexByte] == kMaleCode)
        p.sex = Sex::Male;
    else
        return std::nullopt;
    // The 64 bits are reinterpreted as an IEEE double; a NaN or out-of-range result is then
    // refused by patientProblem.
    p.age = std::bit_cast<double>(getU64(b + kAgeByte));
    p.height = std::bit_cast<double>(getU64(b + kHeightByte));
    if (patientProblem(p)) return std::nullopt;
    return p;
}

void storePatient(SimulationRecord& record, const PatientProfile& patient) {
    assert(!patientProblem(patient) && "only a profile within its ranges is stored");
    std::uint8_t* b = record.reserved;
    if (patient == kDefaultPatient) {
        // The bytes are cleared only when they carry our tag, so another program's bytes stay
        // untouched.
        if (holdsTag(record)) std::memset(b, 0, kPatientBytes);
        return;
    }
    // Zeroing first leaves bytes 6 and 7 at zero, which storedPatient demands. The check is
    // written last, over bytes already in place.
    std::memset(b, 0, kPatientBytes);
    std::memcpy(b, kTag.data(), kTag.size());
    b[kVersionByte] = kPatientTagVersion;
    b[kSexByte] = patient.sex == Sex::Male ? kMaleCode : kFemaleCode;
    putU64(b + kAgeByte, std::bit_cast<std::uint64_t>(patient.age));
    putU64(b + kHeightByte, std::bit_cast<std::uint64_t>(patient.height));
    putU32(b + kCheckByte, fnv1a(b, kCheckByte));
}

PatientProfile patientOf(const RunHistory& history) {
    // Scanning from slot 0 lets the reference's profile win over those of the runs.
    for (int s = 0; s < kHistorySlots; ++s)
        if (const auto p = storedPatient(history.slot(s))) return *p;
    return kDefaultPatient;
}

void setPatient(RunHistory& history, const PatientProfile& patient) {
    for (int s = 0; s < kHistorySlots; ++s) storePatient(history.slot(s), patient);
}

} // namespace pulmora

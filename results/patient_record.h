#pragma once
// The patient profile kept with the simulation: in the reserved bytes of each record (40 bytes
// at record byte 123640, which no computation writes or reads and which every copy, file and
// history command carries whole). Nothing specified changes, nor the file's size.
//
// Layout within the reserved bytes (little-endian):
//   0 ...  3  tag "PTNT"
//   4         version, 1
//   5         sex: 1 female, 2 male
//   6 ...  7  zero
//   8 ... 15  age, years, IEEE double
//  16 ... 23  height, cm, IEEE double
//  24 ... 27  check: FNV-1a (32 bits) of bytes 0 ... 23
//  28 ... 39  not used, never written
// A record whose bytes do not hold exactly this (a file from elsewhere: zeros, another program's
// bytes, a later version, a value out of range) has the default patient. The default patient is
// stored as no tag at all: its bytes are left as they are (or cleared of our own tag), so the
// standard history and the teaching cases, made for the default patient, keep every byte.

#include <optional>

#include "results/patient.h"

namespace pulmora {

struct RunHistory;
struct SimulationRecord;

constexpr int kPatientTagVersion = 1;
constexpr int kPatientBytes = 28; // bytes 0 ... 27 of the reserved bytes

// The profile the record holds, or nothing when its reserved bytes are not our tag.
std::optional<PatientProfile> storedPatient(const SimulationRecord& record);

// Writes the profile into the record's reserved bytes. The default patient removes our tag
// (bytes 0 ... 27 become zero when, and only when, they held one); other bytes stay as they were.
// A profile out of range is a programming error (check with patientProblem first).
void storePatient(SimulationRecord& record, const PatientProfile& patient);

// The patient of a history: the reference's (slot 0) when it holds one, else that of the first
// of slots 1 ... 4 that holds one (so a standard reference put back by "ref.Default" does not
// lose it), else the default patient.
PatientProfile patientOf(const RunHistory& history);

// Gives all five slots the profile.
void setPatient(RunHistory& history, const PatientProfile& patient);

} // namespace pulmora

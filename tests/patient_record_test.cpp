/*
 * Checks how a patient profile is kept in the reserved bytes of a SimulationRecord and carried
 * through history operations and file images. storePatient writes a tagged block at the start of
 * reserved. For the default patient it removes that block but leaves bytes that are not its tag
 * untouched. storedPatient returns a profile only when the tag and the stored values all check
 * out. The later tests drive a started session through runs, rebasing, deletion, restore,
 * encoding, decoding and a stopped run, and check with patientOf that the profile survives each
 * step.
 */
#include "results/patient_record.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/simulation_record.h"
#include "files/file_commands.h"
#include "results/history_commands.h"
#include "results/session.h"
#include "started_session.h"

using namespace pulmora;

namespace {

using testing_support::startedSession;

} // namespace

TEST(PatientRecord, RoundTripAndDefault) {
    SimulationRecord r{};
    std::memset(&r, 0, sizeof r);
    EXPECT_FALSE(storedPatient(r));
    const PatientProfile p{Sex::Male, 12.37, 150.5};
    storePatient(r, p);
    ASSERT_TRUE(storedPatient(r));
    EXPECT_EQ(*storedPatient(r), p);
    EXPECT_EQ(std::memcmp(r.reserved, "PTNT\x01\x02", 6), 0);
    // Storing a patient fills only the first kPatientBytes of reserved; every byte after them
    // stays zero.
    for (int i = kPatientBytes; i < kReservedBytes; ++i) EXPECT_EQ(r.reserved[i], 0);
    // The default patient is no tag: the bytes become zero again.
    storePatient(r, kDefaultPatient);
    for (int i = 0; i < kReservedBytes; ++i) EXPECT_EQ(r.reserved[i], 0);
    EXPECT_FALSE(storedPatient(r));
}

TEST(PatientRecord, OtherBytesMeanTheDefaultPatientAndAreKept) {
    SimulationRecord r{};
    std::memset(&r, 0, sizeof r);
    // Fills reserved with the pattern 37·i + 1, wrapped to a byte, which does not begin with the
    // tag.
    for (int i = 0; i < kReservedBytes; ++i) r.reserved[i] = static_cast<std::uint8_t>(37 * i + 1);
    std::uint8_t before[kReservedBytes];
    std::memcpy(before, r.reserved, sizeof before);
    EXPECT_FALSE(storedPatient(r));
    // Storing the default over bytes that are not a tag must leave them exactly as they were.
    storePatient(r, kDefaultPatient);
    EXPECT_EQ(std::memcmp(before, r.reserved, sizeof before), 0) << "garbage is carried";
    // Our tag with a damaged byte, another version, or a value out of range: the default.
    storePatient(r, PatientProfile{Sex::Male, 30, 180});
    // Flipping bit 4 of any of these bytes of a tagged block, whether inside the tag or after it,
    // must make storedPatient find no patient.
    for (int byte : {5, 6, 9, 17, 24}) {
        SimulationRecord damaged = r;
        damaged.reserved[byte] ^= 0x10;
        EXPECT_FALSE(storedPatient(damaged)) << "byte " << byte;
    }
    SimulationRecord later = r;
    // Byte 4 set to 2 in place of the stored value must also read as no patient.
    later.reserved[4] = 2;
    EXPECT_FALSE(storedPatient(later));
}

TEST(PatientRecord, SurvivesTheHistoryCommands) {
    auto s = startedSession();
    const PatientProfile p{Sex::Male, 70, 170};
    setPatient(*s->history, p);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(PerformRun(*s).status, 1);
    RunHistory& h = *s->history;
    // Every one of the kHistorySlots slots must carry the tag, not only the three just run,
    // because setPatient works on the whole history.
    for (int slot = 0; slot < kHistorySlots; ++slot) EXPECT_EQ(storedPatient(h.slot(slot)), p);
    // Use as reference.
    h.selectedRun = 2;
    // After rebasing on run 2, slot 0 must carry the patient as well.
    RebaseRunsOn(h, 2);
    EXPECT_EQ(patientOf(h), p);
    EXPECT_EQ(storedPatient(h.slot(0)), p);
    // Delete.
    h.selectedRun = 1;
    ASSERT_TRUE(DeleteSelectedRun(h, kBothLungs));
    EXPECT_EQ(patientOf(h), p);
    // ref.Default: the standard reference (no tag) replaces slot 0.
    RestoreAbsoluteRunValues(h);
    // With slot 0's reserved bytes cleared, patientOf must still return the patient, so it does
    // not depend on slot 0 alone.
    std::memset(h.slot(0).reserved, 0, kReservedBytes);
    EXPECT_EQ(patientOf(h), p);
    // A run after it is the patient's too.
    ASSERT_EQ(PerformRun(*s).status, 1);
    EXPECT_EQ(storedPatient(h.slot(1)), p);
    // Save and open.
    std::vector<std::uint8_t> image(kHistoryBytes);
    // The image is kHistoryBytes long, and decodeHistorySlots must accept it and give back the
    // same patient.
    encodeHistorySlots(h, image);
    auto opened = makeRunHistory();
    ASSERT_TRUE(decodeHistorySlots(image, *opened));
    EXPECT_EQ(patientOf(*opened), p);
    // A run stopped part way puts the history back (restore), patient included.
    struct StopAtOnce : RunObserver {
        bool StopRequested() override { return true; }
    } stop;
    EXPECT_TRUE(PerformRun(*s, &stop).stopped);
    EXPECT_EQ(patientOf(h), p);
    // Back to the default patient: no tag anywhere.
    setPatient(h, kDefaultPatient);
    for (int slot = 0; slot < kHistorySlots; ++slot) EXPECT_FALSE(storedPatient(h.slot(slot)));
    EXPECT_EQ(patientOf(h), kDefaultPatient);
}

TEST(PatientRecord, TheDefaultPatientLeavesEveryByteOfARun) {
    auto tagged = startedSession();
    auto plain = startedSession();
    ASSERT_EQ(PerformRun(*plain).status, 1);
    // One session is left at the default patient and the other is set to it explicitly; their
    // first runs must match byte for byte, so the default adds nothing to a record.
    setPatient(*tagged->history, kDefaultPatient);
    ASSERT_EQ(PerformRun(*tagged).status, 1);
    EXPECT_EQ(
        std::memcmp(&plain->history->slot(1), &tagged->history->slot(1), sizeof(SimulationRecord)),
        0);
}

TEST(PatientRecord, AFileWithOtherReservedBytesOpensWithTheDefaultPatientAndLosesNothing) {
    auto s = startedSession();
    ASSERT_EQ(PerformRun(*s).status, 1);
    std::vector<std::uint8_t> image(kHistoryBytes);
    encodeHistorySlots(*s->history, image);
    // Overwrites the reserved bytes of every slot in the encoded image, located at
    // slot·kRecordBytes plus the field's offset, with a pattern that is not the tag.
    for (int slot = 0; slot < kHistorySlots; ++slot)
        for (int i = 0; i < kReservedBytes; ++i)
            image[slot * kRecordBytes + offsetof(SimulationRecord, reserved) + i] =
                static_cast<std::uint8_t>(0xA5 ^ (i * 7));
    auto opened = makeRunHistory();
    ASSERT_TRUE(loadHistoryImage(image, "other.spi", *opened).ok);
    EXPECT_EQ(patientOf(*opened), kDefaultPatient);
    // Kept as read through a save.
    CountRunsAfterLoading(*opened);
    std::vector<std::uint8_t> saved(kHistoryBytes);
    encodeHistorySlots(*opened, saved);
    EXPECT_EQ(saved, image);
}

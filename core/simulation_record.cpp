/*
 * Keeps the five-slot run history and converts records to and from their file image. Slots are
 * reached through an index-checked accessor, and a slot counts as holding a run by its first
 * volume-loop sample, which is what emptying a slot clears. Encoding walks a fixed table of byte
 * regions: float regions are written byte by byte, least significant first, whatever the host byte
 * order, while byte regions are copied unchanged. A history image is the five record images back
 * to back, slot 0 first.
 */
#include "core/simulation_record.h"

#include <cassert>
#include <cstring>

namespace pulmora {

RunHistory::RunHistory() {
    // Zeroing every byte leaves all five slots empty by holdsRun until a run is recorded or
    // loaded.
    std::memset(records.data(), 0, sizeof(records));
}

SimulationRecord& RunHistory::slot(int s) {
    assert(s >= 0 && s < kHistorySlots && "history slots are numbered 0 ... 4");
    return records[s];
}

const SimulationRecord& RunHistory::slot(int s) const {
    // Reuses the checked non-const accessor; the const is cast away only for the call, and the
    // reference is returned as const.
    return const_cast<RunHistory*>(this)->slot(s);
}

std::unique_ptr<RunHistory> makeRunHistory() {
    return std::make_unique<RunHistory>();
}

bool holdsRun(const SimulationRecord& record) {
    // A run whose first loop volume is exactly 0.0 is taken as an empty slot, which is why
    // emptySlot only has to zero the curves.
    return record.volumeCurve[0] != 0.0f;
}

void emptySlot(SimulationRecord& record) {
    std::memset(record.volumeCurve, 0, sizeof(record.volumeCurve));
    std::memset(record.flowCurve, 0, sizeof(record.flowCurve));
}

void clearForRun(SimulationRecord& record) {
    std::memset(record.vtTime, 0, sizeof(record.vtTime));
    std::memset(record.vtVolume, 0, sizeof(record.vtVolume));
    emptySlot(record);
}

void resetParameterCopies(RunHistory& history) {
    for (auto& record : history.records)
        for (auto& row : record.parameterMatrix)
            for (int c = 0; c < kColumnCount; ++c) row[c] = 100.0f;
}

int countRuns(const RunHistory& history) {
    int count = 0;
    // Only slots 1 ... 3 are counted, so a run in slot 4 never adds to the count and the result
    // stays within 0 ... 3.
    for (int s = kNewestRunSlot; s <= kShownRuns; ++s)
        if (holdsRun(history.slot(s))) ++count;
    return count;
}

namespace {

constexpr int kByteBits = 8;

// The byte layout as runs of floats and of bytes; together they cover the record exactly.
struct Region {
    std::size_t offset; // first byte
    std::size_t bytes;  // length
    bool floats;        // 4-byte little-endian IEEE values, else raw bytes
};

// Float and byte regions alternate: lobeLimited through padding and the reserved bytes are raw,
// everything else is floats, up to the end of the options.
constexpr Region kRegions[] = {
    {0, offsetof(SimulationRecord, lobeLimited), true},
    {offsetof(SimulationRecord, lobeLimited),
     offsetof(SimulationRecord, tracheaCoefficient) - offsetof(SimulationRecord, lobeLimited),
     false},
    {offsetof(SimulationRecord, tracheaCoefficient),
     offsetof(SimulationRecord, reserved) - offsetof(SimulationRecord, tracheaCoefficient), true},
    {offsetof(SimulationRecord, reserved),
     offsetof(SimulationRecord, parameterMatrix) - offsetof(SimulationRecord, reserved), false},
    {offsetof(SimulationRecord, parameterMatrix),
     kRecordBytes - offsetof(SimulationRecord, parameterMatrix), true},
};

constexpr bool regionsCoverRecord() {
    std::size_t next = 0;
    for (const Region& r : kRegions) {
        if (r.offset != next) return false;
        // encodeRecord and decodeRecord step through float regions 4 bytes at a time, so a float
        // region must start and end on a multiple of 4.
        if (r.floats && (r.offset % 4 != 0 || r.bytes % 4 != 0)) return false;
        next = r.offset + r.bytes;
    }
    return next == kRecordBytes;
}
static_assert(regionsCoverRecord(), "the byte image must cover every byte of the record once");

} // namespace

void encodeRecord(const SimulationRecord& record, std::span<std::uint8_t, kRecordBytes> out) {
    const auto* base = reinterpret_cast<const unsigned char*>(&record);
    for (const Region& r : kRegions) {
        if (!r.floats) {
            std::memcpy(out.data() + r.offset, base + r.offset, r.bytes);
            continue;
        }
        // For example, 1.0f has the bits 0x3F800000 and is written as the bytes 00 00 80 3F.
        for (std::size_t i = r.offset; i < r.offset + r.bytes; i += 4) {
            std::uint32_t bits;
            std::memcpy(&bits, base + i, 4);
            out[i] = static_cast<std::uint8_t>(bits);
            out[i + 1] = static_cast<std::uint8_t>(bits >> kByteBits);
            out[i + 2] = static_cast<std::uint8_t>(bits >> (2 * kByteBits));
            out[i + 3] = static_cast<std::uint8_t>(bits >> (3 * kByteBits));
        }
    }
}

void decodeRecord(std::span<const std::uint8_t, kRecordBytes> in, SimulationRecord& record) {
    auto* base = reinterpret_cast<unsigned char*>(&record);
    for (const Region& r : kRegions) {
        if (!r.floats) {
            std::memcpy(base + r.offset, in.data() + r.offset, r.bytes);
            continue;
        }
        for (std::size_t i = r.offset; i < r.offset + r.bytes; i += 4) {
            // Reassembles the four bytes least significant first, the reverse of encodeRecord.
            const std::uint32_t bits = std::uint32_t{in[i]} |
                                       std::uint32_t{in[i + 1]} << kByteBits |
                                       std::uint32_t{in[i + 2]} << (2 * kByteBits) |
                                       std::uint32_t{in[i + 3]} << (3 * kByteBits);
            std::memcpy(base + i, &bits, 4);
        }
    }
}

void encodeHistorySlots(const RunHistory& history, std::span<std::uint8_t> out) {
    assert(out.size() == kHistoryBytes && "a history image is exactly five records");
    // Slot s goes to the slice starting at s * kRecordBytes, for example slot 2 at byte 248,544.
    for (int s = 0; s < kHistorySlots; ++s)
        encodeRecord(history.records[s], std::span<std::uint8_t, kRecordBytes>(
                                             out.data() + s * kRecordBytes, kRecordBytes));
}

bool decodeHistorySlots(std::span<const std::uint8_t> in, RunHistory& history) {
    // The size is checked before any record is written; runCount and selectedRun are left alone
    // either way, so they must be set again after a load, for instance with countRuns.
    if (in.size() != kHistoryBytes) return false;
    for (int s = 0; s < kHistorySlots; ++s)
        decodeRecord(
            std::span<const std::uint8_t, kRecordBytes>(in.data() + s * kRecordBytes, kRecordBytes),
            history.records[s]);
    return true;
}

} // namespace pulmora

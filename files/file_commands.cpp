/*
 * Checks and loads simulation history images, and works out the names the file commands show or
 * refuse. openSimulationFile reads at most one byte past a history through readAtMost.
 * loadHistoryImage then checks the size, decodes into a fresh history and scans every slot with
 * firstNonFiniteValue before it copies the records into the caller's history.
 * checkHistoryCanBeOpened runs the same scan before a save, so a saved file passes it again when
 * opened. CountRunsAfterLoading sets the run count and selection afterwards, because loading
 * replaces only the records.
 */
#include "files/file_commands.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "core/simulation_record.h"

namespace pulmora {

namespace {

std::string quoted(const std::string& path) {
    return "\"" + path + "\"";
}

std::string fileName(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

// Offset of the first non-finite float among `count` floats at `first`, or -1.
long scan(const SimulationRecord& record, const float* first, std::size_t count) {
    // The result is the distance between byte pointers, so it counts bytes from the start of the
    // record: with 4-byte floats, the third float of a block that starts at byte 16 gives 24.
    for (std::size_t i = 0; i < count; ++i)
        if (!std::isfinite(first[i]))
            return static_cast<long>(reinterpret_cast<const unsigned char*>(first + i) -
                                     reinterpret_cast<const unsigned char*>(&record));
    return -1;
}

} // namespace

long firstNonFiniteValue(const SimulationRecord& r) {
    // The curves, the per-lobe tables, the scalars from the tracheal coefficient to the display
    // variable, the used matrix columns and the options; the spare curve only travels.
    struct Block {
        const float* first;
        std::size_t count;
    };
    // The scalar block's count is the byte distance from tracheaCoefficient to reserved divided by
    // sizeof(float). It covers every field laid out between them, so each such field must be a
    // float.
    const Block blocks[] = {
        {r.vtTime, kVolumeTimeSamples},
        {r.vtVolume, kVolumeTimeSamples},
        {r.volumeCurve, kFlowVolumeSamples},
        {r.flowCurve, kFlowVolumeSamples},
        {&r.lobeIntermediateR[0][0], std::size_t{kLobeTableRows} * kLobeCount},
        {&r.lobePeripheralR[0][0], std::size_t{kLobeTableRows} * kLobeCount},
        {&r.lobeVolume[0][0], std::size_t{kLobeTableRows} * kLobeCount},
        {&r.tracheaCoefficient,
         (offsetof(SimulationRecord, reserved) - offsetof(SimulationRecord, tracheaCoefficient)) /
             sizeof(float)},
        {r.options, kOptionCount},
    };
    // The first hit in the listed order is returned, blocks first and matrix rows after.
    for (const Block& b : blocks)
        if (const long at = scan(r, b.first, b.count); at >= 0) return at;
    // Each matrix row is scanned only over its first kColumnCount floats.
    for (int row = 0; row < kLungPartCount; ++row)
        if (const long at = scan(r, r.parameterMatrix[row], kColumnCount); at >= 0) return at;
    return -1;
}

FileResult loadHistoryImage(std::span<const std::uint8_t> image, const std::string& path,
                            RunHistory& history) {
    // The buffer holds at most one byte past a history, so a longer file's true size is unknown.
    // The message then says "more than" and shows the limit itself.
    if (image.size() != kHistoryBytes)
        return {false, "The file " + quoted(path) + " is not a simulation file: it holds " +
                           (image.size() > kHistoryBytes ? "more than " : "") +
                           std::to_string(std::min(image.size(), kHistoryBytes)) +
                           " bytes, a simulation file exactly 621360."};
    // Decoded aside first, so that a damaged file changes nothing.
    auto loaded = makeRunHistory();
    // Decoding into a separate history keeps the caller's history untouched until every slot has
    // passed the scan below.
    decodeHistorySlots(image, *loaded);
    for (int s = 0; s < kHistorySlots; ++s)
        if (const long at = firstNonFiniteValue(loaded->slot(s)); at >= 0)
            return {false, "The file " + quoted(path) + " is damaged: record " + std::to_string(s) +
                               " holds a value that is not a number (byte " + std::to_string(at) +
                               " of the record)."};
    // Only the records are copied; runCount and selectedRun keep their old values until
    // CountRunsAfterLoading runs.
    history.records = loaded->records;
    return {true, {}};
}

FileResult openSimulationFile(const std::string& path, RunHistory& history) {
    // One byte more than a history tells a longer file without reading all of it.
    std::vector<std::uint8_t> buffer;
    std::string reason;
    if (!readAtMost(path, kHistoryBytes + 1, buffer, reason))
        return {false, "The file " + quoted(path) + " cannot be opened: " + reason + "."};
    return loadHistoryImage(buffer, path, history);
}

// This is the same test loadHistoryImage applies, so a history that passes here loads again
// without error.
FileResult checkHistoryCanBeOpened(const RunHistory& history, const std::string& path) {
    for (int s = 0; s < kHistorySlots; ++s)
        if (const long at = firstNonFiniteValue(history.slot(s)); at >= 0)
            return {false,
                    "The file " + quoted(path) + " cannot be saved: record " + std::to_string(s) +
                        " holds a value that is not a finite number (byte " + std::to_string(at) +
                        " of the record), and such a file could not be opened again."};
    return {true, {}};
}

// Slots 1 to kHistorySlots-1 are scanned upward and the last slot that holds a run sets the count.
// With runs in slots 2 and 4, runCount becomes 4 before the cap, and the empty slot 3 does not
// lower it. Slot 0 is never counted.
void CountRunsAfterLoading(RunHistory& history) {
    history.selectedRun = -1;
    history.runCount = 0;
    for (int i = 1; i < kHistorySlots; ++i)
        if (holdsRun(history.slot(i))) {
            history.runCount = i;
            history.selectedRun = 1;
        }
    // The cap applies after the scan, so a run in a high slot can raise the count no further than
    // kShownRuns.
    history.runCount = std::min(history.runCount, kShownRuns);
}

bool isStandardFileName(const std::string& path) {
    // Only the last path component is compared, upper-cased byte by byte, so "/x/standard.Spi"
    // matches.
    std::string name = fileName(path);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return name == "STANDARD.SPI";
}

std::string fileTitle(const std::string& path) {
    // "/data/run.old.spi" gives "run.old"; only the last extension is dropped.
    return std::filesystem::path(path).stem().string();
}

std::string withSimulationExtension(const std::string& path) {
    // has_extension looks only at the file name, so "dir.x/run" becomes "dir.x/run.spi" while
    // "run.dat" and an empty path stay as they are.
    if (path.empty() || std::filesystem::path(path).has_extension()) return path;
    return path + ".spi";
}

} // namespace pulmora

#pragma once
// Simulation files: the whole history image, 621,360 bytes, no header.

#include <cstdint>
#include <string>
#include <vector>

namespace pulmora {

struct RunHistory;

struct FileResult {
    bool ok = false;
    std::string error; // what went wrong, naming the file, when !ok
};

// Reads the file whole and checks its size before anything changes: on any failure the
// history is unchanged. The bookkeeping (run count, selection) is left to the caller.
FileResult readSimulationFile(const std::string& path, RunHistory& history);

// Reads at most `limit` bytes of a regular file (a FIFO or a device is refused at once); false
// with the reason when the file cannot be opened or read.
bool readAtMost(const std::string& path, std::size_t limit, std::vector<std::uint8_t>& bytes,
                std::string& reason);

// Writes through the safe writer (files/safe_write.h): a failed write never leaves a damaged
// file in place of a good one, and a target that is not a regular file is refused. The image is
// written as it is: the commands check first that Open would take it
// (checkHistoryCanBeOpened).
FileResult writeSimulationFile(const std::string& path, const RunHistory& history);

} // namespace pulmora

/*
 * Reads and writes the history image as a headerless block of bytes. readAtMost fills a buffer
 * from a descriptor that openRegularFileForReading has already checked. readSimulationFile accepts
 * the buffer only when its size is exact and then decodes it into the history. writeSimulationFile
 * encodes the history into a buffer of the same size and hands it to writeWholeFile, turning the
 * writer's stages into messages.
 */
#include "files/simulation_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/simulation_record.h"
#include "files/safe_write.h"

namespace pulmora {

namespace {

std::string describe(const std::string& path, const char* what) {
    return "\"" + path + "\": " + what;
}

} // namespace

FileResult readSimulationFile(const std::string& path, RunHistory& history) {
    std::vector<std::uint8_t> buffer;
    std::string reason;
    if (!readAtMost(path, kHistoryBytes + 1, buffer, reason))
        return {false, "\"" + path + "\": cannot be opened (" + reason + ")"};
    // One byte more than a history, so a longer file is recognised without reading it all.
    if (buffer.size() != kHistoryBytes)
        return {false, describe(path, buffer.size() > kHistoryBytes
                                          ? "is larger than a simulation file (621360 bytes)"
                                          : "is smaller than a simulation file (621360 bytes)")};
    // After the size check the buffer holds exactly one image, so the span covers all of it.
    decodeHistorySlots(std::span<const std::uint8_t>(buffer.data(), kHistoryBytes), history);
    return {true, {}};
}

// A short read does not end the loop; only a zero read or the limit does. A 10-byte file with a
// limit of 20 returns 10 bytes on the first read and 0 on the second.
bool readAtMost(const std::string& path, std::size_t limit, std::vector<std::uint8_t>& bytes,
                std::string& reason) {
    bytes.clear();
    const int fd = openRegularFileForReading(path, reason);
    if (fd < 0) return false;
    // The buffer is sized to the limit before reading and shrunk to the bytes actually read at the
    // end.
    bytes.resize(limit);
    std::size_t got = 0;
    while (got < limit) {
        const ssize_t n = read(fd, bytes.data() + got, limit - got);
        // An interrupted read is retried without counting any bytes.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            reason = std::strerror(errno);
            close(fd);
            // On a read error the caller gets no partial data, only the reason.
            bytes.clear();
            return false;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    close(fd);
    bytes.resize(got);
    return true;
}

FileResult writeSimulationFile(const std::string& path, const RunHistory& history) {
    std::vector<std::uint8_t> image(kHistoryBytes);
    encodeHistorySlots(history, image);
    const WriteStatus written = writeWholeFile(path, image);
    // Refused means the target was never touched, so the system's reason is shown. Any other
    // failure gets a general message.
    if (written.stage == WriteStatus::Refused)
        return {false, "\"" + path + "\": cannot be written (" + written.reason + ")"};
    if (!written.ok()) return {false, describe(path, "could not be written completely")};
    return {true, {}};
}

} // namespace pulmora

#pragma once
// Writing and reading files on a machine many users share. A file is written into a temporary
// file of its own beside the target (a fresh name, created exclusively, so a link planted there
// is never followed and two writers never share one) and renamed over the target only when it
// is complete: the target holds either its old content or a whole new file. A target that is
// not a regular file (a folder, a device such as /dev/null, a FIFO) is refused before any work
// starts. Files are opened for reading without waiting on a FIFO or a device.

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace pulmora {

// Why a write failed, and at which stage.
struct WriteStatus {
    enum Stage {
        Done,      // the file is written and in place
        Refused,   // the target cannot be written; nothing was touched
        Incomplete // writing or replacing failed; the target is as it was, no temporary left
    };
    Stage stage = Done;
    std::string reason; // "Permission denied", "the disk is full", "it is not a regular file", ...

    bool ok() const { return stage == Done; }
};

// One file being written. open() checks the target (an existing regular file that may be
// written, a link the user named being followed to it, or a new name in a folder that may be
// written) and creates the temporary file, so a caller opens before the work starts and a bad
// target costs nothing; stream() takes the content; commit() makes it the target. Destroyed without
// a commit, it removes its temporary file and leaves the target alone.
class SafeFileWriter {
public:
    SafeFileWriter() = default;
    ~SafeFileWriter();
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    WriteStatus open(const std::string& path);
    std::FILE* stream() const { return stream_; }
    // Flushes the content to the disk and renames it over the target.
    WriteStatus commit();
    // The temporary file's name while the file is being written (for tests and progress).
    const std::string& temporaryPath() const { return temporary_; }

private:
    void discard();

    std::FILE* stream_ = nullptr;
    std::string target_;    // the regular file replaced, after following a link the user named
    std::string temporary_; // beside the target
};

// Writes `bytes` as the whole file at `path` through a SafeFileWriter.
WriteStatus writeWholeFile(const std::string& path, std::span<const std::uint8_t> bytes);

// Opens `path` for reading, refusing at once what is not a regular file: a FIFO or a device
// would block or never end. Returns a file descriptor, or -1 with `reason` set ("it is a
// folder", "it is not a regular file", or the system's text).
int openRegularFileForReading(const std::string& path, std::string& reason);

} // namespace pulmora

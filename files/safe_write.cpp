#include "files/safe_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>

namespace pulmora {

namespace {

WriteStatus refused(std::string reason) {
    return {WriteStatus::Refused, std::move(reason)};
}

// A full disk and a file-size limit look the same to the user.
std::string writeReason(int error) {
    if (error == ENOSPC || error == EFBIG || error == EDQUOT) return "the disk is full";
    return std::strerror(error);
}

// A name nobody else uses: this process, a counter for its own writers and a random part for
// other processes; O_EXCL settles any remaining clash.
std::string temporaryName(const std::string& target) {
    static std::atomic<unsigned> counter{0};
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::random_device random;
    std::string suffix;
    for (int i = 0; i < 8; ++i) suffix += digits[random() % 36];
    return target + ".part-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" +
           suffix;
}

} // namespace

SafeFileWriter::~SafeFileWriter() {
    discard();
}

void SafeFileWriter::discard() {
    if (stream_) std::fclose(stream_);
    stream_ = nullptr;
    if (!temporary_.empty()) unlink(temporary_.c_str());
    temporary_.clear();
}

WriteStatus SafeFileWriter::open(const std::string& path) {
    discard();
    if (path.empty()) return refused(std::strerror(ENOENT));
    target_ = path;
    struct stat info {};
    bool exists = lstat(path.c_str(), &info) == 0;
    if (!exists && errno != ENOENT) return refused(std::strerror(errno));
    if (exists && S_ISLNK(info.st_mode)) {
        // The user named the link: the file it points to is the one to replace, and the link
        // stays a link.
        char resolved[PATH_MAX];
        if (!realpath(path.c_str(), resolved) || stat(resolved, &info) != 0)
            return refused("it is a link to a missing file");
        target_ = resolved;
    }
    mode_t mode = 0666;
    if (exists) {
        if (S_ISDIR(info.st_mode)) return refused(std::strerror(EISDIR));
        if (!S_ISREG(info.st_mode)) return refused("it is not a regular file");
        // A file the user made read-only is not replaced behind their back, although the
        // folder would allow the rename: opening it for writing changes no byte.
        const int probe = ::open(target_.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (probe < 0) return refused(std::strerror(errno));
        close(probe);
        mode = info.st_mode & 07777;
    }
    int fd = -1;
    for (int attempt = 0; attempt < 64 && fd < 0; ++attempt) {
        temporary_ = temporaryName(target_);
        fd = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        const int error = errno;
        temporary_.clear();
        return refused(std::strerror(error));
    }
    if (exists) fchmod(fd, mode);
    stream_ = fdopen(fd, "wb");
    if (!stream_) {
        const int error = errno;
        close(fd);
        discard();
        return refused(std::strerror(error));
    }
    return {};
}

WriteStatus SafeFileWriter::commit() {
    if (!stream_) return refused(std::strerror(EBADF));
    errno = 0;
    bool written = std::fflush(stream_) == 0 && std::ferror(stream_) == 0;
    int error = errno;
    // On the disk before the rename, so that after a crash the target is old or whole.
    if (written && fsync(fileno(stream_)) != 0 && errno != EINVAL) {
        written = false;
        error = errno;
    }
    const bool closed = std::fclose(stream_) == 0;
    if (written && !closed) error = errno;
    stream_ = nullptr;
    if (!written || !closed) {
        discard();
        return {WriteStatus::Incomplete, writeReason(error ? error : EIO)};
    }
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
        error = errno;
        discard();
        return {WriteStatus::Incomplete, std::strerror(error)};
    }
    temporary_.clear();
    return {};
}

WriteStatus writeWholeFile(const std::string& path, std::span<const std::uint8_t> bytes) {
    SafeFileWriter writer;
    if (WriteStatus opened = writer.open(path); !opened.ok()) return opened;
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), writer.stream()) != bytes.size() ||
        std::fflush(writer.stream()) != 0) {
        const int error = errno ? errno : EIO;
        return {WriteStatus::Incomplete, writeReason(error)};
    }
    return writer.commit();
}

int openRegularFileForReading(const std::string& path, std::string& reason) {
    // Not blocking: a FIFO without a writer would otherwise hold the caller for ever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return -1;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        reason = fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) ? "it is a folder"
                                                                : "it is not a regular file";
        close(fd);
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

} // namespace pulmora

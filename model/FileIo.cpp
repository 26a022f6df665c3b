#include "model/FileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <random>
#include <string>
#include <system_error>

namespace merida {
namespace {

// Closes a POSIX descriptor when it goes out of scope.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { Close(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Returns false when close reports an error (for a written file: data may be lost).
    bool Close() {
        if (fd_ < 0) return true;
        const int rc = ::close(fd_);
        fd_ = -1;
        return rc == 0;
    }

private:
    int fd_;
};

bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// A name no other writer picks: the target's name, the process and a random part.
std::string TempSuffix() {
    static std::atomic<unsigned> counter{0};
    static thread_local std::mt19937 random{std::random_device{}()};
    return ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
           std::to_string(random() & 0xFFFFFu);
}

// Best effort: makes the rename itself durable. A folder that cannot be synced (some
// network file systems) does not turn a written file into a failure.
void SyncFolder(const std::filesystem::path& folder) {
    const Fd dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.valid()) ::fsync(dir.get());
}

}  // namespace

std::string_view Describe(FileError error) {
    switch (error) {
    case FileError::None: return "no error";
    case FileError::CannotOpen: return "cannot open the file";
    case FileError::NotAFile: return "not a file (a folder, a pipe or a device)";
    case FileError::TooLarge: return "the file is too large";
    case FileError::ReadFailed: return "cannot read the file";
    case FileError::WriteFailed: return "cannot write the file";
    }
    return "unknown file error";
}

FileBytes ReadWholeFile(const std::filesystem::path& path, std::size_t maxBytes) {
    FileBytes result;
    // Opening a named pipe blocks until a writer comes, a device may do anything: look
    // first, then open without blocking and look again at what was opened (the name may
    // have been replaced in between).
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        result.error = FileError::CannotOpen;
        return result;
    }
    if (!S_ISREG(info.st_mode)) {
        result.error = FileError::NotAFile;
        return result;
    }
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd.valid() || ::fstat(fd.get(), &info) != 0) {
        result.error = FileError::CannotOpen;
        return result;
    }
    if (!S_ISREG(info.st_mode)) {
        result.error = FileError::NotAFile;
        return result;
    }
    if (info.st_size > 0 && static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
        result.error = FileError::TooLarge;
        return result;
    }
    // The size from fstat is a hint only (the file may change under us); read until end
    // of file and keep the cap while reading.
    std::uint8_t chunk[8192];
    for (;;) {
        const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            result.bytes.clear();
            result.error = FileError::ReadFailed;
            return result;
        }
        if (n == 0) break;
        if (result.bytes.size() + static_cast<std::size_t>(n) > maxBytes) {
            result.bytes.clear();
            result.error = FileError::TooLarge;
            return result;
        }
        result.bytes.insert(result.bytes.end(), chunk, chunk + n);
    }
    return result;
}

FileError WriteFileAtomic(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    std::error_code ec;
    std::filesystem::path target = path;
    // Renaming over a symbolic link would replace the link itself; write its file instead.
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec))) {
        target = std::filesystem::weakly_canonical(path, ec);
        if (ec) return FileError::WriteFailed;
    }
    if (target.filename().empty()) return FileError::WriteFailed;

    // A replaced file keeps its permission bits; a new one gets 0666 less the umask.
    mode_t mode = 0666;
    struct stat old {};
    const bool replacing = ::stat(target.c_str(), &old) == 0;
    if (replacing) {
        if (!S_ISREG(old.st_mode)) return FileError::WriteFailed;
        // A read-only file stays protected, as an in-place write would fail on it too.
        if (::access(target.c_str(), W_OK) != 0) return FileError::WriteFailed;
        mode = old.st_mode & 07777;
    }

    std::filesystem::path temp;
    int raw = -1;
    for (int attempt = 0; attempt < 16 && raw < 0; ++attempt) {
        temp = target;
        temp += TempSuffix();
        raw = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (raw < 0 && errno != EEXIST) return FileError::WriteFailed;
    }
    Fd fd(raw);
    if (!fd.valid()) return FileError::WriteFailed;

    bool ok = WriteAll(fd.get(), bytes);
    if (ok && replacing) ok = ::fchmod(fd.get(), mode) == 0;
    ok = ok && ::fsync(fd.get()) == 0;
    ok = fd.Close() && ok;
    ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return FileError::WriteFailed;
    }
    SyncFolder(target.parent_path());
    return FileError::None;
}

}  // namespace merida

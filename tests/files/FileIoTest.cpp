#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <future>

#include "TempDir.h"
#include "model/FileIo.h"

using namespace merida;

namespace {

std::vector<std::uint8_t> Pattern(std::size_t n, std::uint8_t seed) {
    std::vector<std::uint8_t> out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(seed + i * 7);
    return out;
}

// Makes every write beyond `bytes` fail with EFBIG (a full disk, as far as the writer
// can tell) for the life of the object.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*oldHandler_)(int) = nullptr;
};

}  // namespace

TEST(ReadWholeFile, ReadsUpToTheCapAndRefusesMore) {
    TempDir dir;
    const auto data = Pattern(20000, 3);  // more than one read chunk
    WriteBytes(dir / "f", data);

    const auto exact = ReadWholeFile(dir / "f", data.size());
    ASSERT_TRUE(exact.ok());
    EXPECT_EQ(exact.bytes, data);

    const auto over = ReadWholeFile(dir / "f", data.size() - 1);
    EXPECT_EQ(over.error, FileError::TooLarge);
    EXPECT_TRUE(over.bytes.empty());

    WriteBytes(dir / "empty", {});
    const auto empty = ReadWholeFile(dir / "empty", 10);
    EXPECT_TRUE(empty.ok());
    EXPECT_TRUE(empty.bytes.empty());
}

// Every kind of name a file dialog or a command line can hand over. A named pipe without
// a writer blocked the reader for ever when it was opened before it was looked at; the
// reads here run on a helper thread so that a hang fails the test instead of stalling it.
TEST(ReadWholeFile, OnlyRegularFilesAreReadAndNothingBlocks) {
    TempDir dir;
    WriteBytes(dir / "plain", {1, 2, 3});
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink(dir / "plain", dir / "link-to-plain");
    std::filesystem::create_symlink(dir / "fifo", dir / "link-to-fifo");
    std::filesystem::create_symlink(dir / "missing", dir / "dangling");
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (dir / "socket").string();
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(sock, 1), 0);

    const struct {
        std::filesystem::path path;
        FileError error;
    } cases[] = {
        {dir / "plain", FileError::None},
        {dir / "link-to-plain", FileError::None},
        {dir / "missing", FileError::CannotOpen},
        {dir / "dangling", FileError::CannotOpen},
        {"", FileError::CannotOpen},
        {dir.path(), FileError::NotAFile},
        {dir / "fifo", FileError::NotAFile},
        {dir / "link-to-fifo", FileError::NotAFile},
        {dir / "socket", FileError::NotAFile},
        {"/dev/null", FileError::NotAFile},
        {"/dev/zero", FileError::NotAFile},  // endless: read to the cap it would be "too large"
    };
    for (const auto& c : cases) {
        auto read = std::async(std::launch::async, [&] { return ReadWholeFile(c.path, 100); });
        if (read.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            // Unblock the reader (a writer opens the pipe and closes it) before failing.
            ::close(::open((dir / "fifo").c_str(), O_WRONLY | O_NONBLOCK));
            ADD_FAILURE() << c.path << ": the read blocked";
            continue;
        }
        const auto result = read.get();
        EXPECT_EQ(result.error, c.error) << c.path;
        if (c.error == FileError::None) {
            EXPECT_EQ(result.bytes, (std::vector<std::uint8_t>{1, 2, 3})) << c.path;
        }
    }
    ::close(sock);
    EXPECT_EQ(Describe(FileError::NotAFile), "not a file (a folder, a pipe or a device)");
}

TEST(WriteFileAtomic, WritesNewAndReplacesExistingLeavingNoTemporaryFile) {
    TempDir dir;
    const auto first = Pattern(1452, 1);
    const auto second = Pattern(100, 9);
    ASSERT_EQ(WriteFileAtomic(dir / "a.prs", first), FileError::None);
    EXPECT_EQ(ReadBytes(dir / "a.prs"), first);
    ASSERT_EQ(WriteFileAtomic(dir / "a.prs", second), FileError::None);  // shorter: no stale tail
    EXPECT_EQ(ReadBytes(dir / "a.prs"), second);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"a.prs"});
}

TEST(WriteFileAtomic, FailedWriteKeepsTheOldFileAndRemovesTheTemporary) {
    TempDir dir;
    const auto old = Pattern(1452, 5);
    WriteBytes(dir / "keep.prs", old);
    {
        FileSizeLimit limit(512);
        EXPECT_EQ(WriteFileAtomic(dir / "keep.prs", Pattern(1452, 77)), FileError::WriteFailed);
    }
    EXPECT_EQ(ReadBytes(dir / "keep.prs"), old);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"keep.prs"});
}

TEST(WriteFileAtomic, UnwritablePlacesFailWithoutSideEffects) {
    TempDir dir;
    std::filesystem::create_directory(dir / "sub");
    EXPECT_EQ(WriteFileAtomic(dir / "no-such-folder" / "x.prs", Pattern(4, 0)), FileError::WriteFailed);
    EXPECT_EQ(WriteFileAtomic(dir / "sub", Pattern(4, 0)), FileError::WriteFailed);  // a folder is not replaced
    EXPECT_TRUE(std::filesystem::is_directory(dir / "sub"));
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"sub"});
}

TEST(WriteFileAtomic, KeepsPermissionsAndSymbolicLinks) {
    TempDir dir;
    WriteBytes(dir / "real.unt", Pattern(10, 0));
    ::chmod((dir / "real.unt").c_str(), 0640);
    std::filesystem::create_symlink("real.unt", dir / "link.unt");

    ASSERT_EQ(WriteFileAtomic(dir / "link.unt", Pattern(30, 4)), FileError::None);
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.unt"));
    EXPECT_EQ(ReadBytes(dir / "real.unt"), Pattern(30, 4));
    struct stat info {};
    ASSERT_EQ(::stat((dir / "real.unt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

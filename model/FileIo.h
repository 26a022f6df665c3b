#pragma once
// Whole-file reads with a size cap and crash-safe whole-file writes.
//
// A save never destroys the file it replaces: the bytes go to a temporary file in the
// same folder, which is flushed to disk and then renamed over the target in one step.
// On any failure the temporary file is removed and the old file stays as it was.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

namespace merida {

enum class FileError {
    None,
    CannotOpen,  // missing or no permission
    NotAFile,    // a folder, a named pipe, a socket or a device: never opened for reading
    TooLarge,    // larger than the caller's cap
    ReadFailed,
    WriteFailed,  // the target folder is not writable, the disk is full, the rename failed...
};

// One short English phrase for a CLI or a log ("cannot open the file", ...).
std::string_view Describe(FileError error);

struct FileBytes {
    std::vector<std::uint8_t> bytes;
    FileError error = FileError::None;
    bool ok() const { return error == FileError::None; }
};

// Reads the whole regular file at `path`. A file larger than `maxBytes` is not read
// into memory; the result is TooLarge with no bytes. Anything but a regular file (after
// symbolic links) is NotAFile: it is checked before the file is opened, and the file is
// opened non-blocking, so a named pipe or a device never blocks the caller. Never throws.
FileBytes ReadWholeFile(const std::filesystem::path& path, std::size_t maxBytes);

// Replaces the file at `path` with `bytes` atomically (temporary file beside it, flush,
// rename). An existing file keeps its permissions; a symbolic link keeps pointing at
// the file it names, which is the one replaced. Never throws.
FileError WriteFileAtomic(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace merida

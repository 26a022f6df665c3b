#pragma once
// The write journal of merida-cli: a small file on the PC that says a restore or a push to
// a unit has begun and not yet been checked. It is written (atomically) before the first
// record goes to the unit, brought up to date while the records go out, and removed once
// the read-back has checked the unit. A restore or push cut short by anything, SIGKILL or
// a power cut of the PC included, leaves it behind; the next command on that unit says
// so, and `restore --resume` finishes the restore it describes.
//
// Where: $XDG_STATE_HOME/merida/ (an absolute XDG_STATE_HOME only), else
// ~/.local/state/merida/; one file per unit, named after where the unit is reached and its
// unit ID. The file is outside input: Parse takes only a well-formed journal of this unit
// and nothing in it names a file that is then opened (the file a restore resumes is
// the one given on the command line, checked against the journal's fingerprint).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace merida::cli {

struct Journal {
    enum class Kind : std::uint8_t { Restore, Push };
    Kind kind = Kind::Restore;
    std::string unit;            // where the unit is reached: "127.0.0.1:9761", "/dev/ttyUSB0", "USB"
    int unitId = 1;              // 1-254
    std::string file;            // the file's name as given, for the message only
    std::uint64_t fingerprint = 0;  // of the file's bytes
    // Restore: the unit was reset and took the settings block.
    bool unitReset = false;
    bool settingsWritten = false;
    std::uint32_t written = 0;   // presets written in full (bit k: U(k+1))
    int preset = 0;              // the preset being written (1-20), 0 before the first
    int pages = 0;               // its pages written (0-29)
    int settings = 0;            // push: settings sent so far
    int settingsTotal = 0;       // push: settings in all
};

// The fingerprint of a file's bytes (64-bit FNV-1a).
std::uint64_t Fingerprint(std::span<const std::uint8_t> bytes);

// The journal's folder, or nullopt when neither XDG_STATE_HOME nor HOME gives one.
std::optional<std::filesystem::path> JournalFolder();
// The journal file of a unit in `folder`.
std::filesystem::path JournalPath(const std::filesystem::path& folder, std::string_view unit, int unitId);

std::string Serialize(const Journal& journal);
// A journal from the text of a file, or nullopt when it is not one this program wrote
// for `unit` and `unitId` (wrong or missing fields, numbers out of range, control
// characters, another unit).
std::optional<Journal> ParseJournal(std::string_view text, std::string_view unit, int unitId);

// Writes it atomically; false when it could not be written.
bool WriteJournal(const std::filesystem::path& path, const Journal& journal);
// Reads and checks it; nullopt when there is none, or none that holds.
std::optional<Journal> ReadJournal(const std::filesystem::path& path, std::string_view unit, int unitId);

// "A restore of x.unt to this unit was interrupted at U14 (page 25 of 29); run
// `merida-cli restore x.unt` again to finish".
std::string InterruptedText(const Journal& journal);

}  // namespace merida::cli

/*
 * Keeps the write journal as a short text file. Serialize writes a fixed first line followed by
 * twelve "key value" lines in a fixed order, and ParseJournal accepts only that exact shape, with
 * every number in range and with the caller's unit and unit ID. JournalFolder and JournalPath
 * choose where the file lives, WriteJournal creates the folder and writes the text atomically, and
 * ReadJournal reads at most kMaxJournalBytes and hands them to ParseJournal. Fingerprint ties a
 * journal to the bytes of the file being written, and InterruptedText turns a journal into the
 * warning printed before the next command.
 */
#include "app/cli/Journal.h"

#include <charconv>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "app/cli/OnlineCommandsRunner.h"
#include "model/FileIo.h"
#include "model/UnitModel.h"

namespace merida::cli {
namespace {

// The first line carries a format number, and ParseJournal requires it exactly, so a journal in
// any other format is ignored.
constexpr std::string_view kFirstLine = "merida-journal 1";
// A journal is a few hundred bytes; anything longer is not one.
constexpr std::size_t kMaxJournalBytes = 4096;

// Rejects bytes below 0x20 and the byte 0x7F. Bytes from 0x80 up pass, so names in UTF-8 are kept.
bool Printable(std::string_view text) {
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) return false;
    }
    return true;
}

// Reads a whole string as a number in [min, max] in the given base. std::from_chars takes no '+'
// and no 0x prefix, so "+5" and "0x10" fail, and so does any trailing character.
template <typename T>
std::optional<T> Number(std::string_view text, T min, T max, int base = 10) {
    T value{};
    const auto* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, base);
    if (text.empty() || ec != std::errc() || ptr != end || value < min || value > max) return std::nullopt;
    return value;
}

// Preset labels always have two digits: 5 gives "U05" and 14 gives "U14".
std::string PresetText(int number) { return (number < 10 ? "U0" : "U") + std::to_string(number); }

}  // namespace

// 64-bit FNV-1a: it starts from the offset basis and, for each byte, XORs the byte in and then
// multiplies by the FNV prime, wrapping modulo 2^64. An empty input gives the offset basis itself.
std::uint64_t Fingerprint(std::span<const std::uint8_t> bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const std::uint8_t b : bytes) {
        hash ^= b;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

std::optional<std::filesystem::path> JournalFolder() {
    // Only an absolute XDG_STATE_HOME counts; a relative one is to be ignored.
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/')
        return std::filesystem::path(state) / "merida";
    // HOME is the fallback and also counts only when it is absolute. With neither variable usable,
    // no journal is kept.
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return std::filesystem::path(home) / ".local" / "state" / "merida";
    return std::nullopt;
}

// Example: "/dev/ttyUSB0" with unit ID 1 gives "unit-_dev_ttyUSB0-", then the hash digits, then
// "-id1.journal".
std::filesystem::path JournalPath(const std::filesystem::path& folder, std::string_view unit, int unitId) {
    // Letters, digits, '.', '-' stay; everything else (':', '/', '[') becomes '_', so
    // "127.0.0.1:9761" and "/dev/ttyUSB0" make plain file names.
    std::string name = "unit-";
    for (const char c : unit) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
        name.push_back(plain ? c : '_');
    }
    // Two places that make the same plain name still get their own files.
    char hash[20];
    // The hash is the fingerprint of the unreduced text, cut to unsigned and printed as lower-case
    // hex zero-padded to eight digits. "a:b" and "a/b", which both reduce to "a_b", therefore get
    // different names unless their hashes collide.
    std::snprintf(hash, sizeof hash, "-%08x", static_cast<unsigned>(Fingerprint(
                                                  {reinterpret_cast<const std::uint8_t*>(unit.data()), unit.size()})));
    name += hash;
    name += "-id" + std::to_string(unitId) + ".journal";
    return folder / name;
}

std::string Serialize(const Journal& j) {
    std::ostringstream out;
    char fingerprint[20];
    // The fingerprint is always sixteen zero-padded hex digits, which ParseJournal requires. The
    // bools are written as 0 or 1.
    std::snprintf(fingerprint, sizeof fingerprint, "%016llx", static_cast<unsigned long long>(j.fingerprint));
    out << kFirstLine << '\n'
        << "kind " << (j.kind == Journal::Kind::Restore ? "restore" : "push") << '\n'
        << "unit " << j.unit << '\n'
        << "id " << j.unitId << '\n'
        << "file " << j.file << '\n'
        << "fingerprint " << fingerprint << '\n'
        << "reset " << (j.unitReset ? 1 : 0) << '\n'
        << "settings-block " << (j.settingsWritten ? 1 : 0) << '\n'
        << "written " << j.written << '\n'
        << "preset " << j.preset << '\n'
        << "pages " << j.pages << '\n'
        << "settings " << j.settings << '\n'
        << "settings-total " << j.settingsTotal << '\n';
    return out.str();
}

std::optional<Journal> ParseJournal(std::string_view text, std::string_view unit, int unitId) {
    // Because the text must end with '\n', every line, the last one included, ends in '\n', and
    // the split below never meets npos.
    if (text.size() > kMaxJournalBytes || !text.ends_with('\n')) return std::nullopt;
    std::vector<std::string_view> lines;
    // Empty lines stay in the list as entries, so a blank line throws off the count or a key and
    // is rejected below.
    for (std::size_t at = 0; at < text.size();) {
        const auto end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    static constexpr std::string_view kKeys[] = {"kind",    "unit",    "id",    "file",     "fingerprint",
                                                 "reset",   "settings-block", "written", "preset", "pages",
                                                 "settings", "settings-total"};
    constexpr std::size_t kKeyCount = std::size(kKeys);
    // The text must hold exactly the first line plus one line per key, in kKeys order. A missing,
    // extra or reordered line rejects the whole file.
    if (lines.size() != 1 + kKeyCount || lines[0] != kFirstLine) return std::nullopt;
    Journal j;
    for (std::size_t i = 0; i < kKeyCount; ++i) {
        const std::string_view line = lines[i + 1];
        const std::string_view key = kKeys[i];
        // The space required right after the key keeps the similar keys apart: "settings-block 1"
        // in the place of "settings" fails because line[8] is '-', not ' '. Every value must have
        // at least one character.
        if (!line.starts_with(key) || line.size() < key.size() + 2 || line[key.size()] != ' ') return std::nullopt;
        const std::string_view value = line.substr(key.size() + 1);
        if (!Printable(value)) return std::nullopt;
        std::optional<long long> n;
        switch (i) {
            case 0:
                if (value == "restore") j.kind = Journal::Kind::Restore;
                else if (value == "push") j.kind = Journal::Kind::Push;
                else return std::nullopt;
                break;
            case 1: j.unit = value; break;
            // Unit IDs 1-254 only, the same range that Journal::unitId documents.
            case 2: if (!(n = Number<long long>(value, 1, 254))) return std::nullopt; j.unitId = static_cast<int>(*n); break;
            case 3: if (value.size() > 1024) return std::nullopt; j.file = value; break;
            case 4: {
                if (value.size() != 16) return std::nullopt;
                const auto f = Number<std::uint64_t>(value, 0, UINT64_MAX, 16);
                if (!f) return std::nullopt;
                j.fingerprint = *f;
                break;
            }
            case 5: if (!(n = Number<long long>(value, 0, 1))) return std::nullopt; j.unitReset = *n == 1; break;
            case 6: if (!(n = Number<long long>(value, 0, 1))) return std::nullopt; j.settingsWritten = *n == 1; break;
            // One bit per preset for twenty presets, so the largest value is 2^20 - 1 = 1048575.
            case 7: if (!(n = Number<long long>(value, 0, (1 << 20) - 1))) return std::nullopt; j.written = static_cast<std::uint32_t>(*n); break;
            // A preset of 0 means the write is before the first preset, and 1-20 name a preset.
            // Pages run from 0 to 29, the page count of one preset.
            case 8: if (!(n = Number<long long>(value, 0, 20))) return std::nullopt; j.preset = static_cast<int>(*n); break;
            case 9: if (!(n = Number<long long>(value, 0, 29))) return std::nullopt; j.pages = static_cast<int>(*n); break;
            case 10: if (!(n = Number<long long>(value, 0, 100000))) return std::nullopt; j.settings = static_cast<int>(*n); break;
            case 11: if (!(n = Number<long long>(value, 0, 100000))) return std::nullopt; j.settingsTotal = static_cast<int>(*n); break;
        }
    }
    // A journal for another unit or ID, one with no file name, or one that claims more settings
    // sent than exist in all is not used.
    if (j.unit != unit || j.unitId != unitId || j.file.empty()) return std::nullopt;
    if (j.settings > j.settingsTotal) return std::nullopt;
    return j;
}

bool WriteJournal(const std::filesystem::path& path, const Journal& journal) {
    std::error_code ec;
    // create_directories also succeeds when the folder already exists. The result of the
    // permissions call below is not checked, so only the atomic write decides the return value.
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) return false;
    // The folder is the user's own; the journal names the files they restore.
    std::filesystem::permissions(path.parent_path(), std::filesystem::perms::owner_all, ec);
    const std::string text = Serialize(journal);
    return WriteFileAtomic(path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}) == FileError::None;
}

std::optional<Journal> ReadJournal(const std::filesystem::path& path, std::string_view unit, int unitId) {
    std::error_code ec;
    // A missing path, a folder or any other file that is not regular gives nullopt without a read.
    // Filesystem errors go into ec instead of throwing.
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    // The read uses the same byte limit that ParseJournal enforces, and any read failure gives
    // nullopt.
    const auto file = ReadWholeFile(path, kMaxJournalBytes);
    if (!file.ok()) return std::nullopt;
    return ParseJournal({reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size()}, unit, unitId);
}

// A push message names how many settings went out. A restore message names where the restore
// stopped: preset 14 with 25 pages gives "at U14 (page 25 of 29)", preset 0 with the settings
// block written gives "before its first preset", and preset 0 without it gives "before the
// settings block was written".
std::string InterruptedText(const Journal& j) {
    const std::string file = Visible(j.file);
    if (j.kind == Journal::Kind::Push)
        return "A push of " + file + " to this unit was interrupted after " + std::to_string(j.settings) + " of " +
               std::to_string(j.settingsTotal) + " settings; its live settings are partly changed; run `merida-cli push " +
               file + "` again to finish";
    std::string where;
    if (j.preset >= 1)
        where = "at " + PresetText(j.preset) + " (page " + std::to_string(j.pages) + " of 29)";
    else if (j.settingsWritten)
        where = "before its first preset";
    else
        where = "before the settings block was written";
    return "A restore of " + file + " to this unit was interrupted " + where + "; run `merida-cli restore " + file +
           "` again to finish";
}

}  // namespace merida::cli

// merida-cli, online commands: info, pull, push, backup, restore, recall, store,
// factory-reset, levels, tone, lock, unlock, copy. Each runs the editor's device session
// (see OnlineCommandsRunner.h for the connection options).

#include <QTimer>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include <unistd.h>

#include "app/cli/Cli.h"
#include "app/cli/Journal.h"
#include "app/cli/OnlineCommandsRunner.h"
#include "app/cli/PresetDoc.h"
#include "curves/ControlRanges.h"
#include "model/FileIo.h"
#include "model/PresetFile.h"
#include "model/UnitFile.h"
#include "protocol/Commands.h"
#include "session/AnsiText.h"

namespace merida::cli {
namespace {

// RunOnline prints this under every command's help, after the command's own usage and text.
constexpr const char* kConnectionHelp =
    "Connection (at least one):\n"
    "  --address HOST[:PORT]  the unit on the network (port 9761 unless given)\n"
    "  --serial DEVICE        the unit on a serial port\n"
    "  --usb                  the unit on USB\n"
    "Options:\n"
    "  --id N                 unit ID, 1-254 (default 1)\n"
    "  --code CODE            lock code of a locked unit\n"
    "  --trace                print every frame on stderr\n";

// One help entry. FindHelp matches `name`, `usage` follows "merida-cli " in both usage lines of
// RunOnline, and `text` is the body of the help.
struct CommandHelp {
    std::string_view name;
    std::string_view usage;
    std::string_view text;
};

// RunOnline needs a command in both this table and kCommands. A name that is in only one of the
// two is reported as an unknown command.
constexpr CommandHelp kHelp[] = {
    {"info", "info", "Shows the unit's identity, lock state, current preset and preset names."},
    {"pull", "pull OUT.prs", "Reads the unit's live settings into a preset file."},
    {"push", "push IN.prs [--force]",
     "Plays a preset file to the unit parameter by parameter, then reads the unit back and lists\n"
     "any difference (exit status 1 when there is one). A file holding values the unit's controls\n"
     "cannot hold (raw steps) is refused unless --force is given. A journal on this PC says a push\n"
     "is under way until the read-back; the next command on the unit names one that was cut short."},
    {"backup", "backup OUT.unt", "Reads the settings block and every stored preset into a unit file."},
    {"restore", "restore IN.unt [--force] [--resume]",
     "Resets the unit, writes the unit file's settings block and stored presets, restarts the unit,\n"
     "then reads it back and lists any difference (exit status 1 when there is one). A file whose\n"
     "presets hold values the unit's controls cannot hold is refused unless --force is given.\n"
     "A journal on this PC ($XDG_STATE_HOME/merida, else ~/.local/state/merida) says a restore is\n"
     "under way until the read-back; the next command on the unit names one that was cut short.\n"
     "--resume finishes such a restore of the same file: no reset, only what was not yet written."},
    {"recall", "recall N", "Recalls preset N (0 = the factory preset F00, 1-20 = U01-U20)."},
    {"store", "store N NAME", "Stores the live settings into preset N (1-20) under NAME (at most 14 characters)."},
    {"factory-reset", "factory-reset", "Resets the whole unit to its factory settings and reads it again."},
    {"levels", "levels [--count N]",
     "Prints the meters once per poll (every 300 ms): bar position per channel (inputs 0-9,\n"
     "outputs 0-8), C when an output's compressor acts, L when its limiter acts. Runs until\n"
     "N lines were printed, or until interrupted."},
    {"tone", "tone analog|pink|white|sine [FREQ]",
     "Switches the unit's inputs to its test tone generator (or back to the analogue inputs).\n"
     "FREQ for the sine wave: 20Hz ... 20KHz in third octaves (for example 1KHz, 31.5, 1000)."},
    {"lock", "lock CODE", "Locks the unit with a four-character code; the connection ends."},
    {"unlock", "unlock CODE", "Unlocks a locked unit with its code and reads it."},
    {"copy", "copy FROM TO", "Copies every setting of one channel onto another of the same side (InA..InD, Out1..Out8)."},
};

// Linear search that gives nullptr when no entry has this name.
const CommandHelp* FindHelp(std::string_view name) {
    for (const auto& h : kHelp)
        if (h.name == name) return &h;
    return nullptr;
}

// The 31 sine frequencies in order. A position in this list is the test tone index sent to the
// unit. ParseSineFrequency searches indices 0-30 and Tone caps the unit's own index at 30, and
// both rely on this count.
constexpr const char* kSineFrequencies[] = {
    "20Hz",   "25Hz",  "31.5Hz", "40Hz",   "50Hz",    "63Hz",    "80Hz",  "100Hz", "125Hz", "160Hz", "200Hz",
    "250Hz",  "315Hz", "400Hz",  "500Hz",  "630Hz",   "800Hz",   "1KHz",  "1.25KHz", "1.6KHz", "2KHz", "2.5KHz",
    "3.15KHz", "4KHz", "5KHz",   "6.3KHz", "8KHz",    "10KHz",   "12.5KHz", "16KHz", "20KHz"};

// ASCII lower-casing. The cast to unsigned char keeps std::tolower defined for bytes above 0x7F.
std::string Lower(std::string_view text) {
    std::string out(text);
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::optional<int> ParseChannel(std::string_view text) { return ChannelFromLabel(text); }

double FrequencyOf(std::string_view entry) {
    const std::string lower = Lower(entry);
    // std::stod reads the leading number and stops at the unit letters, and a "khz" anywhere in
    // the entry scales the number by 1000. So "1.25KHz" gives 1250 and "31.5Hz" gives 31.5.
    const double scale = lower.find("khz") != std::string::npos ? 1000.0 : 1.0;
    return std::stod(lower) * scale;
}

// "1KHz", "1khz", "1k", "1000", "31.5", "31.5Hz": a frequency of the list.
std::optional<int> ParseSineFrequency(std::string_view text) {
    std::string lower = Lower(text);
    if (lower.empty()) return std::nullopt;
    double scale = 1.0;
    // "khz" is tried before "k", and a suffix is stripped only when something is left before it,
    // so "k" alone stays and then fails to parse. Example: "1k" becomes "1" with a scale of 1000,
    // for a value of 1000, which matches "1KHz" at index 17.
    for (std::string_view suffix : {"khz", "k"})
        if (lower.size() > suffix.size() && lower.ends_with(suffix)) {
            lower.resize(lower.size() - suffix.size());
            scale = 1000.0;
            break;
        }
    // "hz" is stripped only when no k suffix was, so "31.5hz" becomes "31.5".
    if (scale == 1.0 && lower.ends_with("hz")) lower.resize(lower.size() - 2);
    double value = 0;
    // std::stod throws on text that holds no number and on values out of range, and both cases
    // give nullopt. A `used` count short of the length rejects trailing text such as "1x".
    try {
        std::size_t used = 0;
        value = std::stod(lower, &used) * scale;
        if (used != lower.size()) return std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
    // The match uses a relative tolerance of one part in a million. "1000" and "1k" both find
    // 1KHz, while 1001 matches nothing.
    for (int i = 0; i < 31; ++i)
        if (std::abs(FrequencyOf(kSineFrequencies[i]) - value) < 1e-6 * value) return i;
    return std::nullopt;
}

// "5", "U05", "u5"; "0" and "F00" when allowFactory.
std::optional<int> ParsePresetNumber(std::string_view text, bool allowFactory) {
    // Examples: "u5", "U05" and "5" give 5, while "21", "005" and "ux" fail. "0", "f0" and "F00"
    // give 0 only when allowFactory is set.
    std::string lower = Lower(text);
    if (allowFactory && (lower == "f00" || lower == "f0")) return 0;
    if (!lower.empty() && lower[0] == 'u') lower.erase(0, 1);
    // At most two digits, all of them decimal, so the std::stoi below can neither throw nor
    // overflow.
    if (lower.empty() || lower.size() > 2 || !std::all_of(lower.begin(), lower.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    const int n = std::stoi(lower);
    if (n > 20 || (n == 0 && !allowFactory)) return std::nullopt;
    // "U00" and "u0" do not mean the factory preset even when it is allowed. The factory preset is
    // spelled 0, F0 or F00.
    if (n == 0 && text.size() > 0 && Lower(text)[0] == 'u') return std::nullopt;
    return n;
}

// Upper-case hex with one space between bytes, used for the lines that list differences.
std::string Hex(ByteView bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 3);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i != 0) out.push_back(' ');
        out.push_back(kDigits[bytes[i] >> 4]);
        out.push_back(kDigits[bytes[i] & 0x0F]);
    }
    return out;
}

// Why the unit cannot hold `name` as given, or nullopt: every character must exist in its
// code page and none may be a control character.
std::optional<std::string> NameProblem(std::string_view name) {
    // Checks in two steps. A control character in the converted text (below 0x20, DEL, or
    // 0x80-0x9F) is reported first. Otherwise, a round trip back to UTF-8 that does not give the
    // name again means some character has no place in the code page.
    const CodePage cp = AnsiCodePage();
    const auto bytes = Utf8ToAnsi(name, 100, cp);
    for (const AnsiChar& c : SplitAnsi(bytes, cp))
        if (c.ch < 0x20 || (c.ch >= 0x7F && c.ch <= 0x9F)) return "a preset name cannot hold control characters";
    if (AnsiToUtf8(bytes, cp) != name)
        return "the unit cannot store every character of \"" + Visible(name) + "\" (its names use the " +
               std::string(CodePageScript(cp)) + " code page " + std::to_string(CodePageNumber(cp)) + ")";
    return std::nullopt;
}

// The limit in characters; where a character may take two bytes, in bytes.
std::string SizeLimit(std::string_view characters, std::string_view prefix, std::size_t size) {
    const CodePage cp = AnsiCodePage();
    // In the Western code page each character is one byte, so the limit is stated in characters.
    // In any other code page the prefix gets the byte count and the code page number, followed by
    // a note that a double-byte character takes two bytes.
    if (cp == CodePage::Western) return std::string(characters);
    return std::string(prefix) + std::to_string(size) + " bytes in code page " + std::to_string(CodePageNumber(cp)) +
           " (a double-byte character takes two)";
}

// Strips trailing spaces and NULs, so a fixed-width name from the unit prints without its padding.
std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
    return text;
}

// ---- Where an image byte belongs, for read-back differences -------------------------------

struct Field {
    // Absolute offset of the field's first byte in the image. `size` counts its bytes and `name`
    // is what the difference line prints.
    std::size_t start;
    std::size_t size;
    std::string name;
};

Field ChannelField(int ch, std::size_t rel) {
    // `base` is where channel `ch` starts in the image, and `rel` is the byte's offset from there.
    const std::size_t base = layout::Channel(ch);
    const std::string c(ChannelLabel(ch));
    auto f = [&](std::size_t start, std::size_t size, std::string name) {
        return Field{base + start, size, c + " " + name};
    };
    // In a banded section the band index is the offset into the section divided by the band size.
    // Example: rel = kPeq + 13 with 6-byte bands gives n = 2, which is a field from kPeq + 12
    // named "PEQ band 3".
    auto band = [&](std::size_t first, std::size_t size, const char* what) {
        const std::size_t n = (rel - first) / size;
        return f(first + n * size, size, std::string(what) + " " + std::to_string(n + 1));
    };
    // Each test uses the start of the next section as its bound, so these tests must stay in
    // layout order. The last branch takes every byte from kLink on.
    if (IsInput(ch)) {
        using namespace layout::in;
        if (rel < kGate) return f(kName, 8, "name");
        if (rel < kGeq) return f(kGate, 8, "gate");
        if (rel < kPeq) return band(kGeq, 2, "GEQ band");
        if (rel < kXover) return band(kPeq, 6, "PEQ band");
        if (rel < kGain) return f(kXover, 6, "crossover");
        if (rel < kPolarity) return f(kGain, 2, "gain");
        if (rel < kDelay) return f(kPolarity, 2, "polarity");
        if (rel < kLink) return f(kDelay, 2, "delay");
        return f(kLink, 2, "link word");
    }
    using namespace layout::out;
    if (rel < kRouting) return f(kName, 8, "name");
    if (rel < kMix) return f(kRouting, 2, "routing");
    if (rel < kXover) return band(kMix, 2, "mix from input");
    if (rel < kPeq) return f(kXover, 6, "crossover");
    if (rel < kComp) return band(kPeq, 6, "PEQ band");
    if (rel < kLimit) return f(kComp, 10, "compressor");
    if (rel < kGain) return f(kLimit, 8, "limiter");
    if (rel < kPolarity) return f(kGain, 2, "gain");
    if (rel < kDelay) return f(kPolarity, 2, "polarity");
    if (rel < kLink) return f(kDelay, 2, "delay");
    return f(kLink, 2, "link word");
}

Field FieldAt(std::size_t at) {
    using namespace layout;
    // The marker and the reserved byte are matched first, by their exact offsets. Any other byte
    // before the inputs counts as part of the 14-byte preset name.
    if (at == kMarker) return {at, 1, "stored marker"};
    if (at == kReserved) return {at, 1, "reserved byte"};
    if (at < kInputs) return {kPresetName, 14, "preset name"};
    if (at < kOutputs) {
        // Inputs are numbered from 0 and outputs follow them from kInputCount. The channel number
        // is the offset into the section divided by the channel size, plus kInputCount for
        // outputs.
        const int ch = static_cast<int>((at - kInputs) / kInputSize);
        return ChannelField(ch, at - Channel(ch));
    }
    if (at < kInputMutes) {
        const int ch = kInputCount + static_cast<int>((at - kOutputs) / kOutputSize);
        return ChannelField(ch, at - Channel(ch));
    }
    if (at < kOutputMutes) return {kInputMutes, 2, "input mutes"};
    if (at < kPeqBypassMasks) return {kOutputMutes, 2, "output mutes"};
    if (at < kTestToneMode) {
        // Each channel has two bytes of bypass mask, in channel order.
        const int ch = static_cast<int>((at - kPeqBypassMasks) / 2);
        return {PeqBypassMask(ch), 2, std::string(ChannelLabel(ch)) + " PEQ band bypass"};
    }
    if (at < kTestToneIndex) return {kTestToneMode, 2, "test tone mode"};
    if (at < kDelayUnit) return {kTestToneIndex, 2, "test tone frequency"};
    if (at < kInputEqBypass) return {kDelayUnit, 2, "delay unit"};
    if (at < kOutputEqBypass) return {kInputEqBypass, 2, "input EQ bypass"};
    if (at < kGeqBypass) return {kOutputEqBypass, 2, "output EQ bypass"};
    // Every byte from kGeqBypass on is the GEQ bypass word.
    return {kGeqBypass, 2, "GEQ bypass"};
}

// Lists the fields whose bytes differ in image bytes [first, last]; returns how many.
int ListDifferences(std::ostream& out, const std::string& where, ByteView expected, ByteView actual,
                    std::size_t first, std::size_t last) {
    // Scans byte by byte. At a differing byte it prints the whole field around that byte, clipped
    // to [first, last] and to both images, then resumes after the field, so one field counts once
    // however many of its bytes differ. Example: a 2-byte gain word whose second byte differs
    // prints both bytes as one difference.
    int count = 0;
    // Stops at `last` or at the end of the shorter image, so bytes beyond the shorter one are
    // never compared.
    for (std::size_t at = first; at <= last && at < expected.size() && at < actual.size();) {
        if (expected[at] == actual[at]) {
            ++at;
            continue;
        }
        Field field = FieldAt(at);
        // The field may begin before `first`, and only its part inside the range is printed.
        const std::size_t start = std::max(field.start, first);
        const std::size_t end = std::min({field.start + field.size, last + 1, expected.size(), actual.size()});
        // `where` starts each line: Push passes an empty prefix, and Restore passes a preset label
        // and a space.
        out << "  " << where << field.name << ": written " << Hex(expected.subspan(start, end - start))
            << ", read back " << Hex(actual.subspan(start, end - start)) << '\n';
        ++count;
        at = end;
    }
    return count;
}

// The output file of a command must be writable before the unit is asked for anything:
// the folder exists and takes a new file (the file is replaced by a rename within it).
std::optional<std::string> CannotWrite(const std::string& path) {
    namespace fs = std::filesystem;
    // Called before connecting, so a bad output path fails without asking the unit for anything.
    // Filesystem errors go into ec and leave the decision to the checks below.
    std::error_code ec;
    fs::path target(path);
    // A symlink is followed so that the checks apply to the folder of the file it points to. If
    // the link cannot be resolved, its own path is checked.
    if (fs::is_symlink(target, ec)) {
        const auto resolved = fs::canonical(target, ec);
        if (!ec) target = resolved;
    }
    if (fs::is_directory(target, ec)) return path + " is a folder";
    fs::path folder = target.parent_path();
    // A bare file name lives in the current folder.
    if (folder.empty()) folder = ".";
    if (!fs::is_directory(folder, ec)) return "cannot write " + path + ": the folder " + folder.string() + " does not exist";
    // Creating a new file in the folder and renaming it into place need both write and search
    // permission on the folder.
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return "cannot write " + path + ": the folder " + folder.string() + " is not writable";
    return std::nullopt;
}

// Gives one label per set bit, joined by ", ", where bit k is preset k+1. The preset that was cut
// off part way also gets its page count. Example: bits 0b101 name presets 1 and 3.
std::string Labels(std::uint32_t bits, const Session::DownloadState& state) {
    std::string out;
    for (int k = 0; k < 20; ++k) {
        if (!(bits & (1u << k))) continue;
        out += (out.empty() ? "" : ", ") + PresetLabel(k + 1);
        if (state.partialPreset == k + 1 && state.partialPages > 0)
            out += " (" + std::to_string(state.partialPages) + " of 29 pages)";
    }
    return out;
}

// What a restore that stopped part way did to the unit, in plain words.
std::string RestoreStopped(const Session::DownloadState& state, const std::string& why) {
    // A reset that is known to have happened is stated as fact. Without that knowledge the message
    // says only that the unit may have been reset.
    std::string text = "the restore stopped part way (" + why + "): ";
    text += state.unitReset ? "the unit was reset to its factory settings"
                            : "the unit may have been reset to its factory settings";
    // The presets that were asked for but not written in full. Example: toWrite 0b111 and written
    // 0b011 leave 0b100, which is preset 3.
    const std::uint32_t missing = state.toWrite & ~state.written;
    if (state.written != 0) text += "; written in full: " + Labels(state.written, state);
    if (missing != 0) text += "; not written in full: " + Labels(missing, state);
    text += "; run the restore again to finish it";
    return text;
}

// ---- The commands -----------------------------------------------------------------------

using CommandHandler = int (*)(OnlineRun& run, const OnlineOptions& options, const std::vector<std::string>& args);

// The journal of the unit `run` talks to, kept up to date while a restore or push writes.
class JournalKeeper {
public:
    // With no journal folder, `path_` stays empty. Existing then finds nothing, Save warns once
    // and End does nothing, while the command itself goes on.
    JournalKeeper(OnlineRun& run, const OnlineOptions& options) : run_(run) {
        if (const auto folder = JournalFolder()) path_ = JournalPath(*folder, run.Where(), options.unitId);
        journal_.unit = run.Where();
        journal_.unitId = options.unitId;
    }
    // Reads only a journal for this unit and ID, so a journal for another unit never matches.
    std::optional<Journal> Existing() const {
        if (path_.empty()) return std::nullopt;
        return ReadJournal(path_, journal_.unit, journal_.unitId);
    }
    // Written before the first record goes out; false (and a warning) when it cannot be.
    void Begin(Journal::Kind kind, const std::string& file, ByteView bytes) {
        journal_.kind = kind;
        journal_.file = file;
        journal_.fingerprint = Fingerprint(bytes);
        Save();
    }
    // Callers set the progress fields through this reference and then call Save.
    Journal& Current() { return journal_; }
    // Saves it when it changed.
    void Save() {
        // The tick handlers call Save often. Comparing with the last saved text means the disk is
        // written only when a field actually changed.
        const std::string text = Serialize(journal_);
        if (text == saved_) return;
        // On failure `saved_` is not updated, so every later Save tries again. The warning is
        // printed only the first time.
        if (path_.empty() || !WriteJournal(path_, journal_)) {
            if (!warned_)
                run_.io().err << "merida-cli: cannot keep a journal of this write"
                              << (path_.empty() ? std::string(" (no HOME)") : " in " + path_.parent_path().string())
                              << "; if it is cut short, nothing on this PC will say so\n";
            warned_ = true;
            return;
        }
        saved_ = text;
    }
    // The unit was checked: the journal goes, and any half-written copy a killed run left.
    void End() {
        // Removes the journal and every file in its folder whose name starts with the journal's
        // name plus ".tmp-", and ignores errors. Clearing `saved_` makes the next Save write
        // again.
        if (path_.empty()) return;
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
        const std::string stale = path_.filename().string() + ".tmp-";
        for (const auto& entry : std::filesystem::directory_iterator(path_.parent_path(), ignored))
            if (entry.path().filename().string().starts_with(stale)) std::filesystem::remove(entry.path(), ignored);
        saved_.clear();
    }

private:
    OnlineRun& run_;
    std::filesystem::path path_;
    Journal journal_;
    std::string saved_;
    bool warned_ = false;
};

// Copies the download state into the journal. Example of the case between two presets: with
// toWrite 0b1110, written 0b0010 and the settings block written, the first unwritten bit is bit 2.
// That gives preset 3 with 0 pages, which InterruptedText shows as "at U03 (page 0 of 29)".
void Record(Journal& journal, const Session::DownloadState& state) {
    journal.unitReset = state.unitReset;
    journal.settingsWritten = state.settingsWritten;
    journal.written = state.written;
    if (state.partialPreset >= 1) {
        journal.preset = state.partialPreset;
        journal.pages = state.partialPages;
        return;
    }
    // Between two presets: the next one to write, no page of it yet.
    journal.preset = 0;
    journal.pages = 0;
    for (int n = 1; n <= 20; ++n)
        if ((state.toWrite & ~state.written) & (1u << (n - 1))) {
            // Until the settings block is written the preset stays 0, so the message says the
            // restore stopped before the block.
            journal.preset = state.settingsWritten ? n : 0;
            break;
        }
}

// Values of the file's stored presets that no control of the unit can hold, each named
// with its preset ("U03 Input A gain: steps 5891").
std::vector<std::string> RecordValuesOutsideTheControls(const UnitFileData& data) {
    // Empty memories and stored memories with no record image are skipped. Each finding gets the
    // label of memory k's preset, since memory 0 is preset 1.
    std::vector<std::string> found;
    for (std::size_t k = 0; k < kPresetMemoryCount; ++k) {
        if (!data.IsStored(k)) continue;
        const auto image = data.RecordImage(k);
        if (!image) continue;
        for (auto& what : ValuesOutsideTheControls(*image)) found.push_back(PresetLabel(static_cast<int>(k + 1)) + " " + what);
    }
    return found;
}

// A locked unit reached without its code still gets the first four lines, with "Locked: yes", and
// then the exit status of the failed connect.
int Info(OnlineRun& run, const OnlineOptions& options, const std::vector<std::string>&) {
    auto& out = run.io().out;
    run.session().SetReadDepth(Session::ReadDepth::Names);  // what it prints, not the live image
    const bool ok = run.Connect(options.code);
    if (!ok && !run.IsLockedWithoutCode()) return run.ExitStatus();
    auto& session = run.session();
    out << "Unit:           " << Visible(session.Identity()) << '\n'
        << "Unit ID:        " << int{session.UnitId()} << '\n'
        << "Connected over: " << run.Where() << '\n'
        << "Locked:         " << (!ok ? "yes" : run.WasUnlocked() ? "no (unlocked with the code)" : "no")
        << '\n';
    if (!ok) return run.ExitStatus();
    const int current = session.CurrentPreset();
    // PresetNames is indexed by preset number, so U01 is entry 1. A current preset outside 1-20,
    // such as F00, prints no name.
    out << "Current preset: " << PresetLabel(current)
        << (current >= 1 && current <= 20
                ? "  " + Visible(Trimmed(run.PresetNames()[static_cast<std::size_t>(current)]))
                : std::string())
        << '\n'
        << "Presets:\n";
    for (int n = 1; n <= 20; ++n) {
        // The stored or empty column comes from the model, which counts memories from 0, so preset
        // n is memory n-1.
        out << "  " << PresetLabel(n) << "  " << (run.model().IsPresetInUse(n - 1) ? "stored " : "empty  ") << "  "
            << Visible(Trimmed(run.PresetNames()[static_cast<std::size_t>(n)])) << '\n';
    }
    return kExitOk;
}

// The output path is checked before connecting. The file holds the model's live image once
// connected, and a failure to write it counts as a usage error.
int Pull(OnlineRun& run, const OnlineOptions& options, const std::vector<std::string>& args) {
    if (const auto error = CannotWrite(args[0])) return run.Fail(*error, kExitUsage);
    if (!run.Connect(options.code)) return run.ExitStatus();
    const auto error = SavePresetFile(args[0], run.model().image());
    if (error != PresetFileError::None) return run.Fail("cannot write " + args[0] + ": " + std::string(Describe(error)), kExitUsage);
    run.io().out << "Wrote the unit's live settings (\"" << Visible(Trimmed(AnsiToUtf8(run.model().GetPresetName())))
                 << "\") to "
                 << args[0] << '\n';
    return kExitOk;
}

// Any name ending in .json is refused; every other name is judged only by its content.
int Push(OnlineRun& run, const OnlineOptions& options, const std::vector<std::string>& args) {
    if (std::filesystem::path(args[0]).extension() == ".json")
        return run.Fail(args[0] + ": not a .prs file (convert it first: merida-cli convert " + args[0] + " FILE.prs)",
                        kExitUsage);
    // Reading one byte more than a preset file holds lets an oversized file show up as TooLarge,
    // which is reported as the wrong-length error.
    const auto file = ReadWholeFile(args[0], kPresetFileSize + 1);
    if (file.error == FileError::TooLarge)
        return run.Fail(args[0] + ": " + std::string(Describe(PresetFileError::WrongLength)), kExitUsage);
    if (!file.ok()) return run.Fail(args[0] + ": " + std::string(Describe(file.error)), kExitUsage);
    if (const auto error = CheckPresetFile(file.bytes); error != PresetFileError::None)
        return run.Fail(args[0] + ": " + std::string(Describe(error)), kExitUsage);
    if (!options.force) {
        // Raw steps no control can hold (a damaged file, or {"steps": N} in a JSON) would
        // reach the unit as they stand: only on request.
        Image image = DefaultImage();
        // The file is applied to the default image only to look for values outside the controls.
        // The unit has not been contacted yet.
        ApplyPresetFile(file.bytes, image);
        const auto outside = ValuesOutsideTheControls(image);
        if (!outside.empty())
            return run.Fail(args[0] + " holds " + std::to_string(outside.size()) +
                                " value(s) the unit's controls cannot hold (first: " + outside.front() +
                                "); give --force to write them as they stand",
                            kExitUsage);
    }
    // Every check on the file is done before the unit is asked for anything.
    if (!run.Connect(options.code)) return run.ExitStatus();
    auto& session = run.session();
    JournalKeeper journal(run, options);
    constexpr int kPlayCount = static_cast<int>(kPresetPlayCount);
    // The total is set before Begin, so the first saved journal already reads "0 of N settings".
    journal.Current().settingsTotal = kPlayCount;
    journal.Begin(Journal::Kind::Push, args[0], file.bytes);
    // Each tick stores the progress, clamped to 0..kPlayCount, and saves the journal if it
    // changed.
    run.OnTick([&] {
        journal.Current().settings = std::clamp(run.ProgressPosition(), 0, kPlayCount);
        journal.Save();
    });
    // The run stays quiet while the file plays, and a failure is reported below in this command's
    // own words.
    run.SetQuiet(true);
    session.PlayPresetFile(file.bytes);
    const bool played = run.WaitFor(SessionSequence::FilePlayer);
    run.SetQuiet(false);
    // The tick handler is cleared before the journal is updated below, so no later tick touches
    // it.
    run.OnTick({});
    if (!played) {
        // Every setting sent changed the live sound at once: say that the unit is now
        // neither what it was nor the file.
        const int sent = std::clamp(run.ProgressPosition(), 0, kPlayCount);
        journal.Current().settings = sent;
        journal.Save();
        const std::string why = run.FailureText().empty() ? "no reason given" : run.FailureText();
        // A stop that left no failing exit status of its own counts as a device failure.
        const int status = run.ExitStatus() == kExitOk ? kExitDevice : run.ExitStatus();
        // The recorded failure is cleared so that the message below replaces it.
        run.ClearFailure();
        return run.Fail("the push stopped part way (" + why + ") after the unit took " + std::to_string(sent) + " of " +
                            std::to_string(kPlayCount) +
                            " settings: its live settings are now partly changed; run the push again to finish it",
                        status);
    }
    // Read the unit back.
    session.RereadUnit();
    // If the read-back fails, the journal stays and the next command on the unit reports the push
    // as cut short.
    if (!run.WaitFor(SessionSequence::ReadAll)) return run.ExitStatus();
    journal.End();
    // The expected image is the read-back with the file applied over it, so bytes the file does
    // not set match by construction. Only the kPresetImageBytes from kPresetFirstImageByte on are
    // compared.
    Image expected = run.model().image();
    ApplyPresetFile(file.bytes, expected);
    std::ostringstream diff;
    const int count = ListDifferences(diff, "", expected, run.model().image(), kPresetFirstImageByte,
                                      kPresetFirstImageByte + kPresetImageBytes - 1);
    if (count > 0) {
        run.io().out << "The unit differs from " << args[0] << " in " << count << " field(s):\n" << diff.str();
        return run.Fail("the unit did not take every setting of " + args[0]);
    }
    run.io().out << "Played " << args[0] << " (" << kPresetPlayCount << " settings) to the unit; read back, identical.\n";
    return kExitOk;
}

// The output path is checked first. A false return from StartUpload ends the command with the
// run's status, and the unit file is written atomically only after the upload has finished.
int Backup(OnlineRun& run, const OnlineOptions& options, const std::vector<std::string>& args) {
    if (const auto error = CannotWrite(args[0])) return run.Fail(*error, kExitUsage);
    if (!run.Connect(options.code)) return run.ExitStatus();
    if (!run.session().StartUpload()) return run.ExitStatus();
    if (!run.WaitFor(SessionSequence::Upload)) return run.ExitStatus();
    const auto error = WriteFileAtomic(args[0], run.UploadedUnitFile());
    if (error != FileError::None) return run.Fail("cannot write " + args[0] + ": " + std::string(Describe(error)), kExitUsage);
    run.io().out << "Wrote the settings block and " << run.model().PresetsInUseCount() << " stored preset(s) to "
                 << args[0] << '\n';
    return kExitOk;
}

// Checks the file, then any --resume request, then connects, starts the journal before the first
// record and downloads. It then waits for the unit to restart, reconnects, and compares a
// read-back with the file. A failure after the download began reports what the unit was left with
// instead of the session's message.
int Restore(OnlineRun& run, const OnlineOptions& options, const std::vector<std::string>& args) {
    // Files up to 1 << 20 bytes (1 MiB) are read, and ReadUnitFileExact then decides whether the
    // bytes form a unit file.
    const auto file = ReadWholeFile(args[0], 1 << 20);
    if (!file.ok()) return run.Fail(args[0] + ": " + std::string(Describe(file.error)), kExitUsage);
    UnitFileData data;
    if (const auto error = ReadUnitFileExact(file.bytes, data); error != UnitFileError::None)
        return run.Fail(args[0] + ": " + std::string(Describe(error)), kExitUsage);
    if (!options.force) {
        // A stored preset is put live by a recall as it stands: the same check as push.
        const auto outside = RecordValuesOutsideTheControls(data);
        if (!outside.empty())
            return run.Fail(args[0] + " holds " + std::to_string(outside.size()) +
                                " value(s) the unit's controls cannot hold (first: " + outside.front() +
                                "); give --force to write them as they stand",
                            kExitUsage);
    }
    JournalKeeper journal(run, options);
    std::optional<Session::DownloadResume> resume;
    // The resume checks come before Connect, so a refused --resume never contacts the unit.
    if (options.resume) {
        const auto existing = journal.Existing();
        if (!existing || existing->kind != Journal::Kind::Restore)
            return run.Fail("no restore to " + run.Where() + " was cut short on this PC: there is nothing to resume "
                            "(run the restore without --resume)",
                            kExitUsage);
        // The fingerprint ties a resume to the same bytes. A renamed copy of the file passes,
        // while an edited file does not.
        if (existing->fingerprint != Fingerprint(file.bytes))
            return run.Fail(args[0] + " is not the file whose restore to this unit was cut short (that was " +
                                Visible(existing->file) + ", or it has changed since); run the restore without --resume",
                            kExitUsage);
        // Only a restore that had reset the unit is resumed. The resume is built from
        // !settingsWritten and the journal's preset raised to at least 1. The journal carries on
        // from the stored one, so its written bits are kept.
        if (existing->unitReset) {
            resume = Session::DownloadResume{!existing->settingsWritten, std::max(existing->preset, 1)};
            journal.Current() = *existing;
        } else {
            // `resume` stays empty here, so the full restore below starts a new journal.
            run.io().err << "merida-cli: the restore that was cut short had not reset the unit yet; "
                            "running the whole restore\n";
        }
    }
    if (!run.Connect(options.code)) return run.ExitStatus();
    // Before the first record: a restore cut short by anything leaves the journal.
    if (resume) {
        // A resume keeps the stored progress and records only the file name as given now.
        journal.Current().file = args[0];
        journal.Save();
    } else {
        // A new restore starts from an empty journal, so nothing from an earlier journal for this
        // unit carries over.
        journal.Current() = Journal{};
        journal.Current().unit = run.Where();
        journal.Current().unitId = options.unitId;
        journal.Begin(Journal::Kind::Restore, args[0], file.bytes);
    }
    // Ticks before the download has started are ignored, so the journal keeps the state saved by
    // Begin.
    run.OnTick([&] {
        const auto& state = run.session().LastDownload();
        if (!state.started) return;
        Record(journal.Current(), state);
        journal.Save();
    });
    // A failure from here on may leave the unit reset and half-written: say so instead.
    run.SetQuiet(true);
    // A false return from StartDownload skips the wait, and either way `downloaded` is false.
    const bool downloaded = run.session().StartDownload(file.bytes, resume) && run.WaitFor(SessionSequence::Download);
    run.SetQuiet(false);
    run.OnTick({});
    // The final state is recorded once more after the tick handler is gone, so the journal holds
    // the point where the download ended.
    if (run.session().LastDownload().started) {
        Record(journal.Current(), run.session().LastDownload());
        journal.Save();
    }
    if (!downloaded) {
        const auto& state = run.session().LastDownload();
        // A download that never started changed nothing on the unit, so the run reports its own
        // failure.
        if (!state.started) return run.Report();
        const std::string why = run.FailureText().empty() ? "no reason given" : run.FailureText();
        // An interrupted run keeps its own exit status, and any other stop counts as a device
        // failure.
        const int status = run.Interrupted() ? run.ExitStatus() : kExitDevice;
        run.ClearFailure();
        return run.Fail(RestoreStopped(state, why), status);
    }
    // The unit restarts and the session goes offline; find it again and read it back.
    const auto notReadBack = [&] {
        // The exit status is 128 plus the signal number, the value shells report for a process
        // ended by that signal.
        return run.Fail("interrupted: the unit was written and restarted but not read back; check it with "
                        "'merida-cli info'",
                        128 + PendingSignal());
    };
    // WaitForClose waits for the session to go offline after the restart. A signal during the wait
    // means the unit was written but not read back.
    if (!run.WaitForClose()) return run.Interrupted() ? notReadBack() : run.ExitStatus();
    run.SetQuiet(true);
    bool connected = false;
    // Makes up to reconnectTries connect attempts, each after a pause, and stops early on a
    // signal. Finish ends each failed attempt before the next one.
    for (int attempt = 0; attempt < run.Env().reconnectTries && !connected && PendingSignal() == 0; ++attempt) {
        run.ClearFailure();
        run.Pause(run.Env().reconnectPauseMs);
        connected = run.Connect(options.code);
        if (!connected) run.Finish();
    }
    run.SetQuiet(false);
    // A pending signal wins over a successful reconnect.
    if (PendingSignal() != 0) {
        run.ClearFailure();
        return notReadBack();
    }
    if (!connected) {
        // The journal stays, so the next command on the unit still reports the restore.
        run.io().err << "merida-cli: the unit was written but did not come back after its restart; "
                        "check it with 'merida-cli info'\n";
        return kExitDevice;
    }
    // Differences gather in `diff` and `count`, starting with each memory's stored flag compared
    // against the file.
    std::ostringstream diff;
    int count = 0;
    auto& model = run.model();
    for (std::size_t k = 0; k < kPresetMemoryCount; ++k)
        if (data.IsStored(k) != model.IsPresetInUse(static_cast<int>(k))) {
            diff << "  " << PresetLabel(static_cast<int>(k + 1)) << ": " << (data.IsStored(k) ? "stored in the file, empty on the unit" : "empty in the file, stored on the unit") << '\n';
            ++count;
        }
    // When the unit holds no stored preset, no upload is made, and the settings block is then not
    // compared.
    if (model.PresetsInUseCount() > 0) {
        // Everything was written: a read-back that stops leaves only the check undone.
        run.SetQuiet(true);
        const bool readBack = run.session().StartUpload() && run.WaitFor(SessionSequence::Upload);
        run.SetQuiet(false);
        // The journal stays here too, so the next command still reports the restore.
        if (!readBack) {
            const std::string why = run.FailureText().empty() ? "no reason given" : run.FailureText();
            const int status = PendingSignal() != 0 ? 128 + PendingSignal() : kExitDevice;
            run.ClearFailure();
            return run.Fail("every record of " + args[0] +
                                " was written and the unit restarted, but the read-back that checks it stopped (" +
                                why + "); only the check is missing: check the unit with 'merida-cli backup'",
                            status);
        }
        UnitFileData back;
        if (ReadUnitFile(run.UploadedUnitFile(), back) != UnitFileError::None) return run.Fail("the read-back was not a unit file");
        // Byte 0 of the settings block is left out of the comparison. Any other difference prints
        // the whole block once and counts as one.
        for (std::size_t i = 1; i < kSettingsSize; ++i)
            if (data.settings[i] != back.settings[i]) {
                diff << "  settings block: written " << Hex(ByteView(data.settings).subspan(1))
                     << ", read back " << Hex(ByteView(back.settings).subspan(1)) << '\n';
                ++count;
                break;
            }
        for (std::size_t k = 0; k < kPresetMemoryCount; ++k) {
            // Records are compared only where both the file and the read-back hold one, because a
            // mismatch of the stored flags was already counted above.
            if (!data.IsStored(k) || !back.IsStored(k)) continue;
            const auto written = data.RecordImage(k);
            const auto read = back.RecordImage(k);
            count += ListDifferences(diff, PresetLabel(static_cast<int>(k + 1)) + " ", *written, *read, 0,
                                     kUnitRecordImageBytes - 1);
        }
    }
    // The unit was read back: what it holds is known and said below.
    journal.End();
    // The journal is already gone at this point, so a difference is reported only here and is not
    // repeated at the next command.
    if (count > 0) {
        run.io().out << "The unit differs from " << args[0] << " in " << count << " place(s):\n" << diff.str();
        return run.Fail("the unit did not take everything in " + args[0]);
    }
    run.io().out << "Restored " << data.StoredCount() << " stored preset(s) and the settings block from " << args[0]
                 << "; read back, identical.\n";
    return kExitOk;
}

// Preset 0 (F00) is allowed here, unlike in Store.
int Recall(OnlineRun& run, const OnlineOptions& options, const std::vector<std::string>& args) {
    const auto n = ParsePresetNumber(args[0], true);
    if (!n) return run.Fail("the preset to recall is 0 (F00) or 1-20, not " + args[0], kExitUsage);
    // Only the preset flags: nothing here needs the unit's parameters.
    run.session().SetReadDepth(Session::ReadDepth::Flags);
    if (!run.Connect(options.code)) return run.ExitStatus();
    // The unit acknowledges a recall of an empty memory and changes nothing.
    if (*n > 0 && !run.model().IsPresetInUse(*n - 1))
        return run.Fail(PresetLabel(*n) + " holds no stored preset; nothing was recalled");
    // RecallPreset takes the preset number as parsed (0-20), while IsPresetInUse above takes the
    // memory index n-1.
    run.session().RecallPreset(*n);
    // Because the command waits for the read, the name printed below is the one read from the unit
    // after the recall.
    if (!run.WaitFor(SessionSequence::ReadAll)) return run.ExitStatus();
    run.io().out << "Recalled " << PresetLabel(*n) << "  " << Visible(Trimmed(AnsiToUtf8(run.model().GetPresetName())))
                 << '\n';
    return kExitOk;
}

int Store(OnlineRun& run, const OnlineOptions& options, const std::vector<std::string>& args) {
    // Preset 0 is refused. The name is checked for code-page problems before its length, and the
    // length is counted in the unit's bytes, not in UTF-8 bytes.
    const auto n = ParsePresetNumber(args[0], false);
    if (!n) return run.Fail("the preset to store into is 1-20, not " + args[0], kExitUsage);
    if (const auto problem = NameProblem(args[1])) return run.Fail(*problem, kExitUsage);
    if (Utf8ToAnsi(args[1], 100).size() > kPresetNameSize)
        return run.Fail(SizeLimit("a preset name has at most 14 characters", "a preset name has at most ", kPresetNameSize), kExitUsage);
    // Only the preset flags: nothing here needs the unit's parameters.
    run.session().SetReadDepth(Session::ReadDepth::Flags);
    if (!run.Connect(options.code)) return run.ExitStatus();
    // StorePreset takes the memory index, which is one below the preset number.
    run.session().StorePreset(*n - 1, args[1]);
    if (!run.WaitFor(SessionSequence::PresetStore)) return run.ExitStatus();
    run.io().out << "Stored the live settings as " << PresetLabel(*n) << "  " << args[1] << '\n';
    return kExitOk;
}

int FactoryReset(OnlineRun& run, const OnlineOptions& options, const std::vector<std::string>&) {
    // Only the preset flags: nothing here needs the unit's parameters.
    run.session().SetReadDepth(Session::ReadDepth::Flags);
    if (!run.Connect(options.code)) return run.ExitStatus();
    // A false return from ResetToFactory ends the command before any wait.
    if (!run.session().ResetToFactory()) return run.ExitStatus();
    if (!run.WaitFor(SessionSequence::ReadAll)) return run.ExitStatus();
    run.io().out << "The unit is back to its factory settings; its stored presets are gone.\n";
    return kExitOk;
}

int Levels(OnlineRun& run, const OnlineOptions& options, const std::vector<std::string>&) {
    // The lamps follow the outputs' compressor ratios and limiter thresholds: only the
    // live pages that hold them are read.
    run.session().SetReadDepth(Session::ReadDepth::Lamps);
    if (!run.Connect(options.code)) return run.ExitStatus();
    auto& out = run.io().out;
    // Without --count, `remaining` stays 0 and is never counted down, so only a signal ends the
    // run.
    long remaining = options.count.value_or(0);
    bool done = false;
    run.OnMeters([&](const MeterFrame& m) {
        // Channels 0-3 are the inputs and 4-11 the outputs. Only outputs have compressor and
        // limiter lamps, indexed from 0 at channel 4.
        for (int ch = 0; ch < 12; ++ch) {
            out << (ch ? "  " : "") << ChannelLabel(ch) << ' ' << m.position[static_cast<std::size_t>(ch)];
            if (ch >= 4) {
                const auto n = static_cast<std::size_t>(ch - 4);
                out << (m.compressor[n] ? "C" : "") << (m.limiter[n] ? "L" : "");
            }
        }
        // std::endl flushes each line, so a reader on a pipe sees every poll as it arrives.
        out << std::endl;
        if (options.count && --remaining <= 0) done = true;
        // The callback returns false once the requested count of lines has been printed.
        return !done;
    });
    // Interrupting is the usual way to end it.
    run.SetSignalsFail(false);
    // Runs until the count is reached or a signal is pending.
    run.RunUntil([&] { return done || PendingSignal() != 0; });
    run.OnMeters({});
    // Because signals do not fail the run, an interrupt ends with the run's ordinary status.
    return run.ExitStatus();
}

int Tone(OnlineRun& run, const OnlineOptions& options, const std::vector<std::string>& args) {
    // Maps each tone name to the mode number passed to SetTestTone; 3 is the sine wave.
    static constexpr std::pair<std::string_view, int> kModes[] = {{"analog", 0}, {"pink", 1}, {"white", 2}, {"sine", 3}};
    const std::string mode = Lower(args[0]);
    const auto it = std::find_if(std::begin(kModes), std::end(kModes), [&](const auto& m) { return m.first == mode; });
    if (it == std::end(kModes)) return run.Fail("the tone is analog, pink, white or sine, not " + args[0], kExitUsage);
    std::optional<int> frequency;
    if (args.size() > 1) {
        // A frequency given with any other mode is a usage error, found before connecting.
        if (it->second != 3) return run.Fail("only the sine wave takes a frequency", kExitUsage);
        frequency = ParseSineFrequency(args[1]);
        if (!frequency) return run.Fail(args[1] + " is not one of the sine frequencies (20Hz ... 20KHz in third octaves)", kExitUsage);
    }
    if (!run.Connect(options.code)) return run.ExitStatus();
    auto& session = run.session();
    // The frequency goes with every mode; keep the unit's own unless one was given.
    const int index = frequency.value_or(std::min<int>(run.model().GetTestToneIndex(), 30));
    session.SetTestTone(it->second, index);
    // Read the unit again: it answers in order, so this ends after the tone was taken.
    session.RereadUnit();
    if (!run.WaitFor(SessionSequence::ReadAll)) return run.ExitStatus();
    run.io().out << "Test tone: " << it->first;
    // Only the sine wave prints its frequency.
    if (it->second == 3) run.io().out << ' ' << kSineFrequencies[index];
    run.io().out << '\n';
    return kExitOk;
}

int Lock(OnlineRun& run, const OnlineOptions& options, const std::vector<std::string>& args) {
    // The length is counted in the unit's bytes after conversion, and an empty code is refused.
    if (args[0].empty() || Utf8ToAnsi(args[0], 100).size() > kLockCodeSize)
        return run.Fail(SizeLimit("a lock code has one to four characters", "a lock code has one to ", kLockCodeSize), kExitUsage);
    // Only the preset flags: nothing here needs the unit's parameters.
    run.session().SetReadDepth(Session::ReadDepth::Flags);
    if (!run.Connect(options.code)) return run.ExitStatus();
    run.session().LockUnit(args[0]);
    // The unit ends the connection after locking, so success here means the session closed.
    if (!run.WaitForClose()) return run.ExitStatus();
    run.io().out << "The unit is locked; it will ask for the code at the next connection.\n";
    return kExitOk;
}

int Unlock(OnlineRun& run, const OnlineOptions&, const std::vector<std::string>& args) {
    run.session().SetReadDepth(Session::ReadDepth::Flags);
    // The code goes to Connect as the lock code, and this command does not use --code. WasUnlocked
    // tells a unit that needed the code apart from one that was never locked.
    if (!run.Connect(args[0])) return run.ExitStatus();
    run.io().out << (run.WasUnlocked() ? "The unit is unlocked.\n" : "The unit was not locked.\n");
    return kExitOk;
}

int Copy(OnlineRun& run, const OnlineOptions& options, const std::vector<std::string>& args) {
    const auto from = ParseChannel(args[0]);
    const auto to = ParseChannel(args[1]);
    // An unknown label on either side is a usage error.
    if (!from || !to) return run.Fail("channels are InA..InD and Out1..Out8", kExitUsage);
    if (IsInput(*from) != IsInput(*to)) return run.Fail("inputs copy onto inputs, outputs onto outputs", kExitUsage);
    if (*from == *to) return run.Fail("the source and the destination are the same channel", kExitUsage);
    // Only the preset flags: nothing here needs the unit's parameters.
    run.session().SetReadDepth(Session::ReadDepth::Flags);
    if (!run.Connect(options.code)) return run.ExitStatus();
    run.session().CopyChannel(*from, *to, true);
    // The unit is read again after the copy before success is printed.
    if (!run.WaitFor(SessionSequence::ReadAll)) return run.ExitStatus();
    run.io().out << "Copied " << ChannelLabel(*from) << " onto " << ChannelLabel(*to) << ".\n";
    return kExitOk;
}

struct OnlineCommand {
    // minArgs and maxArgs bound the positional arguments left after parsing. `count`, `force` and
    // `resume` tell ParseOnlineOptions whether the command accepts --count, --force and --resume.
    std::string_view name;
    std::size_t minArgs;
    std::size_t maxArgs;
    bool count;
    CommandHandler run;
    bool force = false;   // takes --force
    bool resume = false;  // takes --resume
};

// Every name here also needs an entry in kHelp.
constexpr OnlineCommand kCommands[] = {
    {"info", 0, 0, false, Info},          {"pull", 1, 1, false, Pull},       {"push", 1, 1, false, Push, true},
    {"backup", 1, 1, false, Backup},      {"restore", 1, 1, false, Restore, true, true}, {"recall", 1, 1, false, Recall},
    {"store", 2, 2, false, Store},        {"factory-reset", 0, 0, false, FactoryReset},
    {"levels", 0, 0, true, Levels},       {"tone", 1, 2, false, Tone},       {"lock", 1, 1, false, Lock},
    {"unlock", 1, 1, false, Unlock},      {"copy", 2, 2, false, Copy},
};

}  // namespace

// Finds the command in both tables, prints help when asked, parses the options and counts the
// positional arguments. It then opens a run, warns about any journal left by a cut-short write to
// this unit, runs the handler and finishes the run.
int RunOnline(std::string_view name, const Args& args, Io io, const OnlineEnvironment& env) {
    const auto* command = std::find_if(std::begin(kCommands), std::end(kCommands),
                                       [&](const OnlineCommand& c) { return c.name == name; });
    const auto* help = FindHelp(name);
    if (command == std::end(kCommands) || !help) return UsageError(io, "unknown command " + std::string(name));
    if (WantsHelp(args)) {
        io.out << "Usage: merida-cli " << help->usage << " CONNECTION [OPTIONS]\n" << help->text << "\n\n" << kConnectionHelp;
        return kExitOk;
    }
    OnlineOptions options;
    if (auto error = ParseOnlineOptions(args, options, command->count, command->force, command->resume))
        return UsageError(io, *error);
    if (options.positional.size() < command->minArgs || options.positional.size() > command->maxArgs)
        return UsageError(io, "usage: merida-cli " + std::string(help->usage) + " CONNECTION (see --help)");
    // The SignalGuard lives for the whole command, including the handler's waits and reconnects.
    SignalGuard signalGuard;
    OnlineRun run(options, io, env);
    // A restore or push to this unit cut short earlier (the process killed, the PC off):
    // the unit may hold a half-written preset that looks like any other. Say so first.
    if (!(command->name == "restore" && options.resume))
        if (const auto folder = JournalFolder())
            if (const auto journal = ReadJournal(JournalPath(*folder, run.Where(), options.unitId), run.Where(),
                                                 options.unitId)) {
                io.err << "merida-cli: " << InterruptedText(*journal) << '\n';
                // --resume is suggested only for a restore that had reset the unit, the only case
                // Restore resumes.
                if (journal->kind == Journal::Kind::Restore && journal->unitReset)
                    io.err << "merida-cli: `merida-cli restore --resume " << Visible(journal->file)
                           << "` writes only what is missing\n";
            }
    // The handler gets the positional arguments, and the options reach it through `options`.
    const int status = command->run(run, options, options.positional);
    run.Finish();
    // A failure recorded on the run overrides the handler's own status.
    return run.Failed() ? run.ExitStatus() : status;
}

// These wrappers pass no environment and rely on the default of the env parameter.
int RunInfo(const Args& args, Io io) { return RunOnline("info", args, io); }
int RunPull(const Args& args, Io io) { return RunOnline("pull", args, io); }
int RunPush(const Args& args, Io io) { return RunOnline("push", args, io); }
int RunBackup(const Args& args, Io io) { return RunOnline("backup", args, io); }
int RunRestore(const Args& args, Io io) { return RunOnline("restore", args, io); }
int RunRecall(const Args& args, Io io) { return RunOnline("recall", args, io); }
int RunStore(const Args& args, Io io) { return RunOnline("store", args, io); }
int RunFactoryReset(const Args& args, Io io) { return RunOnline("factory-reset", args, io); }
int RunLevels(const Args& args, Io io) { return RunOnline("levels", args, io); }
int RunTone(const Args& args, Io io) { return RunOnline("tone", args, io); }
int RunLock(const Args& args, Io io) { return RunOnline("lock", args, io); }
int RunUnlock(const Args& args, Io io) { return RunOnline("unlock", args, io); }
int RunCopy(const Args& args, Io io) { return RunOnline("copy", args, io); }

}  // namespace merida::cli

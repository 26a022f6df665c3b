// merida-cli preset / convert / unit: preset and unit files without a unit.
// Bad input of any kind ends in one line on stderr, exit status 2, and no file written.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>

#include "app/cli/Cli.h"
#include "app/cli/PresetDoc.h"
#include "model/FileIo.h"
#include "model/PresetFile.h"
#include "model/UnitFile.h"

namespace merida::cli {
namespace {

// A JSON preset is about 30 kB; this keeps a wrongly named huge file out of memory.
constexpr std::size_t kJsonReadCap = 4u << 20;

// Printed both for `preset --help` and for a bare `preset`; RunPreset gives the two cases
// different exit statuses.
constexpr std::string_view kPresetHelp =
    "Usage: merida-cli preset new FILE.prs [--force]\n"
    "       merida-cli preset show FILE.prs [--json]\n"
    "new   writes the default preset (\"Default Preset\") to FILE; an existing file is\n"
    "      kept unless --force is given.\n"
    "show  prints every parameter of every channel as the editor shows it; with --json\n"
    "      the preset as a JSON document (the format of 'merida-cli convert').\n";

constexpr std::string_view kConvertHelp =
    "Usage: merida-cli convert IN OUT\n"
    "Converts a preset file to JSON or back, chosen by the extensions: IN.prs OUT.json\n"
    "or IN.json OUT.prs. Values are in dB, Hz, Q and ms and read back to the unit's exact\n"
    "steps, so .prs -> .json -> .prs gives the same bytes. A JSON value that is missing,\n"
    "out of range or misspelt is refused with the field named. OUT is replaced only when\n"
    "the conversion succeeds.\n";

constexpr std::string_view kUnitHelp =
    "Usage: merida-cli unit show FILE.unt\n"
    "Prints the settings block of a unit file and every preset memory in use with its name.\n";

std::string Lower(std::string_view text) {
    std::string out(text);
    // The cast to unsigned char keeps bytes above 0x7F from reaching std::tolower as negative
    // values, which it does not accept.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    return out;
}

// The extension in lower case without the dot ("prs"), empty when there is none.
std::string Extension(const std::string& path) {
    // For "dir/IN.PRS" the extension is ".PRS" and this returns "prs". A name that is only a
    // leading dot, such as ".prs", has no extension under std::filesystem, so it gives "" and
    // RunConvert shows it as "?".
    const auto ext = std::filesystem::path(path).extension().string();
    return ext.empty() ? std::string{} : Lower(ext.substr(1));
}

// Splits flags from positional arguments; unknown flags are an error.
struct Parsed {
    std::vector<std::string> positional;
    std::vector<std::string> flags;
    std::string unknown;
};
// Any argument longer than one character that starts with '-' is a flag, so a lone "-" counts as a
// file name. Flags may stand anywhere among the file names, and repeats are kept. Only the first
// unknown flag is recorded, and that is the one the error line names.
Parsed Parse(const Args& args, std::initializer_list<std::string_view> known) {
    Parsed p;
    for (const auto& a : args) {
        if (a.size() > 1 && a[0] == '-') {
            if (std::find(known.begin(), known.end(), a) == known.end()) {
                if (p.unknown.empty()) p.unknown = a;
            } else {
                p.flags.push_back(a);
            }
        } else {
            p.positional.push_back(a);
        }
    }
    return p;
}

bool Has(const Parsed& p, std::string_view flag) {
    return std::find(p.flags.begin(), p.flags.end(), flag) != p.flags.end();
}

// Upper-case two-digit hex separated by single spaces: {0x0A, 0xFF} gives "0A FF", and an empty
// span gives "". The 4-byte buffer holds the two digits and the terminating NUL.
std::string HexBytes(std::span<const std::uint8_t> bytes) {
    std::string out;
    char buf[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%02X", unsigned{bytes[i]});
        if (i) out += ' ';
        out += buf;
    }
    return out;
}

// Builds "command: path: what", for example "convert: in.json: inputs[0].gain_db: missing". It
// goes through UsageError, so a file that cannot be read or written ends with the same status as a
// usage error.
int FileFailure(Io io, std::string_view command, const std::string& path, std::string_view what) {
    return UsageError(io, std::string(command) + ": " + path + ": " + std::string(what));
}

int PresetNew(const Parsed& p, Io io) {
    if (p.positional.size() != 1) return UsageError(io, "preset new: one file name is needed (try --help)");
    const auto& path = p.positional[0];
    std::error_code ec;
    // symlink_status looks at the link itself, so a dangling symbolic link still counts as an
    // existing file and is not written through unless --force is given.
    if (!Has(p, "--force") && std::filesystem::exists(std::filesystem::symlink_status(path, ec)))
        return FileFailure(io, "preset new", path, "the file exists (use --force to replace it)");
    if (const auto error = SavePresetFile(path, DefaultImage()); error != PresetFileError::None)
        return FileFailure(io, "preset new", path, Describe(error));
    return kExitOk;
}

int PresetShow(const Parsed& p, Io io) {
    if (p.positional.size() != 1) return UsageError(io, "preset show: one file name is needed (try --help)");
    const auto& path = p.positional[0];
    // The load runs over the default image, so bytes that a preset file does not carry keep their
    // default values.
    Image image = DefaultImage();
    if (const auto error = LoadPresetFile(path, image); error != PresetFileError::None)
        return FileFailure(io, "preset show", path, Describe(error));
    if (Has(p, "--json"))
        io.out << PresetToJson(image);
    else
        PrintPreset(io.out, image);
    return kExitOk;
}

// The output goes through WriteFileAtomic, so OUT is left as it was when writing fails.
int ConvertToJson(const std::string& in, const std::string& out, Io io) {
    Image image = DefaultImage();
    if (const auto error = LoadPresetFile(in, image); error != PresetFileError::None)
        return FileFailure(io, "convert", in, Describe(error));
    const auto text = PresetToJson(image);
    // The JSON text's characters are viewed as bytes in place for the file writer.
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    if (const auto error = WriteFileAtomic(out, bytes); error != FileError::None)
        return FileFailure(io, "convert", out, Describe(error));
    return kExitOk;
}

int ConvertToPreset(const std::string& in, const std::string& out, Io io) {
    // The read is capped at kJsonReadCap (4 MiB). A larger file is refused with the error that
    // ReadWholeFile reports.
    const auto file = ReadWholeFile(in, kJsonReadCap);
    if (!file.ok()) return FileFailure(io, "convert", in, Describe(file.error));
    const std::string_view text(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size());
    // The JSON is read over the default image. On failure, result.error already names the field
    // and is passed on unchanged.
    const auto result = PresetFromJson(text, DefaultImage());
    if (!result.image) return FileFailure(io, "convert", in, result.error);
    if (const auto error = SavePresetFile(out, *result.image); error != PresetFileError::None)
        return FileFailure(io, "convert", out, Describe(error));
    return kExitOk;
}

}  // namespace

// With no arguments, prints the help and returns kExitUsage. When WantsHelp holds, prints the help
// and returns kExitOk. Otherwise args[0] is the action, and only the rest of the arguments are
// parsed, against that action's own flag.
int RunPreset(const Args& args, Io io) {
    if (args.empty() || WantsHelp(args)) {
        io.out << kPresetHelp;
        return args.empty() ? kExitUsage : kExitOk;
    }
    const Args rest(args.begin() + 1, args.end());
    if (args[0] == "new") {
        const auto p = Parse(rest, {"--force"});
        if (!p.unknown.empty()) return UsageError(io, "preset new: unknown option '" + p.unknown + "' (try --help)");
        return PresetNew(p, io);
    }
    if (args[0] == "show") {
        const auto p = Parse(rest, {"--json"});
        if (!p.unknown.empty()) return UsageError(io, "preset show: unknown option '" + p.unknown + "' (try --help)");
        return PresetShow(p, io);
    }
    return UsageError(io, "preset: unknown action '" + args[0] + "' (new or show; try --help)");
}

// Unlike preset and unit, no arguments is not a request for help: it falls through to the "IN and
// OUT are needed" error. No flags are known, so any flag is refused.
int RunConvert(const Args& args, Io io) {
    if (WantsHelp(args)) {
        io.out << kConvertHelp;
        return kExitOk;
    }
    const auto p = Parse(args, {});
    if (!p.unknown.empty()) return UsageError(io, "convert: unknown option '" + p.unknown + "' (try --help)");
    if (p.positional.size() != 2) return UsageError(io, "convert: IN and OUT are needed (try --help)");
    const auto& in = p.positional[0];
    const auto& out = p.positional[1];
    const auto from = Extension(in);
    const auto to = Extension(out);
    // The direction comes only from the two extensions, compared in lower case. "in.PRS out.Json"
    // converts to JSON, while "a.prs b.prs" or a missing extension falls to the error below.
    if (from == "prs" && to == "json") return ConvertToJson(in, out, io);
    if (from == "json" && to == "prs") return ConvertToPreset(in, out, io);
    return UsageError(io, "convert: converts .prs to .json or .json to .prs, not ." + (from.empty() ? "?" : from) +
                              " to ." + (to.empty() ? "?" : to));
}

int RunUnit(const Args& args, Io io) {
    if (args.empty() || WantsHelp(args)) {
        io.out << kUnitHelp;
        return args.empty() ? kExitUsage : kExitOk;
    }
    if (args[0] != "show") return UsageError(io, "unit: unknown action '" + args[0] + "' (show; try --help)");
    // Same parsing as preset's actions, but with no known flags, so every option after "show" is
    // refused.
    const auto p = Parse(Args(args.begin() + 1, args.end()), {});
    if (!p.unknown.empty()) return UsageError(io, "unit show: unknown option '" + p.unknown + "' (try --help)");
    if (p.positional.size() != 1) return UsageError(io, "unit show: one file name is needed (try --help)");
    const auto& path = p.positional[0];
    UnitFileData data;
    if (const auto error = LoadUnitFile(path, data); error != UnitFileError::None)
        return FileFailure(io, "unit show", path, Describe(error));

    // The settings block is printed as raw bytes, because it is not interpreted here.
    io.out << "Settings block: " << HexBytes(data.settings) << '\n';
    io.out << "Memories in use: " << data.StoredCount() << " of " << kPresetMemoryCount << '\n';
    for (std::size_t k = 0; k < kPresetMemoryCount; ++k) {
        // Only memories that the unit file marks as stored are listed; the count line above uses
        // the same data.
        if (!data.IsStored(k)) continue;
        const auto& record = data.records[k];
        char number[16];
        // "%2zu" right-aligns the one-based memory number in two columns: memory index 0 prints "
        // 1" and index 19 prints "20".
        std::snprintf(number, sizeof number, "%2zu", k + 1);
        // Byte 0 of a record holds its number, so the preset name sits one byte later than
        // kPresetName within the record.
        io.out << "  " << number << "  " << Quoted(std::span(record).subspan(1 + layout::kPresetName, layout::kPresetNameSize));
        // A record whose own number differs from its position is still listed, with the stored
        // number shown; it is not refused.
        if (record[0] != k + 1) io.out << "  (the record is numbered " << unsigned{record[0]} << ")";
        io.out << '\n';
    }
    return kExitOk;
}

}  // namespace merida::cli

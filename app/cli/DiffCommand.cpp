// merida-cli diff A B: two presets (files, or one of them the live unit) compared parameter
// by parameter. Exit status 0 when equal, 1 when different, 2 on any error, so a script
// can tell "different" from "could not compare".

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <variant>

#include "app/cli/Cli.h"
#include "app/cli/OnlineCommandsRunner.h"
#include "app/cli/PresetDoc.h"
#include "curves/ImageDiff.h"
#include "model/FileIo.h"
#include "model/PresetFile.h"
#include "session/AnsiText.h"

namespace merida::cli {
namespace {

// Exit statuses of a finished comparison; an error uses kExitUsage (2) instead.
constexpr int kExitEqual = 0;
constexpr int kExitDifferent = 1;
// Upper bound for reading a JSON preset: 4 << 20 bytes, i.e. 4 MiB.
constexpr std::size_t kJsonReadCap = 4u << 20;

constexpr std::string_view kDiffHelp =
    "Usage: merida-cli diff A B [--json] [CONNECTION]\n"
    "Compares two presets parameter by parameter and prints one line per difference, in the\n"
    "editor's words and units:\n"
    "  Out3 PEQ band 2 gain: -3.0dB \u2192 +1.5dB\n"
    "  InA name: 'Kick' \u2192 'Bass'\n"
    "A and B are each a preset file (.prs), a JSON preset (.json, the format of 'convert') or\n"
    "the live unit, given by one of --address, --serial or --usb in A's or B's place, for\n"
    "example 'diff --address 10.0.0.5 show.prs'. At most one side can be the live unit.\n"
    "What is compared is what a preset file holds: EQ and GEQ bypass, the delay unit and the\n"
    "test tone are not part of it.\n"
    "  --json   an array of {\"parameter\", \"channel\", \"from\", \"to\"} objects instead\n"
    "           (channel is \"InA\" ... \"Out8\", or null for the preset name)\n"
    "Exit status: 0 equal, 1 different, 2 error (a file, the arguments or the unit).\n"
    "Connection options (for the live side): --address HOST[:PORT], --serial DEVICE, --usb,\n"
    "--id N, --code CODE, --trace (see 'merida-cli info --help').\n";

// Tag for the side named by a connection option instead of a file path.
struct Live {};
using Side = std::variant<std::string, Live>;  // a file path or the live unit

// Lower-cases byte by byte through unsigned char, so bytes above 127 reach std::tolower as valid
// values; used only to compare extensions.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    return text;
}

// The preset part of a file over the default image; the error line otherwise.
std::variant<Image, std::string> LoadSide(const std::string& path) {
    // The extension is compared in lower case, so "SHOW.PRS" and "a.Json" are both accepted.
    const std::string ext = Lower(std::filesystem::path(path).extension().string());
    // Starting from the default image means that whatever the file does not set stays at its
    // default, the same way on both sides of the comparison.
    Image image = DefaultImage();
    if (ext == ".json") {
        const auto file = ReadWholeFile(path, kJsonReadCap);
        if (!file.ok()) return path + ": " + std::string(Describe(file.error));
        const std::string_view text(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size());
        auto result = PresetFromJson(text, image);
        if (!result.image) return path + ": " + result.error;
        return *result.image;
    }
    // Any other extension is refused before the file is opened.
    if (ext != ".prs") return path + ": not a preset (.prs or .json)";
    if (const auto error = LoadPresetFile(path, image); error != PresetFileError::None)
        return path + ": " + std::string(Describe(error));
    return image;
}

// Prints the differences as a JSON array or as one text line each, and turns their count into the
// exit status: none gives 0, any gives 1.
int Report(const std::vector<Difference>& diffs, bool json, Io io) {
    if (json) {
        auto array = nlohmann::json::array();
        for (const Difference& d : diffs) {
            nlohmann::json channel = nullptr;
            // The channel stays JSON null for a parameter outside the channels, such as the preset
            // name.
            if (IsChannel(d.param.ch)) channel = std::string(ChannelLabel(d.param.ch));
            array.push_back({{"parameter", d.parameter}, {"channel", channel}, {"from", d.from}, {"to", d.to}});
        }
        // Names can hold any byte; invalid UTF-8 never reaches a script as such.
        io.out << array.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    } else {
        // Each text line goes through Visible before it is written.
        for (const Difference& d : diffs) io.out << Visible(DifferenceLine(d)) << '\n';
    }
    return diffs.empty() ? kExitEqual : kExitDifferent;
}

}  // namespace

// Does the work of RunDiff, with the online environment passed in; RunDiff passes a
// default-constructed one.
int RunDiffWith(const Args& args, Io io, const OnlineEnvironment& env) {
    if (WantsHelp(args)) {
        io.out << kDiffHelp;
        return kExitOk;
    }
    // Sides in the order given; connection options go to the online parser.
    std::vector<Side> sides;
    Args connection;
    bool json = false;
    bool live = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // --usb takes no value, so it is not listed here even though it opens the live side.
        const bool takesValue = a == "--address" || a == "--serial" || a == "--id" || a == "--code";
        if (a == "--json") {
            json = true;
        } else if (a == "--address" || a == "--serial" || a == "--usb") {
            // A second live-side option is refused at once.
            if (live) return UsageError(io, "diff: at most one side can be the live unit");
            live = true;
            sides.emplace_back(Live{});
            connection.push_back(a);
            // A value-taking option at the very end is passed on alone, for ParseOnlineOptions to
            // judge.
            if (takesValue && i + 1 < args.size()) connection.push_back(args[++i]);
        } else if (takesValue || a == "--trace") {
            connection.push_back(a);
            if (takesValue && i + 1 < args.size()) connection.push_back(args[++i]);
        } else if (a.size() > 1 && a[0] == '-') {
            return UsageError(io, "diff: unknown option '" + a + "' (try --help)");
        } else {
            sides.emplace_back(a);
        }
    }
    // The count includes the live side, so 'diff --usb' alone is refused, and so are three files.
    if (sides.size() != 2) return UsageError(io, "diff: two presets are needed, A and B (try --help)");
    if (!live && !connection.empty())
        return UsageError(io, "diff: --id, --code and --trace need a live side (--address, --serial or --usb)");
    OnlineOptions options;
    // Connection options are parsed only when a live side exists; without one, the check above has
    // already refused them.
    if (live)
        if (auto error = ParseOnlineOptions(connection, options)) return UsageError(io, "diff: " + *error);

    // Files first: a wrong file name should not cost a connection.
    std::array<Image, 2> images{};
    // Live sides are skipped here and filled in after connecting.
    for (std::size_t s = 0; s < 2; ++s) {
        if (const auto* path = std::get_if<std::string>(&sides[s])) {
            auto loaded = LoadSide(*path);
            if (const auto* error = std::get_if<std::string>(&loaded)) return UsageError(io, "diff: " + *error);
            images[s] = std::get<Image>(loaded);
        }
    }
    if (live) {
        SignalGuard signalGuard;
        OnlineRun run(options, io, env);
        const bool read = run.Connect(options.code);
        if (read) {
            // The live side is the one slot that holds Live; the other slot already holds a loaded
            // file.
            const std::size_t s = std::holds_alternative<Live>(sides[0]) ? 0 : 1;
            images[s] = run.model().image();
        }
        // Finish runs whether or not Connect read the unit.
        run.Finish();
        // Any failure to read the unit is an error here, never "different".
        if (!read || run.Failed()) return kExitUsage;
    }
    const auto quoted = [](ByteView name) { return EscapedName(name); };
    // Names are shown through EscapedName, and only what a preset file holds is compared.
    return Report(DiffImages(images[0], images[1], DiffScope::PresetFile, quoted), json, io);
}

int RunDiff(const Args& args, Io io) { return RunDiffWith(args, io, {}); }

}  // namespace merida::cli

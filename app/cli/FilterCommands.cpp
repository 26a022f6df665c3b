// merida-cli filters: parametric filter text files into a channel of a preset and back.
// A refused filter file or preset ends in one line on stderr, exit status 2, and no file
// written.

#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "app/cli/Cli.h"
#include "app/cli/PresetDoc.h"
#include "model/FileIo.h"
#include "app/cli/OnlineCommandsRunner.h"
#include "model/FilterImport.h"
#include "model/UnitModel.h"
#include "model/PresetFile.h"

namespace merida::cli {
namespace {

// Upper bound for reading a JSON preset: 4 << 20 bytes, i.e. 4 MiB.
constexpr std::size_t kJsonReadCap = 4u << 20;

constexpr std::string_view kHelp =
    "Usage: merida-cli filters import FILE.txt --channel CH PRESET.prs|PRESET.json [--section NAME]\n"
    "       merida-cli filters export PRESET.prs|PRESET.json --channel CH [-o FILE.txt]\n"
    "import  sets channel CH's PEQ bands from a parametric filter text file (filter\n"
    "        settings exports of room-measurement programs, system-equaliser configuration\n"
    "        lines, parametric-EQ text: 'Filter 1: ON PK Fc 100 Hz Gain -3.0 dB Q 1.41')\n"
    "        and rewrites PRESET in place. Frequencies go to the 1/30-octave grid, Q to the\n"
    "        nearest step, gains to +-12 dB; every approximation, skipped line and unused\n"
    "        band is reported. Bands without a filter return to their defaults; OFF\n"
    "        filters become bypassed bands. A file with Channel: sections imports the\n"
    "        first channel named, or NAME with --section. Linked channels get the bands\n"
    "        too, as in the editor. A file with no usable filter changes nothing (exit 2).\n"
    "export  prints channel CH's bands as filter lines (every band, OFF when bypassed;\n"
    "        the channel gain as Preamp when it is not 0 dB), or writes them to FILE.\n"
    "CH is InA ... InD or Out1 ... Out8.\n";

// Lower-cases ASCII only: bytes outside A-Z pass unchanged, which is enough for the extension
// tests below.
std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return out;
}

// Both tests ignore case, so "a.PRS" counts as a .prs file.
bool IsJson(const std::string& path) { return Lower(std::filesystem::path(path).extension().string()) == ".json"; }
bool IsPrs(const std::string& path) { return Lower(std::filesystem::path(path).extension().string()) == ".prs"; }

// The parsed command line of import or export. positional holds the non-option arguments in order;
// haveChannel records that --channel was given, since its value may still be empty.
struct Options {
    std::vector<std::string> positional;
    std::string channel;
    std::string section;
    std::string output;
    bool haveChannel = false;
};

// Fills o from args for import when import is true, and for export otherwise. --section is only
// known to import and -o/--output only to export; on the other action they count as unknown
// options. Returns the error text, or nullopt once --channel was present.
std::optional<std::string> ParseOptions(const Args& args, bool import, Options& o) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument as the option's value, whatever it looks like, and moves i past
        // it; returns false when the option is the last argument.
        const auto value = [&](std::string& into) -> bool {
            if (i + 1 >= args.size()) return false;
            into = args[++i];
            return true;
        };
        if (a == "--channel") {
            if (!value(o.channel)) return "--channel needs a channel name (InA ... InD, Out1 ... Out8)";
            o.haveChannel = true;
        } else if (import && a == "--section") {
            if (!value(o.section)) return "--section needs a channel name of the file (L, R, ...)";
        } else if (!import && (a == "-o" || a == "--output")) {
            if (!value(o.output)) return a + " needs a file name";
        } else if (a.size() > 1 && a[0] == '-') {
            return "unknown option '" + a + "' (try --help)";
        } else {
            o.positional.push_back(a);
        }
    }
    // Positional counts are checked by the caller, not here.
    if (!o.haveChannel) return "--channel is needed (InA ... InD, Out1 ... Out8)";
    return std::nullopt;
}

}  // namespace

// The preset at `path` (.prs or .json) over the default image.
std::optional<Image> LoadPresetDocument(const std::string& path, std::string& error) {
    // Whatever the document does not set keeps the default image's value.
    Image image = DefaultImage();
    // Only a .json extension is read as JSON; any other path is read as a preset file.
    if (IsJson(path)) {
        const auto file = ReadWholeFile(path, kJsonReadCap);
        if (!file.ok()) {
            error = std::string(Describe(file.error));
            return std::nullopt;
        }
        const std::string_view text(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size());
        auto result = PresetFromJson(text, image);
        // On a JSON refusal the error text is set and the empty optional from the result is
        // returned.
        if (!result.image) error = result.error;
        return result.image;
    }
    if (const auto e = LoadPresetFile(path, image); e != PresetFileError::None) {
        error = std::string(Describe(e));
        return std::nullopt;
    }
    return image;
}

// Writes image to path in the format the extension names: .json as JSON text, anything else as a
// preset file. Returns the error text, or nullopt on success.
std::optional<std::string> SavePresetDocument(const std::string& path, const Image& image) {
    if (IsJson(path)) {
        const auto text = PresetToJson(image);
        const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
        // The JSON text is written through WriteFileAtomic.
        if (const auto e = WriteFileAtomic(path, bytes); e != FileError::None) return std::string(Describe(e));
        return std::nullopt;
    }
    if (const auto e = SavePresetFile(path, image); e != PresetFileError::None) return std::string(Describe(e));
    return std::nullopt;
}

namespace {

// Lists the labels of the other channels in ch's link group, joined with ", ". The group is a bit
// mask over channels of ch's own kind, where bit i stands for channel first + i. For example, with
// bits 0 and 2 set and ch = first + 2, only ChannelLabel(first) is listed. The result is empty
// when ch is linked with no other channel.
std::string LinkedOthers(const UnitModel& model, int ch) {
    std::string out;
    const unsigned group = model.GetLinkGroup(ch);
    const int first = IsInput(ch) ? 0 : kInputCount;
    const int count = IsInput(ch) ? kInputCount : kOutputCount;
    for (int i = 0; i < count; ++i)
        if (first + i != ch && ((group >> i) & 1u)) out += (out.empty() ? "" : ", ") + std::string(ChannelLabel(first + i));
    return out;
}

// Reads and parses the filter file first, then loads, changes and rewrites the preset, so a
// refused filter file never touches the preset. The preset is written only after filters::Apply,
// and the change goes through a UnitModel so the bands also reach the linked channels.
int Import(const Args& args, Io io) {
    Options o;
    if (const auto error = ParseOptions(args, true, o)) return UsageError(io, "filters import: " + *error);
    if (o.positional.size() != 2) return UsageError(io, "filters import: FILE and PRESET are needed (try --help)");
    const auto ch = ChannelFromLabel(o.channel);
    // The label is passed through Visible because it comes from the command line exactly as typed.
    if (!ch) return UsageError(io, "filters import: no channel '" + Visible(o.channel) + "' (InA ... InD, Out1 ... Out8)");
    const auto& filterPath = o.positional[0];
    const auto& presetPath = o.positional[1];
    // Checked before any file is read: the preset is rewritten in place, so its format must be
    // known from the start.
    if (!IsJson(presetPath) && !IsPrs(presetPath))
        return UsageError(io, "filters import: " + presetPath + ": the preset must be a .prs or .json file");

    const auto file = ReadWholeFile(filterPath, filters::kMaxFileBytes);
    // Checked ahead of ok() so an oversized file gets the filter module's own message instead of
    // the generic one.
    if (file.error == FileError::TooLarge)
        return UsageError(io, "filters import: " + filterPath + ": " + std::string(filters::kTooLargeError));
    if (!file.ok()) return UsageError(io, "filters import: " + filterPath + ": " + std::string(Describe(file.error)));
    // The plan is built against the channel's default bands, so bands the file does not fill
    // return to their defaults.
    const auto result = filters::Import(file.bytes, filters::DefaultBands(*ch), o.section);
    // Without a plan nothing is written, and the preset is not even opened.
    if (!result.plan) return UsageError(io, "filters import: " + Visible(filterPath) + ": " + Visible(result.error) + "; nothing changed");

    std::string error;
    auto image = LoadPresetDocument(presetPath, error);
    if (!image) return UsageError(io, "filters import: " + Visible(presetPath) + ": " + Visible(error));
    UnitModel model;
    // The model holds the loaded image so that Apply can change the channel and its linked
    // channels together.
    model.ReplaceImage(*image);
    filters::Apply(model, *ch, *result.plan);
    if (const auto e = SavePresetDocument(presetPath, model.image())) return UsageError(io, "filters import: " + Visible(presetPath) + ": " + Visible(*e));

    const auto label = std::string(ChannelLabel(*ch));
    // E.g. "eq.txt -> Out3 of show.prs: 5 filter(s) set".
    io.out << Visible(filterPath) << " -> " << label << " of " << Visible(presetPath) << ": " << result.plan->filtersSet
           << " filter(s) set\n";
    // The link group is read from the model after Apply.
    if (const auto others = LinkedOthers(model, *ch); !others.empty())
        io.out << label << " is linked with " << Visible(others) << ": they have the same bands now\n";
    // The report quotes the file (filter types, names): line by line, made safe.
    const std::string report = filters::Report(*result.plan);
    // Splits the report at each '\n' and writes every piece through Visible. A piece ends with a
    // newline only where the report had one: for "a\nb" the output is "a\n" and then "b". A report
    // that ends in '\n' produces no extra empty line.
    for (std::size_t at = 0; at < report.size();) {
        const auto end = std::min(report.find('\n', at), report.size());
        io.out << Visible(std::string_view(report).substr(at, end - at)) << (end < report.size() ? "\n" : "");
        at = end + 1;
    }
    return kExitOk;
}

// Loads the preset and turns channel ch's bands into filter text. The text is printed, or written
// with WriteFileAtomic when -o is given. The preset itself is never written.
int Export(const Args& args, Io io) {
    Options o;
    if (const auto error = ParseOptions(args, false, o)) return UsageError(io, "filters export: " + *error);
    if (o.positional.size() != 1) return UsageError(io, "filters export: one PRESET is needed (try --help)");
    const auto ch = ChannelFromLabel(o.channel);
    // Unlike import, the preset's extension is not checked here; a path not ending in .json is
    // read as a preset file.
    if (!ch) return UsageError(io, "filters export: no channel '" + o.channel + "' (InA ... InD, Out1 ... Out8)");
    const auto& presetPath = o.positional[0];
    std::string error;
    const auto image = LoadPresetDocument(presetPath, error);
    if (!image) return UsageError(io, "filters export: " + presetPath + ": " + error);
    // A title such as "Out3 PEQ of show.prs (merida-cli)", built from the file name without its
    // directory.
    const auto title = std::string(ChannelLabel(*ch)) + " PEQ of " + std::filesystem::path(presetPath).filename().string() +
                       " (merida-cli)";
    const auto text = filters::ExportChannel(*image, *ch, title);
    if (o.output.empty()) {
        io.out << text;
        return kExitOk;
    }
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    if (const auto e = WriteFileAtomic(o.output, bytes); e != FileError::None)
        return UsageError(io, "filters export: " + o.output + ": " + std::string(Describe(e)));
    return kExitOk;
}

}  // namespace

int RunFilters(const Args& args, Io io) {
    // No arguments prints the help and exits 2; --help or -h anywhere prints it and exits 0.
    if (args.empty() || WantsHelp(args)) {
        io.out << kHelp;
        return args.empty() ? kExitUsage : kExitOk;
    }
    // The action word is dropped before the action sees its arguments.
    const Args rest(args.begin() + 1, args.end());
    if (args[0] == "import") return Import(rest, io);
    if (args[0] == "export") return Export(rest, io);
    return UsageError(io, "filters: unknown action '" + args[0] + "' (import or export; try --help)");
}

}  // namespace merida::cli

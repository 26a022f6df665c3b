/*
 * Runs the merida-cli program. Main first strips the --code-page option from anywhere in the
 * arguments and sets the process code page. It then finds the subcommand by exact name in the
 * kSubcommands table and calls that function with the arguments that follow the name. The same
 * table drives the help text, so its order is the order of the printed command list. Every usage
 * failure goes through UsageError, which prints one prefixed line on the error stream and gives
 * exit status 2. After the subcommand returns, standard output is flushed and checked, and a
 * failed write overrides the subcommand's status.
 */
#include "app/cli/Cli.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <ostream>
#include <string>

#include "session/AnsiText.h"

namespace merida::cli {
namespace {

// One row of the command table: the name matched against argv[1], the text printed after the name
// in the help list, and the function that runs the command.
struct Subcommand {
    std::string_view name;
    std::string_view summary;
    int (*run)(const Args&, Io);
};

// Main searches this table front to back and PrintHelp prints it in this order; a name listed
// twice would only ever reach its first row.
constexpr std::array kSubcommands{
    Subcommand{"preset", "new FILE.prs | show FILE.prs [--json]   write or show a preset file", RunPreset},
    Subcommand{"convert", "IN OUT                 preset file to JSON and back, by extension", RunConvert},
    Subcommand{"unit", "show FILE.unt              show a unit file's settings and memories", RunUnit},
    Subcommand{"diff", "A B [--json]               two presets compared (files or the live unit)", RunDiff},
    Subcommand{"response", "FILE.prs --channel CH  a channel's response curve as CSV", RunResponse},
    Subcommand{"filters", "import FILE.txt --channel CH PRESET | export PRESET --channel CH   filter text files",
               RunFilters},
    Subcommand{"fit", "MEASUREMENT --channel CH PRESET [--bands N] ...   fit PEQ bands to a measurement", RunFit},
    Subcommand{"measurement", "show FILE        what a measurement file holds", RunMeasurement},
    Subcommand{"frame", "CODE [BYTE ...] [--id N] encode a frame (hex arguments)", RunFrame},
    Subcommand{"decode", "HEX ...                  decode a frame", RunDecode},
    Subcommand{"info", "CONNECTION                 the unit's identity, lock state and presets", RunInfo},
    Subcommand{"pull", "OUT.prs CONNECTION         the unit's live settings into a preset file", RunPull},
    Subcommand{"push", "IN.prs CONNECTION          play a preset file to the unit and check it", RunPush},
    Subcommand{"backup", "OUT.unt CONNECTION       every stored preset into a unit file", RunBackup},
    Subcommand{"restore", "IN.unt CONNECTION       write a unit file into the unit and check it", RunRestore},
    Subcommand{"recall", "N CONNECTION             recall preset N (0 = F00)", RunRecall},
    Subcommand{"store", "N NAME CONNECTION         store the live settings as preset N", RunStore},
    Subcommand{"factory-reset", "CONNECTION        reset the unit to its factory settings", RunFactoryReset},
    Subcommand{"levels", "[--count N] CONNECTION   the level meters, one line per poll", RunLevels},
    Subcommand{"tone", "analog|pink|white|sine [FREQ] CONNECTION   the test tone", RunTone},
    Subcommand{"lock", "CODE CONNECTION            lock the unit", RunLock},
    Subcommand{"unlock", "CODE CONNECTION          unlock the unit", RunUnlock},
    Subcommand{"copy", "FROM TO CONNECTION         copy a channel onto another (InA..Out8)", RunCopy},
};

void PrintHelp(std::ostream& out) {
    out << "Usage: merida-cli COMMAND [ARGS...]\n"
           "The MERIDA loudspeaker processor from the command line.\n\nCommands:\n";
    // Each row is printed as its name, one space and its summary; the summaries carry their own
    // padding for the columns.
    for (const auto& s : kSubcommands) out << "  " << s.name << ' ' << s.summary << '\n';
    out << "\nOptions of every command:\n"
           "  --code-page N   read and write names and lock codes in code page N: 1252 (Western),\n"
           "                  936 (GBK), 950 (Big5), 932 (Shift JIS) or 949 (Korean); by default\n"
           "                  the one Windows would use for the locale (LC_ALL, LC_CTYPE, LANG)\n"
           "\nRun 'merida-cli COMMAND --help' for a command's options.\n";
}

// Takes --code-page N (or --code-page=N) out of the arguments, wherever it stands, and sets
// the process's code page from it or from the locale. The error line, or nullopt.
std::optional<std::string> TakeCodePage(Args& argv) {
    std::optional<std::string> value;
    // Starts at 1 so argv[0], the program name, is never taken for an option. The index only moves
    // on when nothing was erased, because erasing shifts the next argument into place i. When the
    // option appears more than once, the last value wins.
    for (std::size_t i = 1; i < argv.size();) {
        if (argv[i] == "--code-page") {
            // A trailing --code-page with no value after it is refused rather than ignored.
            if (i + 1 >= argv.size()) return "--code-page needs a number: " + std::string(CodePageNumbers());
            value = argv[i + 1];
            // Removes the option and its value, e.g. {prog, --code-page, 936, info} becomes {prog,
            // info}.
            argv.erase(argv.begin() + static_cast<std::ptrdiff_t>(i), argv.begin() + static_cast<std::ptrdiff_t>(i + 2));
        } else if (argv[i].starts_with("--code-page=")) {
            // 12 is the length of "--code-page=", so "--code-page=932" leaves "932"; an empty
            // remainder then fails the number parse below.
            value = argv[i].substr(12);
            argv.erase(argv.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    // Without the option the locale decides, so every run that gets this far sets a code page.
    if (!value) {
        SetAnsiCodePage(CodePageFromEnvironment());
        return std::nullopt;
    }
    long number = 0;
    const auto [end, ec] = std::from_chars(value->data(), value->data() + value->size(), number);
    // The number must use the whole text: "936" passes, while "936x", "" or "-" do not. A number
    // that CodePageFromNumber does not list also gives nullopt.
    const auto cp = ec == std::errc{} && end == value->data() + value->size() ? CodePageFromNumber(number) : std::nullopt;
    if (!cp) return "--code-page must be " + std::string(CodePageNumbers()) + ", not '" + *value + "'";
    SetAnsiCodePage(*cp);
    return std::nullopt;
}

}  // namespace

// Looks at every argument, not only the first, so a help flag anywhere after the subcommand name
// counts.
bool WantsHelp(const Args& args) {
    return std::any_of(args.begin(), args.end(), [](const std::string& a) { return a == "--help" || a == "-h"; });
}

int UsageError(Io io, std::string_view message) {
    io.err << "merida-cli: " << message << '\n';
    return kExitUsage;
}

int Main(const Args& arguments, Io io) {
    // A copy, since TakeCodePage erases from the vector it is given.
    Args argv = arguments;
    // The code page is settled before any subcommand reads or writes a name.
    if (const auto error = TakeCodePage(argv)) return UsageError(io, *error);
    if (argv.size() < 2 || argv[1] == "--help" || argv[1] == "-h" || argv[1] == "help") {
        PrintHelp(io.out);
        // No command at all is a usage error (exit 2) even though the help is shown; asking for
        // help is success.
        return argv.size() < 2 ? kExitUsage : kExitOk;
    }
    const auto it = std::find_if(kSubcommands.begin(), kSubcommands.end(),
                                 [&](const Subcommand& s) { return s.name == argv[1]; });
    if (it == kSubcommands.end()) return UsageError(io, "unknown command '" + argv[1] + "' (try --help)");
    // The subcommand sees neither the program name, nor its own name, nor any --code-page option.
    const int status = it->run(Args(argv.begin() + 2, argv.end()), io);
    // A full disk or a closed pipe must not pass for a complete document: a failed write
    // leaves the stream failed, and the last of the output only leaves with this flush.
    io.out.flush();
    // Reported as a usage error, so the exit status is 2 whatever the subcommand returned.
    if (!io.out) return UsageError(io, "cannot write the output: standard output failed (disk full or closed?)");
    return status;
}

}  // namespace merida::cli

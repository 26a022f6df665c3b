#include "app/cli/Cli.h"

#include <algorithm>
#include <array>
#include <ostream>

namespace merida::cli {
namespace {

struct Subcommand {
    std::string_view name;
    std::string_view summary;
    int (*run)(const Args&, Io);
};

constexpr std::array kSubcommands{
    Subcommand{"preset", "new FILE.prs | show FILE.prs [--json]   write or show a preset file", RunPreset},
    Subcommand{"convert", "IN OUT                 preset file to JSON and back, by extension", RunConvert},
    Subcommand{"unit", "show FILE.unt              show a unit file's settings and memories", RunUnit},
    Subcommand{"response", "FILE.prs --channel CH  a channel's response curve as CSV", RunResponse},
    Subcommand{"frame", "CODE [BYTE ...] [--id N] encode a frame (hex arguments)", RunFrame},
    Subcommand{"decode", "HEX ...                  decode a frame", RunDecode},
};

void PrintHelp(std::ostream& out) {
    out << "Usage: merida-cli COMMAND [ARGS...]\n"
           "The MERIDA loudspeaker processor from the command line.\n\nCommands:\n";
    for (const auto& s : kSubcommands) out << "  " << s.name << ' ' << s.summary << '\n';
    out << "\nRun 'merida-cli COMMAND --help' for a command's options.\n";
}

}  // namespace

bool WantsHelp(const Args& args) {
    return std::any_of(args.begin(), args.end(), [](const std::string& a) { return a == "--help" || a == "-h"; });
}

int UsageError(Io io, std::string_view message) {
    io.err << "merida-cli: " << message << '\n';
    return kExitUsage;
}

int Main(const Args& argv, Io io) {
    if (argv.size() < 2 || argv[1] == "--help" || argv[1] == "-h" || argv[1] == "help") {
        PrintHelp(io.out);
        return argv.size() < 2 ? kExitUsage : kExitOk;
    }
    const auto it = std::find_if(kSubcommands.begin(), kSubcommands.end(),
                                 [&](const Subcommand& s) { return s.name == argv[1]; });
    if (it == kSubcommands.end()) return UsageError(io, "unknown command '" + argv[1] + "' (try --help)");
    return it->run(Args(argv.begin() + 2, argv.end()), io);
}

}  // namespace merida::cli

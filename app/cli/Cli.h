#pragma once
// merida-cli: subcommands as functions of (arguments, output streams), so tests run them
// in-process. Exit status: 0 success, 1 a device problem, 2 usage or file errors; every
// failure prints one plain line on the error stream.

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace merida::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitDevice = 1;
inline constexpr int kExitUsage = 2;

using Args = std::vector<std::string>;

struct Io {
    std::ostream& out;
    std::ostream& err;
};

// Arguments after the subcommand name.
int RunFrame(const Args& args, Io io);
int RunDecode(const Args& args, Io io);
int RunPreset(const Args& args, Io io);
int RunConvert(const Args& args, Io io);
int RunUnit(const Args& args, Io io);
int RunResponse(const Args& args, Io io);
int RunFilters(const Args& args, Io io);
int RunFit(const Args& args, Io io);
int RunMeasurement(const Args& args, Io io);
// Online commands (OnlineCommands.cpp): they talk to a unit.
int RunInfo(const Args& args, Io io);
int RunPull(const Args& args, Io io);
int RunPush(const Args& args, Io io);
int RunBackup(const Args& args, Io io);
int RunRestore(const Args& args, Io io);
int RunRecall(const Args& args, Io io);
int RunStore(const Args& args, Io io);
int RunFactoryReset(const Args& args, Io io);
int RunLevels(const Args& args, Io io);
int RunTone(const Args& args, Io io);
int RunLock(const Args& args, Io io);
int RunUnlock(const Args& args, Io io);
int RunCopy(const Args& args, Io io);
// Two presets (files or the live unit) compared: exit 0 equal, 1 different, 2 error.
int RunDiff(const Args& args, Io io);

// The whole program: argv[0] is the program name.
int Main(const Args& argv, Io io);

// Small helpers shared by the subcommands.
bool WantsHelp(const Args& args);
int UsageError(Io io, std::string_view message);  // prints "merida-cli: <message>", returns 2

}  // namespace merida::cli

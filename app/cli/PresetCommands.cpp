#include "app/cli/Cli.h"

namespace merida::cli {

int RunPreset(const Args&, Io io) { return UsageError(io, "preset: not built yet"); }
int RunConvert(const Args&, Io io) { return UsageError(io, "convert: not built yet"); }
int RunUnit(const Args&, Io io) { return UsageError(io, "unit: not built yet"); }

}  // namespace merida::cli

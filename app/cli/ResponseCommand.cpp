#include "app/cli/Cli.h"

namespace merida::cli {

int RunResponse(const Args&, Io io) { return UsageError(io, "response: not built yet"); }

}  // namespace merida::cli

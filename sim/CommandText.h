#pragma once
// One readable line for a received command, for the simulator's --verbose output:
//   "34 gain ch=0(InA) gain=400"
// Field names and layouts come from the command catalogue. Lock codes are never shown:
// their bytes appear as "*". Raw data longer than 8 bytes is shown by its length only.

#include <string>

#include "protocol/Command.h"

namespace merida::sim {

std::string DescribeCommand(const Command& cmd);

}  // namespace merida::sim

#pragma once
// Faults the virtual unit can be told to show, for tests and demonstrations. All of them
// act on one connection at a time and are deterministic: the same byte stream in gives
// the same bytes out.

#include <cstdint>

namespace merida::sim {

struct FaultPlan {
    // Commands are still carried out, but no reply ever leaves (a unit whose transmit line
    // is broken).
    bool silent = false;
    // 0: off. Otherwise replies number N, 2N, 3N ... of a connection are not sent.
    unsigned dropEvery = 0;
    // Replies carry another unit ID as sender (the unit's ID + 1, 254 wraps to 1), with a
    // correct check byte.
    bool wrongId = false;
    // 1 to 7 noise bytes go out before every reply. Noise never contains DLE (0x10), so a
    // receiver that cuts frames correctly skips all of it.
    bool garbage = false;
    // 0: off. Otherwise the connection is dropped right after the reply to its Nth frame.
    unsigned disconnectAfter = 0;
    // Delay of every reply in milliseconds; applied by the servers (timers), not the core.
    unsigned latencyMs = 0;
};

}  // namespace merida::sim

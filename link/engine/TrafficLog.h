#pragma once
// Traffic-log lines of the links: a prefix such as "NET W " or "USB R 00  ", then every
// byte as two upper-case hex digits and a blank ("%02X "). The links build a line only
// while a sink is attached.
//
// A lock code never appears in the clear: when the line's bytes start with a frame whose
// payload layout (the command catalogue for frames we send, the reply catalogue for
// frames we receive) has Secret fields, those bytes are written as "** ".

#include <functional>
#include <string>
#include <string_view>

#include "protocol/Command.h"

namespace merida {

using TrafficSink = std::function<void(std::string_view line)>;

enum class TrafficDirection { Sent, Received };

std::string FormatTrafficLine(std::string_view prefix, ByteView bytes, TrafficDirection direction);

// Bytes of a received chunk worth logging: up to the length its first frame announces
// (byte 4 + 8), all of them when the chunk is too short to say.
ByteView UpToFrameLength(ByteView bytes);

}  // namespace merida

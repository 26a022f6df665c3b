#pragma once
// The command catalogue as data: every code the editor sends, the class that builds it,
// its payload layout, the keep flag it is sent with and the reply it expects; and the
// layouts of the replies the unit sends back. Used by the decoder, the traffic log's
// masking, the code table document and the tests.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "protocol/Command.h"

namespace merida {

enum class FieldKind : std::uint8_t {
    Channel,  // one byte, channel number 0-11
    Byte,
    Word,     // two bytes, low first
    Raw,      // `count` raw bytes
    Text,     // `count` characters, 0x00 or space padded
    Secret,   // `count` characters of a lock code: never shown in the clear
};

struct PayloadField {
    std::string_view name;
    FieldKind kind;
    std::uint8_t count = 1;  // for Raw, Text and Secret
};

struct CommandInfo {
    std::uint8_t code;
    std::string_view className;   // e.g. "CM_MCS_GAIN"
    std::string_view name;        // short English name, e.g. "gain"
    std::span<const PayloadField> fields;
    // Keep flag the command is sent with: false lets a later frame with the same code
    // replace it while it is still queued. Sequences that send it otherwise say so.
    bool keep;
    std::optional<std::uint8_t> reply;  // expected reply code, none when the unit stays silent
    // A parameter of the live settings: the unit applies it and a locked unit ignores it.
    bool parameter = false;
};

// Whether `code` is a parameter command of the catalogue.
bool IsParameterCode(std::uint8_t code);

// How many leading payload bytes of a `code` frame name what it sets: the channel, and the
// band or input within it (a PEQ frame: channel and band). Two frames of one code set the
// same thing exactly when these bytes are equal. 0 for a code without such fields or not
// in the catalogue.
std::size_t TargetSize(std::uint8_t code);

struct ReplyInfo {
    std::uint8_t code;
    std::string_view name;
    std::span<const PayloadField> fields;
};

std::span<const CommandInfo> Commands();
std::span<const ReplyInfo> Replies();
const CommandInfo* FindCommand(std::uint8_t code);
const ReplyInfo* FindReply(std::uint8_t code);

// Size in bytes of one field.
std::size_t FieldSize(const PayloadField& field);
// Total payload size of a layout.
std::size_t PayloadSize(std::span<const PayloadField> fields);

}  // namespace merida

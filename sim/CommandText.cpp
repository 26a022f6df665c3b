/*
 * Turns one received command into a single log line: the code in hex, then either the first raw
 * payload bytes of an unknown code or each catalogue field as name=value, decoded by its kind.
 * Fields are read in catalogue order from the front of the payload, and any bytes no field claims
 * are counted at the end.
 */
#include "sim/CommandText.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

#include "model/UnitImage.h"
#include "protocol/Catalogue.h"

namespace merida::sim {
namespace {

constexpr std::size_t kRawShown = 8;

void AppendHex(std::string& out, ByteView bytes) {
    // Room for a space, two hex digits and the terminator; only bytes after the first get the
    // leading space.
    char buf[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", bytes[i]);
        out += buf;
    }
}

}  // namespace

std::string DescribeCommand(const Command& cmd) {
    std::string out;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02X ", cmd.code);
    out += buf;
    const CommandInfo* info = FindCommand(cmd.code);
    if (info == nullptr) {
        out += "unknown command, payload [";
        // At most kRawShown bytes are printed, and " ..." marks that more were cut.
        AppendHex(out, std::span(cmd.data).first(std::min(cmd.data.size(), kRawShown)));
        if (cmd.data.size() > kRawShown) out += " ...";
        out += "]";
        return out;
    }
    out += info->name;
    const ByteView payload{cmd.data};
    std::size_t at = 0;
    for (const PayloadField& field : info->fields) {
        // A variable-length field (EEPROM write data) takes what the payload holds.
        std::size_t size = FieldSize(field);
        // Only a Raw field that is the last one and starts inside the payload takes the rest, so
        // 20 bytes of write data show as "[20 bytes]" rather than as missing.
        if (field.kind == FieldKind::Raw && at < payload.size() && &field == &info->fields.back())
            size = payload.size() - at;
        out += ' ';
        out += field.name;
        out += '=';
        if (at + size > payload.size()) {
            out += "(missing)";
            // Moving to the end marks every later field with a nonzero size as missing too, and no
            // extra bytes are then reported.
            at = payload.size();
            continue;
        }
        const ByteView bytes = payload.subspan(at, size);
        at += size;
        switch (field.kind) {
        case FieldKind::Channel:
            out += std::to_string(bytes[0]);
            if (const auto label = ChannelLabel(bytes[0]); !label.empty()) {
                out += '(';
                out += label;
                out += ')';
            }
            break;
        case FieldKind::Byte: out += std::to_string(bytes[0]); break;
        // Little-endian: the bytes 90 01 read as 0x0190 = 400.
        case FieldKind::Word: out += std::to_string(bytes[0] | (bytes[1] << 8)); break;
        case FieldKind::Raw:
            if (bytes.size() > kRawShown) {
                out += '[' + std::to_string(bytes.size()) + " bytes]";
            } else {
                out += '[';
                AppendHex(out, bytes);
                out += ']';
            }
            break;
        case FieldKind::Text:
            out += '"';
            for (auto b : bytes) out += (b >= 0x20 && b < 0x7F && b != '"') ? static_cast<char>(b) : '.';
            out += '"';
            break;
        case FieldKind::Secret: out += std::string(bytes.size(), '*'); break;
        }
    }
    if (at < payload.size()) out += " +" + std::to_string(payload.size() - at) + " extra bytes";
    return out;
}

}  // namespace merida::sim

/*
 * Formats traffic-log lines as hex and hides the bytes of Secret payload fields. LayoutOf uses the
 * frame's code byte to pick a layout, from the command catalogue for sent frames and from the
 * reply catalogue for received ones. The fields are then walked from the payload offset, each
 * advancing by FieldSize.
 */
#include "link/engine/TrafficLog.h"

#include <algorithm>

#include "protocol/Catalogue.h"

namespace merida {

namespace {

constexpr std::size_t kLengthOffset = 4;
constexpr std::size_t kCodeOffset = 5;
constexpr std::size_t kPayloadOffset = 6;

std::span<const PayloadField> LayoutOf(ByteView bytes, TrafficDirection direction) {
    // Frames must start with DLE STX and reach the code byte, or nothing is masked.
    if (bytes.size() <= kCodeOffset || bytes[0] != kDle || bytes[1] != kStx) return {};
    const std::uint8_t code = bytes[kCodeOffset];
    if (direction == TrafficDirection::Sent) {
        if (const auto* info = FindCommand(code)) return info->fields;
    } else if (const auto* info = FindReply(code)) {
        return info->fields;
    }
    return {};
}

}  // namespace

ByteView UpToFrameLength(ByteView bytes) {
    if (bytes.size() <= kLengthOffset) return bytes;
    // Example: byte 4 = 3 keeps 3 + kFrameOverhead bytes, never more than the chunk holds.
    return bytes.first(std::min(bytes.size(), std::size_t{bytes[kLengthOffset]} + kFrameOverhead));
}

std::string FormatTrafficLine(std::string_view prefix, ByteView bytes, TrafficDirection direction) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string line;
    line.reserve(prefix.size() + 3 * bytes.size());
    line.append(prefix);
    for (auto b : bytes) {
        line.push_back(kHex[b >> 4]);
        line.push_back(kHex[b & 0x0F]);
        line.push_back(' ');
    }
    // Byte i's digits start at prefix.size() + 3 * i; the trailing blank stays.
    const auto mask = [&](std::size_t i) {
        line[prefix.size() + 3 * i] = '*';
        line[prefix.size() + 3 * i + 1] = '*';
    };
    bool masked = false;
    std::size_t offset = kPayloadOffset;
    for (const auto& field : LayoutOf(bytes, direction)) {
        const std::size_t size = FieldSize(field);
        if (field.kind == FieldKind::Secret) {
            // Bounded by bytes.size(), so a truncated frame masks only the bytes present.
            for (std::size_t i = offset; i < offset + size && i < bytes.size(); ++i) mask(i);
            masked = true;
        }
        offset += size;
    }
    // The check byte is the XOR of everything before it: left in the clear it would give
    // away the XOR of the hidden code bytes.
    if (masked && bytes.size() >= kMinFrameSize) mask(bytes.size() - 1);
    return line;
}

}  // namespace merida

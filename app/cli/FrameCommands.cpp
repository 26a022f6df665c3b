// merida-cli frame / decode: encode a command from hex arguments, or explain a frame.

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>

#include "app/cli/Cli.h"
#include "model/UnitImage.h"
#include "protocol/Catalogue.h"
#include "protocol/Commands.h"
#include "protocol/Command.h"

namespace merida::cli {
namespace {

// Parses a whole token as an unsigned number in `base`, or gives nullopt. For base 16 a leading 0x
// or 0X is dropped first, so "0x1F" and "1F" both give 31, while "0x" alone leaves nothing and
// fails. A trailing character, a value too large for unsigned, or a value above `max` also fails.
std::optional<unsigned> ParseNumber(std::string_view text, int base, unsigned max) {
    if (base == 16 && (text.starts_with("0x") || text.starts_with("0X"))) text.remove_prefix(2);
    unsigned value = 0;
    const auto* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, base);
    if (text.empty() || ec != std::errc() || ptr != end || value > max) return std::nullopt;
    return value;
}

// Upper-case two-digit hex with one space between bytes: {0x10, 0x02} gives "10 02", and an empty
// view gives "". The four-byte buffer holds the two digits and the terminator.
std::string HexBytes(ByteView bytes) {
    std::string out;
    char buf[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%02X", bytes[i]);
        if (i) out += ' ';
        out += buf;
    }
    return out;
}

// Splits arguments on spaces too, so both `decode 10 02 ...` and `decode "10 02 ..."` work.
std::vector<std::string> Tokens(const Args& args) {
    std::vector<std::string> out;
    for (const auto& a : args) {
        std::size_t pos = 0;
        // Commas count as separators like spaces and tabs, so "10,02" gives two tokens. When no
        // separator follows a token, `stop` is npos, substr takes the rest of the argument and
        // `pos` passes the end, which ends the loop.
        while (pos < a.size()) {
            const auto start = a.find_first_not_of(" \t,", pos);
            if (start == std::string::npos) break;
            const auto stop = a.find_first_of(" \t,", start);
            out.push_back(a.substr(start, stop - start));
            pos = stop;
        }
    }
    return out;
}

// An empty label from ChannelLabel marks a number that is no channel, and it prints as "not a
// channel".
std::string ChannelName(unsigned ch) {
    const auto label = ChannelLabel(static_cast<int>(ch));
    return label.empty() ? "not a channel" : std::string(label);
}

// Only 0x20-0x7E print as themselves and every other byte becomes '.', so the bytes 41 42 01 show
// as "AB.".
std::string Printable(ByteView bytes) {
    std::string out;
    for (auto b : bytes) out += (b >= 0x20 && b < 0x7F) ? static_cast<char>(b) : '.';
    return out;
}

// Walks the catalogue's fields in order over the payload, each field starting where the previous
// one ended. A field that would run past the end prints "(missing)" and moves the cursor to the
// end, so every later field with a fixed size is missing too. Bytes that no field claimed are
// listed as extra. Example: a 3-byte payload with fields Channel, Word and Byte prints the channel
// from byte 0 and the word from bytes 1-2, and reports the byte as missing.
void PrintFields(std::ostream& out, std::span<const PayloadField> fields, ByteView payload) {
    std::size_t at = 0;
    for (const auto& f : fields) {
        std::size_t size = FieldSize(f);
        if (size == 0) size = payload.size() - std::min(at, payload.size());  // rest of the payload
        out << "  " << f.name << ": ";
        if (at + size > payload.size()) {
            out << "(missing)\n";
            at = payload.size();
            continue;
        }
        const auto bytes = payload.subspan(at, size);
        switch (f.kind) {
        case FieldKind::Channel: out << unsigned{bytes[0]} << " (" << ChannelName(bytes[0]) << ")"; break;
        case FieldKind::Byte: out << unsigned{bytes[0]}; break;
        case FieldKind::Word: {
            // Words are little-endian: the bytes 34 12 give 0x1234, printed as "4660 (0x1234)".
            const auto w = static_cast<unsigned>(bytes[0] | (bytes[1] << 8));
            char buf[8];
            std::snprintf(buf, sizeof buf, "%04X", w);
            out << w << " (0x" << buf << ")";
            break;
        }
        case FieldKind::Raw: out << HexBytes(bytes); break;
        case FieldKind::Text: out << '"' << Printable(bytes) << "\" (" << HexBytes(bytes) << ")"; break;
        // Only the length of a secret field is shown, never its bytes.
        case FieldKind::Secret: out << std::string(bytes.size(), '*') << " (hidden)"; break;
        }
        out << '\n';
        at += size;
    }
    if (at < payload.size()) out << "  extra bytes: " << HexBytes(payload.subspan(at)) << '\n';
}

}  // namespace

// Options may come anywhere: --id and its value are taken out, and every other argument is split
// into tokens. The first token is the command code and the rest are payload bytes, each one hex
// byte. Only the frame that MakeFrame builds is printed, in the same spaced hex that decode reads.
int RunFrame(const Args& args, Io io) {
    if (WantsHelp(args)) {
        io.out << "Usage: merida-cli frame CODE [BYTE ...] [--id N]\n"
                  "Prints the frame for command CODE with the payload BYTEs (hex, e.g. 34 00 90 01)\n"
                  "addressed to unit N (decimal, default 1) as upper-case hex bytes.\n";
        return kExitOk;
    }
    unsigned id = 1;
    std::vector<std::string> hex;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--id") {
            // A missing value after --id reads as nullopt, so "frame 01 --id" is a usage error
            // rather than a read past the arguments.
            const auto value = i + 1 < args.size() ? ParseNumber(args[i + 1], 10, 255) : std::nullopt;
            if (!value) return UsageError(io, "frame: --id needs a unit ID from 0 to 255");
            id = *value;
            ++i;
        } else {
            hex.push_back(args[i]);
        }
    }
    const auto tokens = Tokens(hex);
    if (tokens.empty()) return UsageError(io, "frame: a command code is needed (try --help)");
    // The code given here is replaced by the first token in the loop below.
    Command cmd(static_cast<std::uint8_t>(id), 0);
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const auto value = ParseNumber(tokens[i], 16, 0xFF);
        if (!value) return UsageError(io, "frame: '" + tokens[i] + "' is not a hex byte");
        if (i == 0)
            cmd.code = static_cast<std::uint8_t>(*value);
        else
            cmd.AddByte(*value);
    }
    // The payload limit is checked only after every token has parsed, so a bad token is reported
    // first.
    if (cmd.data.size() > 254) return UsageError(io, "frame: a payload holds at most 254 bytes");
    io.out << HexBytes(MakeFrame(cmd)) << '\n';
    return kExitOk;
}

// Parses the hex tokens into bytes, then checks the frame's shape in steps: the start bytes and
// the minimum size, the length byte against the real size, and the decoded command and the closing
// bytes. It then prints the unit ID, the command or reply name with its fields, and the check
// byte. Each failed step is a usage error with its own message.
int RunDecode(const Args& args, Io io) {
    if (WantsHelp(args)) {
        io.out << "Usage: merida-cli decode HEX ...\n"
                  "Explains one frame given as hex bytes: unit ID, code, command name and payload fields.\n"
                  "A frame with sender 00 is a command from the editor, otherwise a reply from the unit.\n";
        return kExitOk;
    }
    Bytes bytes;
    for (const auto& t : Tokens(args)) {
        const auto value = ParseNumber(t, 16, 0xFF);
        if (!value) return UsageError(io, "decode: '" + t + "' is not a hex byte");
        bytes.push_back(static_cast<std::uint8_t>(*value));
    }
    if (bytes.size() < kMinFrameSize || bytes[0] != kDle || bytes[1] != kStx)
        return UsageError(io, "decode: not a frame (it must start with 10 02 and hold at least 9 bytes)");
    // Byte 4 is the payload length. With kFrameOverhead added it must match the byte count
    // exactly, so a frame with bytes missing or extra is refused before Command::Decode sees it.
    if (bytes.size() != bytes[4] + kFrameOverhead)
        return UsageError(io, "decode: the length byte asks for " + std::to_string(bytes[4] + kFrameOverhead) +
                                  " bytes, the frame has " + std::to_string(bytes.size()));
    const auto cmd = Command::Decode(bytes);
    if (!cmd || bytes[bytes.size() - 3] != kDle || bytes[bytes.size() - 2] != kEtx)
        return UsageError(io, "decode: the frame does not end with 10 03 and a check byte");

    // A sender byte of 0 means the editor sent the frame and the unit ID is in the next byte. Any
    // other sender is the unit replying with its own ID in the sender byte.
    const bool fromEditor = bytes[2] == 0;
    const unsigned unitId = fromEditor ? bytes[3] : bytes[2];
    char codeText[8];
    std::snprintf(codeText, sizeof codeText, "0x%02X", cmd->code);
    io.out << "unit ID: " << unitId << '\n';
    if (fromEditor) {
        const auto* info = FindCommand(cmd->code);
        io.out << "command: " << codeText << ' '
               << (info ? std::string(info->name) + " (" + std::string(info->className) + ")" : "unknown") << '\n';
        // A code that is not in the catalogue still shows its payload as raw hex, and an empty
        // payload prints no payload line.
        if (info) PrintFields(io.out, info->fields, cmd->data);
        else if (!cmd->data.empty()) io.out << "  payload: " << HexBytes(cmd->data) << '\n';
    } else {
        const auto* info = FindReply(cmd->code);
        io.out << "reply: " << codeText << ' ' << (info ? info->name : "unknown") << '\n';
        if (info) PrintFields(io.out, info->fields, cmd->data);
        else if (!cmd->data.empty()) io.out << "  payload: " << HexBytes(cmd->data) << '\n';
    }
    // The expected check byte is the XOR of every byte before it, the start bytes included.
    const auto expected = XorOf(ByteView(bytes).first(bytes.size() - 1));
    // Only commands from the editor are looked up for secret fields. Replies get no layout here,
    // so their check byte is always shown.
    const auto* layout = fromEditor ? FindCommand(cmd->code) : nullptr;
    const bool secret = layout && std::any_of(layout->fields.begin(), layout->fields.end(),
                                              [](const PayloadField& f) { return f.kind == FieldKind::Secret; });
    char check[48];
    if (secret)  // the check byte would give away the XOR of the hidden code
        std::snprintf(check, sizeof check, "check byte: ** (%s)", expected == bytes.back() ? "right" : "wrong");
    else if (expected == bytes.back())
        std::snprintf(check, sizeof check, "check byte: %02X (right)", expected);
    else
        std::snprintf(check, sizeof check, "check byte: %02X (wrong, expected %02X)", bytes.back(), expected);
    io.out << check << '\n';
    return kExitOk;
}

}  // namespace merida::cli

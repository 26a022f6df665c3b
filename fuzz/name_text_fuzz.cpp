// Stored names and typed text in every code page: bytes from a unit or a file read as text
// and write back as the same bytes; any UTF-8 (malformed included) written to a field stays
// within the field, never splits a character, and reads back as what it wrote; quoting for
// the user escapes every byte it does not show.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "session/AnsiText.h"

using namespace merida;

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

bool ValidUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        const std::size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput in(data, size);
    const CodePage cp = kCodePages[in.Below(static_cast<unsigned>(kCodePages.size() - 1))];
    const std::size_t field = in.Below(16);
    const ByteView bytes = in.Run(64);
    const ByteView typed = in.Take(in.Left());

    // Stored bytes: text and back, byte for byte.
    const std::string text = AnsiToUtf8(bytes, cp);
    Check(ValidUtf8(text));
    const auto back = Utf8ToAnsiExact(text, cp);
    Check(back && std::equal(back->begin(), back->end(), bytes.begin(), bytes.end()));
    Check(SplitAnsi(bytes, cp).size() <= bytes.size());

    // Typed text into a field: within it, and what was written reads back as whole characters.
    const std::string_view utf8(reinterpret_cast<const char*>(typed.data()), typed.size());
    const std::vector<std::uint8_t> written = Utf8ToAnsi(utf8, field, cp);
    Check(written.size() <= field);
    const auto again = Utf8ToAnsiExact(AnsiToUtf8(written, cp), cp);
    Check(again && *again == written);

    // Quoted for the user: valid UTF-8, no quote, control or backslash left unescaped.
    SetAnsiCodePage(cp);
    const std::string quoted = EscapedName(bytes, '"');
    Check(ValidUtf8(quoted));
    for (std::size_t i = 0; i < quoted.size(); ++i) {
        const auto c = static_cast<unsigned char>(quoted[i]);
        Check(c >= 0x20 && c != 0x7F && c != '"');
        if (c == '\\') Check(i + 3 < quoted.size() && quoted[i + 1] == 'x');
    }
    return 0;
}

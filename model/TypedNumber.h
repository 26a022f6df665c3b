#pragma once
// The one rule for a comma in a typed number: it is a decimal separator. "-3,5" is -3.5,
// "1,5k" is 1.5 kHz. A text with a lone ',' and no '.' has it turned into '.'; any other
// comma (two of them, or one beside a '.') stays, and every reader refuses a text that
// still holds one, so a value is never cut short at a comma.

#include <algorithm>
#include <string>
#include <string_view>

namespace merida {

inline std::string CommaAsDecimalPoint(std::string_view text) {
    std::string s(text);
    if (std::count(s.begin(), s.end(), ',') == 1 && s.find('.') == std::string::npos) std::replace(s.begin(), s.end(), ',', '.');
    return s;
}

}  // namespace merida

#pragma once
// Shared helpers of the model tests: a sender that records, hex byte strings.

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "model/UnitModel.h"

namespace merida::test {

// "00 90 01" -> bytes.
inline std::vector<std::uint8_t> Hex(const std::string& text) {
    std::vector<std::uint8_t> out;
    std::istringstream in(text);
    std::string token;
    while (in >> token) out.push_back(static_cast<std::uint8_t>(std::stoul(token, nullptr, 16)));
    return out;
}

struct Sent {
    Command cmd;
    bool keep;
};

// Records every command the model sends.
struct Recorder {
    std::vector<Sent> sent;
    void Attach(UnitModel& unit) {
        unit.SetSender([this](const Command& cmd, bool keep) { sent.push_back({cmd, keep}); });
    }
};

}  // namespace merida::test

/*
 * Parses whitespace-separated hexadecimal tokens into bytes for test vectors; an empty string
 * yields an empty vector.
 */
#pragma once
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

// "10 02 00" -> bytes; keeps golden vectors readable.
inline std::vector<std::uint8_t> Hex(const std::string& text) {
    std::vector<std::uint8_t> out;
    std::istringstream in(text);
    // Tokens wider than a byte keep only their low eight bits.
    std::string token;
    while (in >> token) out.push_back(static_cast<std::uint8_t>(std::stoul(token, nullptr, 16)));
    return out;
}

#pragma once
// Reading a fuzzer's input as a script: small numbers and byte runs taken from the front.
// Past the end every read gives zero or an empty run, so any input is a complete script.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "protocol/Command.h"

namespace merida::fuzz {

class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : bytes_(data, size) {}

    bool Empty() const { return at_ >= bytes_.size(); }
    std::size_t Left() const { return bytes_.size() - at_; }

    std::uint8_t Byte() { return Empty() ? 0 : bytes_[at_++]; }
    std::uint16_t Word() {
        const unsigned lo = Byte();
        return static_cast<std::uint16_t>(lo | (unsigned{Byte()} << 8));
    }
    bool Flag() { return (Byte() & 1u) != 0; }
    // A number from 0 to max (inclusive).
    unsigned Below(unsigned max) { return max == 0 ? 0 : Byte() % (max + 1); }
    // Up to `max` bytes, the count taken from the next byte.
    ByteView Run(std::size_t max) {
        const std::size_t want = std::min<std::size_t>(Byte(), max);
        return Take(want);
    }
    // Exactly `count` bytes, or what is left.
    ByteView Take(std::size_t count) {
        const std::size_t n = std::min(count, Left());
        const ByteView run = bytes_.subspan(at_, n);
        at_ += n;
        return run;
    }
    ByteView Rest() { return Take(Left()); }

private:
    ByteView bytes_;
    std::size_t at_ = 0;
};

// A broken promise of the code under test: report it and stop, so libFuzzer keeps the input.
[[noreturn]] inline void Broken(const char* what, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: broken: %s\n", file, line, what);
    std::abort();
}

}  // namespace merida::fuzz

#define FUZZ_CHECK(cond) ((cond) ? void(0) : ::merida::fuzz::Broken(#cond, __FILE__, __LINE__))

// Names in the unit's code page: the conversions a refresh of the window runs for every
// channel and preset name, in 1252 and in a double-byte code page.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string>

#include "session/AnsiText.h"

namespace {

using merida::CodePage;

void BM_NameToText(benchmark::State& state) {
    const auto cp = static_cast<CodePage>(state.range(0));
    // 中文A and a cut lead byte in 936; eight bytes of Latin-1 letters in 1252.
    const std::array<std::uint8_t, 8> name{0xD6, 0xD0, 0xCE, 0xC4, 'A', 0xD6, 0xE9, 0xFC};
    benchmark::DoNotOptimize(merida::AnsiToUtf8(name, cp));  // the code page's table, built once
    for (auto _ : state) benchmark::DoNotOptimize(merida::AnsiToUtf8(name, cp));
}
BENCHMARK(BM_NameToText)->Arg(1252)->Arg(936);

void BM_TextToName(benchmark::State& state) {
    const auto cp = static_cast<CodePage>(state.range(0));
    const std::string text = cp == CodePage::Western ? "B\xC3\xBChne C" : "\xE8\x88\x9E\xE5\x8F\xB0\xE4\xB8\xAD\xE6\x96\x87";
    benchmark::DoNotOptimize(merida::Utf8ToAnsi(text, 8, cp));
    for (auto _ : state) benchmark::DoNotOptimize(merida::Utf8ToAnsi(text, 8, cp));
}
BENCHMARK(BM_TextToName)->Arg(1252)->Arg(936);

}  // namespace

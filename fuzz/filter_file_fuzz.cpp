// The filter text reader on any bytes. A refused file gives a reason and no plan; a plan
// holds one band word per band of the channel, each inside the unit's ranges and type
// rules, and its text export reads back to the same words.

#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz/FuzzInput.h"
#include "model/FilterImport.h"
#include "model/Scales.h"

using namespace merida;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    for (const int ch : {0, 6}) {
        const auto defaults = filters::DefaultBands(ch);
        const auto r = filters::Import(bytes, defaults);
        if (!r.plan) {
            FUZZ_CHECK(!r.error.empty());
            continue;
        }
        const auto& plan = *r.plan;
        FUZZ_CHECK(plan.bands.size() == defaults.size() && plan.sourceLines.size() == defaults.size());
        FUZZ_CHECK(plan.filtersSet >= 1 && plan.filtersSet <= static_cast<int>(defaults.size()));
        FUZZ_CHECK((plan.bypassMask >> defaults.size()) == 0);
        for (const auto& b : plan.bands) {
            FUZZ_CHECK(IsValidEqGain(b.gain) && IsValidFreqIndex(b.frequency) && IsValidQIndex(b.q));
            FUZZ_CHECK(b.type < filters::kPeqTypeCount);
            const auto t = static_cast<filters::PeqType>(b.type);
            if (t == filters::PeqType::LowShelf || t == filters::PeqType::HighShelf || t == filters::PeqType::LowPass12 ||
                t == filters::PeqType::HighPass12)
                FUZZ_CHECK(b.q <= filters::kShelfMaxQIndex);
        }
        const auto text = filters::Export(plan.bands, plan.bypassMask, "fuzz");
        const auto back = filters::Import(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), defaults);
        FUZZ_CHECK(back.plan && back.plan->bands == plan.bands && back.plan->bypassMask == plan.bypassMask);
    }
    return 0;
}

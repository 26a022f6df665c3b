// A unit file from outside: read, then written to the virtual unit page by page as a
// whole-unit download does, and written out again as an upload would save it. Any input is
// first offered as it stands (length and mark checks), then as the body of a file of the
// right size, so the fuzzer spends its time on the records.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "model/UnitModel.h"
#include "model/UnitFile.h"
#include "protocol/Commands.h"
#include "sim/UnitCore.h"

using namespace merida;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ByteView input(data, size);

    // As it stands: on failure the data are untouched.
    auto read = std::make_unique<UnitFileData>();
    read->settings.fill(0xA5);
    if (ReadUnitFile(input, *read) != UnitFileError::None) {
        FUZZ_CHECK(std::all_of(read->settings.begin(), read->settings.end(), [](std::uint8_t b) { return b == 0xA5; }));
        FUZZ_CHECK(size < kUnitFileSize || !HasFileMark(input));
    }

    // As the body of a file of the right size (longer input: the tail is ignored).
    std::vector<std::uint8_t> file(kFileMark.begin(), kFileMark.end());
    file.insert(file.end(), input.begin(), input.end());
    if (file.size() < kUnitFileSize) file.resize(kUnitFileSize, kUnusedRecordFill);
    auto unitFile = std::make_unique<UnitFileData>();
    FUZZ_CHECK(ReadUnitFile(file, *unitFile) == UnitFileError::None);
    const UnitFileData& d = *unitFile;

    // Out of range asks give nothing.
    FUZZ_CHECK(!d.IsStored(kPresetMemoryCount));
    FUZZ_CHECK(!d.RecordImage(kPresetMemoryCount));
    const TransferPage none{};
    FUZZ_CHECK(d.DownloadPage(kPresetMemoryCount, 0) == none);
    FUZZ_CHECK(d.DownloadPage(0, kPageCount) == none);

    // The download: every page of every stored memory, as the session sends them.
    sim::UnitCore unit;
    unit.SetSettingsBlock(d.settings);
    std::size_t stored = 0;
    for (std::size_t k = 0; k < kPresetMemoryCount; ++k) {
        if (!d.IsStored(k)) continue;
        ++stored;
        for (std::size_t page = 0; page < kPageCount; ++page) {
            const TransferPage bytes = d.DownloadPage(k, page);
            const auto outcome =
                unit.HandleFrame(MakeFrame(CM_MCS_DOWNLOAD(1, static_cast<unsigned>(page), static_cast<unsigned>(k), bytes)));
            FUZZ_CHECK(outcome.reply && (*outcome.reply)[5] == code::Download && (*outcome.reply)[6] == page);
        }
        // The unit now holds exactly the record's image, whatever number the record names.
        const auto image = d.RecordImage(k);
        FUZZ_CHECK(image.has_value());
        FUZZ_CHECK(unit.Memory(static_cast<int>(k) + 1) == *image);
        FUZZ_CHECK(unit.IsMemoryInUse(static_cast<int>(k) + 1));
    }
    FUZZ_CHECK(stored == d.StoredCount());

    // The upload side: slots filled from the pages the unit sends, then the file saved.
    UnitModel model;
    model.SetSuppressSending(true);
    model.SetSettings(d.settings);
    for (int n = 1; n <= kPresetCount; ++n) {
        if (!unit.IsMemoryInUse(n)) continue;
        model.MarkPresetInUse(n - 1);
        model.ClearPages();
        const Image& memory = unit.Memory(n);
        for (std::size_t page = 0; page < kPageCount; ++page) {
            std::array<std::uint8_t, kPageSize> bytes{};
            for (std::size_t i = 0; i < kPageSize && page * kPageSize + i < memory.size(); ++i)
                bytes[i] = memory[page * kPageSize + i];
            FUZZ_CHECK(model.StorePage(static_cast<int>(page), bytes));
        }
        FUZZ_CHECK(model.StorePresetSlotFromPages(n));
    }
    const auto saved = MakeUnitFile(model);
    FUZZ_CHECK(saved.size() == kUnitFileSize);
    auto again = std::make_unique<UnitFileData>();
    FUZZ_CHECK(ReadUnitFile(saved, *again) == UnitFileError::None);
    FUZZ_CHECK(again->settings == d.settings);
    for (std::size_t k = 0; k < kPresetMemoryCount; ++k) {
        FUZZ_CHECK(again->IsStored(k) == d.IsStored(k));
        if (d.IsStored(k)) FUZZ_CHECK(again->RecordImage(k) == d.RecordImage(k));
    }
    return 0;
}

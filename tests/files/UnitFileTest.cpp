/*
 * Checks the unit file format by building files from a fixture and reading them back. A file is a
 * 16-byte mark, then the settings, then twenty 1448-byte records, one per preset memory. Each
 * record holds the memory number at byte 0, image bytes 0-1444, then CR LF; unused records hold
 * 0x64 before the CR LF. MakeUnitFile and SaveUnitFile write a file from settings, in-use flags
 * and slots, or from a UnitModel. ReadUnitFile, ReadUnitFileExact and LoadUnitFile fill a
 * UnitFileData, which reports which memories are stored and hands out images and 50-byte download
 * pages.
 */
#include <gtest/gtest.h>

#include <string>

#include "TempDir.h"
#include "model/UnitFile.h"

using namespace merida;

namespace {

// Stands in for a unit's memory: settings, one in-use flag per memory and the raw preset slots,
// all zero until Store fills a memory.
struct UnitFixture {
    SettingsBlock settings{};
    std::array<std::uint8_t, kPresetMemoryCount> inUse{};
    std::array<PresetSlot, kPresetMemoryCount> slots{};

    UnitFixture() {
        // Every settings byte differs (0xA0, 0xA1, ...), so a shifted or reordered copy in the
        // file shows up.
        for (std::size_t i = 0; i < settings.size(); ++i) settings[i] = static_cast<std::uint8_t>(0xA0 + i);
    }
    // Memory n (1-20) holds a copy of the default image with a distinct name, as an upload
    // leaves it: slot byte 0 the memory number, image byte 0 the stored marker 0xFF.
    void Store(std::size_t n) {
        Image image = DefaultImage();
        image[0] = 0xFF;
        image[2] = static_cast<std::uint8_t>('A' + n);
        // Gives the image a known non-zero value (0xC3) that the tests then look for at the end of
        // the record.
        WriteWord(image, layout::kOutputEqBypass, 0x00C3);
        inUse[n - 1] = 1;
        slots[n - 1][0] = static_cast<std::uint8_t>(n);
        // The slot keeps the image after its number byte, so one byte less than the slot size is
        // copied.
        std::copy_n(image.begin(), kPresetSlotSize - 1, slots[n - 1].begin() + 1);
    }
    std::vector<std::uint8_t> File() const { return MakeUnitFile(settings, inUse, slots); }
};

}  // namespace

TEST(UnitFile, OnlyMemory2InUse) {
    UnitFixture unit;
    unit.Store(2);
    const auto file = unit.File();
    // 28994 = 34 header bytes + 20 records × 1448.
    ASSERT_EQ(file.size(), 28994u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 16), "***MERIDAV010***");
    EXPECT_TRUE(std::equal(unit.settings.begin(), unit.settings.end(), file.begin() + 16));

    // Record n starts after the 34-byte head, so record 2 starts at 34 + 1448 = 1482.
    const auto record = [&](std::size_t n) { return file.begin() + static_cast<std::ptrdiff_t>(34 + 1448 * (n - 1)); };
    EXPECT_TRUE(std::all_of(record(1), record(1) + 1446, [](std::uint8_t b) { return b == 0x64; }));
    EXPECT_EQ(record(1)[1446], 0x0D);
    EXPECT_EQ(record(1)[1447], 0x0A);
    // Record byte 1 is image byte 0, so the marker 0xFF sits at [1] and the name character at [3].
    EXPECT_EQ(record(2)[0], 0x02);
    EXPECT_EQ(record(2)[1], 0xFF);
    EXPECT_EQ(record(2)[3], 'A' + 2);
    // Image bytes 0-1444: the record ends with the low byte of the output EQ bypass bits.
    EXPECT_EQ(record(2)[1445], 0xC3);
    EXPECT_EQ(record(2)[1446], 0x0D);
    EXPECT_EQ(record(2)[1447], 0x0A);
    for (std::size_t n = 3; n <= 20; ++n) EXPECT_EQ(record(n)[0], 0x64) << n;
    EXPECT_EQ(file.back(), 0x0A);
}

TEST(UnitFile, ReadBackGivesSettingsRecordsAndStoredMemories) {
    UnitFixture unit;
    unit.Store(3);
    unit.Store(17);
    UnitFileData data;
    ASSERT_EQ(ReadUnitFile(unit.File(), data), UnitFileError::None);
    EXPECT_EQ(data.settings, unit.settings);
    EXPECT_EQ(data.StoredCount(), 2u);
    // IsStored takes a zero-based index: memories 3 and 17 are indices 2 and 16.
    for (std::size_t k = 0; k < 20; ++k) EXPECT_EQ(data.IsStored(k), k == 2 || k == 16) << k;
    EXPECT_FALSE(data.IsStored(20));
    EXPECT_EQ(data.records[16][0], 17);

    // The memory's image: bytes 0-1444 from the record, the rest zero.
    const auto image = data.RecordImage(16);
    ASSERT_TRUE(image);
    EXPECT_TRUE(std::equal(image->begin(), image->begin() + 1445, unit.slots[16].begin() + 1));
    EXPECT_EQ((*image)[1445], 0);
    EXPECT_EQ((*image)[1447], 0);
    EXPECT_FALSE(data.RecordImage(20));
}

TEST(UnitFile, DownloadPagesNeverCarryTheRecordSeparator) {
    UnitFixture unit;
    unit.Store(20);  // the last record: page 28 would run past the end of the file
    UnitFileData data;
    ASSERT_EQ(ReadUnitFile(unit.File(), data), UnitFileError::None);

    // DownloadPage(index, page) returns 50 image bytes per page: page 0 is image bytes 0-49, which
    // are slot bytes 1-50.
    const auto page0 = data.DownloadPage(19, 0);
    EXPECT_TRUE(std::equal(page0.begin(), page0.end(), unit.slots[19].begin() + 1));
    // Record 20 starts at 34 + 19 × 1448 = 27546. Its page 28 would read file bytes 28947-28996,
    // past the 28994-byte end.
    const auto page27 = data.DownloadPage(19, 27);
    EXPECT_TRUE(std::equal(page27.begin(), page27.end(), unit.slots[19].begin() + 1 + 1350));

    // Page 28 = image bytes 1400-1449; 1445 on are zeros, not 0D 0A.
    const auto last = data.DownloadPage(19, 28);
    EXPECT_TRUE(std::equal(last.begin(), last.begin() + 45, unit.slots[19].begin() + 1 + 1400));
    EXPECT_EQ(last[44], 0xC3);
    for (std::size_t i = 45; i < 50; ++i) EXPECT_EQ(last[i], 0) << i;

    const TransferPage zeros{};
    // A page past the image (29 × 50 = 1450) or a memory index past 19 gives an all-zero page.
    EXPECT_EQ(data.DownloadPage(19, 29), zeros);
    EXPECT_EQ(data.DownloadPage(20, 0), zeros);
}

TEST(UnitFile, TruncatedAndMalformedFilesAreRefusedAndChangeNothing) {
    UnitFixture unit;
    unit.Store(5);
    const auto good = unit.File();
    const auto cut = [&](std::size_t n) { return std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n)); };
    auto badMark = good;
    badMark[0] = '+';

    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        UnitFileError error;
    };
    // 28993 is one byte short of a full file, and cut(16) keeps only the mark.
    const Case cases[] = {
        {"28953 bytes", cut(28953), UnitFileError::WrongLength},
        // Long enough for the editor's old length test, short of a whole last record.
        {"28954 bytes", cut(28954), UnitFileError::WrongLength},
        {"28993 bytes", cut(28993), UnitFileError::WrongLength},
        {"mark only", cut(16), UnitFileError::WrongLength},
        {"empty", {}, UnitFileError::WrongLength},
        {"mark", badMark, UnitFileError::WrongMark},
    };
    for (const auto& c : cases) {
        UnitFileData data;
        // Pre-filled so the test can tell that a refused read left the target untouched.
        data.settings.fill(0x11);
        EXPECT_EQ(ReadUnitFile(c.bytes, data), c.error) << c.name;
        EXPECT_EQ(data.settings[0], 0x11) << c.name;
        EXPECT_EQ(data.StoredCount(), 0u) << c.name;
        // Every error, whatever its kind, maps to the same message key.
        EXPECT_EQ(MessageKey(c.error), "SID_INFO_ERROR_DOWNLAOD");
    }

    // Bytes after the twentieth record: ignored by the editor's download, refused when a
    // tool reads a file (and on load from disk).
    auto longer = good;
    longer.insert(longer.end(), 1, 0xEE);
    UnitFileData data;
    EXPECT_EQ(ReadUnitFile(longer, data), UnitFileError::None);
    EXPECT_EQ(data.StoredCount(), 1u);
    UnitFileData exact;
    // The exact reader refuses any length other than 28994 and leaves the target unchanged.
    EXPECT_EQ(ReadUnitFileExact(longer, exact), UnitFileError::WrongLength);
    EXPECT_EQ(exact.StoredCount(), 0u);
    EXPECT_EQ(ReadUnitFileExact(good, exact), UnitFileError::None);
    EXPECT_EQ(ReadUnitFileExact(cut(28993), exact), UnitFileError::WrongLength);
    TempDir dir;
    WriteBytes(dir / "long.unt", longer);
    // Loading from disk follows the exact reader's length rule.
    EXPECT_EQ(LoadUnitFile(dir / "long.unt", exact), UnitFileError::WrongLength);
}

TEST(UnitFile, SaveAndLoadThroughTheDisk) {
    TempDir dir;
    UnitFixture unit;
    unit.Store(1);
    unit.Store(20);
    ASSERT_EQ(SaveUnitFile(dir / "all.unt", unit.settings, unit.inUse, unit.slots), UnitFileError::None);
    // Save writes the same bytes that MakeUnitFile returns.
    EXPECT_EQ(ReadBytes(dir / "all.unt"), unit.File());

    UnitFileData data;
    ASSERT_EQ(LoadUnitFile(dir / "all.unt", data), UnitFileError::None);
    EXPECT_EQ(data.StoredCount(), 2u);
    EXPECT_EQ(LoadUnitFile(dir / "missing.unt", data), UnitFileError::CannotOpen);
    EXPECT_EQ(MessageKey(UnitFileError::CannotOpen), "SID_INFO_ERROR_DOWNLAOD");
    // A missing parent folder is not created, so the write fails.
    EXPECT_EQ(SaveUnitFile(dir / "nowhere" / "all.unt", unit.settings, unit.inUse, unit.slots),
              UnitFileError::WriteFailed);
}

TEST(UnitFile, RecordNumberFollowsThePositionNotTheSlot) {
    UnitFixture unit;
    unit.Store(4);
    unit.slots[3][0] = 9;  // a slot whose number byte was never set right
    const auto file = unit.File();
    // Memory 4's record begins at 34 + 1448 × 3 = 4378. Its number byte comes from the record's
    // position, not from the slot's 9.
    EXPECT_EQ(file[34 + 1448 * 3], 4);
}

TEST(UnitFile, WrittenFromTheModelLikeFromItsParts) {
    UnitFixture unit;
    unit.Store(2);
    unit.Store(11);
    UnitModel model;
    model.SetSettings(unit.settings);
    for (const int n : {2, 11}) {
        // MarkPresetInUse takes a zero-based index, while SetPresetSlot takes the memory number
        // 1-20.
        model.MarkPresetInUse(n - 1);
        model.SetPresetSlot(n, unit.slots[static_cast<std::size_t>(n - 1)]);
    }
    EXPECT_EQ(MakeUnitFile(model), unit.File());
}

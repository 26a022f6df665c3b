/*
 * Tests the preset file format and the play order built from an image. MakePresetFile wraps image
 * bytes 2 to 1435 in a 1452-byte file: a 16-byte mark, the 1434 carried bytes, then CR LF.
 * ApplyPresetFile and LoadPresetFile copy those bytes back only after the file's length and mark
 * pass. SavePresetFile writes the same bytes to disk, and every error maps to a message key.
 * PresetPlayOrder turns an image into a 385-command sequence stamped with a caller-chosen id.
 */
#include <gtest/gtest.h>

#include <string>

#include "TempDir.h"
#include "model/PresetFile.h"
#include "protocol/Commands.h"

using namespace merida;

namespace {

// An image unlike the default in every region a preset file carries, and in the
// regions it does not carry.
Image EditedImage() {
    // Every fifth byte gets i * 13 + 1, truncated to eight bits: byte 0 becomes 1, byte 5 becomes
    // 66, and byte 20 wraps from 261 to 5.
    Image image = DefaultImage();
    for (std::size_t i = 0; i < image.size(); ++i)
        if (i % 5 == 0) image[i] = static_cast<std::uint8_t>(i * 13 + 1);
    return image;
}

// A vector can be compared with what ReadBytes returns, and it can be grown, shrunk or edited for
// the malformed cases.
std::vector<std::uint8_t> ToVector(const PresetFileBytes& file) { return {file.begin(), file.end()}; }

}  // namespace

TEST(PresetFile, DefaultImageGivesTheGoldenFile) {
    const auto file = MakePresetFile(DefaultImage());
    ASSERT_EQ(file.size(), 1452u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 16), "***MERIDAV010***");
    EXPECT_EQ(std::string(file.begin() + 16, file.begin() + 30), std::string("Default Preset"));
    EXPECT_EQ(std::string(file.begin() + 30, file.begin() + 38), std::string("InA\0\0\0\0\0", 8));
    EXPECT_EQ(file[1450], 0x0D);
    EXPECT_EQ(file[1451], 0x0A);
    // Input A gain 280 at image byte 16 + 132, low byte first.
    EXPECT_EQ(file[16 + 132 - 2 + 16], 0x18);
    // Image byte 148 lands at file offset 162. 280 is 0x0118, so offset 162 holds 0x18 and offset
    // 163 holds 0x01.
    EXPECT_EQ(file[16 + 132 - 2 + 17], 0x01);
}

TEST(PresetFile, CarriesExactlyImageBytes2To1435) {
    const Image image = EditedImage();
    const auto file = MakePresetFile(image);
    // Image byte i sits at file offset i + 14, so image bytes 2 to 1435 fill file offsets 16 to
    // 1449, just before the CR LF.
    EXPECT_TRUE(std::equal(image.begin() + 2, image.begin() + 1436, file.begin() + 16));

    // Opening it over another image replaces those bytes only.
    Image target{};
    // Bytes left at 0xAB after the apply show where the file did not write. Any byte outside 2 to
    // 1435 must still hold it.
    target.fill(0xAB);
    ASSERT_EQ(ApplyPresetFile(ToVector(file), target), PresetFileError::None);
    for (std::size_t i = 0; i < target.size(); ++i) {
        const bool carried = i >= 2 && i < 1436;
        EXPECT_EQ(target[i], carried ? image[i] : 0xAB) << "image byte " << i;
    }
}

TEST(PresetFile, SaveThenLoadRoundTripsThroughTheDisk) {
    TempDir dir;
    const Image image = EditedImage();
    ASSERT_EQ(SavePresetFile(dir / "live.prs", image), PresetFileError::None);
    EXPECT_EQ(ReadBytes(dir / "live.prs"), ToVector(MakePresetFile(image)));

    Image loaded = DefaultImage();
    ASSERT_EQ(LoadPresetFile(dir / "live.prs", loaded), PresetFileError::None);
    EXPECT_TRUE(std::equal(image.begin() + 2, image.begin() + 1436, loaded.begin() + 2));
    // Bytes 0 and 1440 lie outside the carried range, so the load keeps the target's default
    // values there.
    EXPECT_EQ(loaded[0], DefaultImage()[0]);
    EXPECT_EQ(loaded[1440], DefaultImage()[1440]);
}

// Each case is loaded over a fresh default image, and that image must come back unchanged. The
// length and mark checks must therefore finish before any byte is copied.
TEST(PresetFile, MalformedFilesAreRefusedAndChangeNothing) {
    TempDir dir;
    const auto good = ToVector(MakePresetFile(EditedImage()));
    auto longer = good;
    longer.push_back(0);
    auto shorter = good;
    shorter.pop_back();
    auto badMark = good;
    badMark[15] = '-';
    auto lowerMark = good;
    lowerMark[4] = 'm';
    // One MiB that starts with a valid mark is still refused on length alone, so a correct mark is
    // not enough.
    std::vector<std::uint8_t> huge(1 << 20, 0);
    std::copy(good.begin(), good.begin() + 16, huge.begin());

    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        PresetFileError error;
    };
    const Case cases[] = {
        {"1453 bytes", longer, PresetFileError::WrongLength},
        {"1451 bytes", shorter, PresetFileError::WrongLength},
        {"empty", {}, PresetFileError::WrongLength},
        {"mark", badMark, PresetFileError::WrongMark},
        {"mark case", lowerMark, PresetFileError::WrongMark},
        {"huge", huge, PresetFileError::WrongLength},
    };
    for (const auto& c : cases) {
        WriteBytes(dir / "bad.prs", c.bytes);
        Image image = DefaultImage();
        EXPECT_EQ(LoadPresetFile(dir / "bad.prs", image), c.error) << c.name;
        EXPECT_EQ(image, DefaultImage()) << c.name;
        // Every malformed-file error shares one message key.
        EXPECT_EQ(MessageKey(c.error), "SID_INFO_ERROR_FILE");
    }
    Image image = DefaultImage();
    // A missing path gives CannotOpen and a folder gives NotAFile; neither changes the image.
    EXPECT_EQ(LoadPresetFile(dir / "missing.prs", image), PresetFileError::CannotOpen);
    EXPECT_EQ(LoadPresetFile(dir.path(), image), PresetFileError::NotAFile);
    EXPECT_EQ(image, DefaultImage());
    EXPECT_EQ(MessageKey(PresetFileError::CannotOpen), "SID_INFO_ERROR_FILE");
}

TEST(PresetFile, FailedSaveKeepsTheExistingFile) {
    TempDir dir;
    const auto old = ToVector(MakePresetFile(DefaultImage()));
    WriteBytes(dir / "live.prs", old);
    // The save goes to a folder that does not exist, and the file already at the other path must
    // keep its bytes.
    EXPECT_EQ(SavePresetFile(dir / "missing-folder" / "live.prs", EditedImage()), PresetFileError::WriteFailed);
    EXPECT_EQ(ReadBytes(dir / "live.prs"), old);
}

// The play order: (code, channel byte or -1, count) runs.
TEST(PresetPlayOrder, DefaultImagePlays385CommandsInOrder) {
    // Each run describes consecutive commands that share a code and a channel byte.
    struct Run {
        std::uint8_t code;
        int channel;  // first payload byte; -1 for the preset name
        int count;
    };
    std::vector<Run> runs{{code::PresetName, -1, 1}};
    // Each input adds 39 commands (31 GEQ bands plus eight single commands), 156 for the four
    // inputs.
    for (int ch = 0; ch < 4; ++ch)
        for (const auto& r : std::initializer_list<Run>{{code::ChannelName, ch, 1},
                                                        {code::Gate, ch, 1},
                                                        {code::Geq, ch, 31},
                                                        {code::HighPass, ch, 1},
                                                        {code::LowPass, ch, 1},
                                                        {code::Gain, ch, 1},
                                                        {code::Polarity, ch, 1},
                                                        {code::Delay, ch, 1},
                                                        {code::LinkWord, ch, 1}})
            runs.push_back(r);
    // Each output adds 14 commands, 112 for outputs 4 to 11. With the name, 12 mutes and 104 PEQ
    // bands (4 × 8 + 8 × 9), the total is 385.
    for (int ch = 4; ch < 12; ++ch)
        for (const auto& r : std::initializer_list<Run>{{code::ChannelName, ch, 1},
                                                        {code::Matrix, ch, 1},
                                                        {code::Mix, ch, 4},
                                                        {code::HighPass, ch, 1},
                                                        {code::LowPass, ch, 1},
                                                        {code::Comp, ch, 1},
                                                        {code::Limit, ch, 1},
                                                        {code::Gain, ch, 1},
                                                        {code::Polarity, ch, 1},
                                                        {code::Delay, ch, 1},
                                                        {code::LinkWord, ch, 1}})
            runs.push_back(r);
    for (int ch = 0; ch < 12; ++ch) runs.push_back({code::Mute, ch, 1});
    for (int ch = 0; ch < 12; ++ch) runs.push_back({code::Peq, ch, ch < 4 ? 8 : 9});

    // The 7 is the id that every command must carry, as checked below.
    const auto order = PresetPlayOrder(DefaultImage(), 7);
    ASSERT_EQ(order.size(), kPresetPlayCount);
    std::size_t i = 0;
    for (const auto& run : runs) {
        // The index i runs across all runs. ASSERT_LT stops the test before order is read past its
        // end.
        for (int n = 0; n < run.count; ++n, ++i) {
            ASSERT_LT(i, order.size());
            const auto& q = order[i];
            EXPECT_TRUE(q.keep) << i;
            EXPECT_EQ(q.cmd.id, 7) << i;
            EXPECT_EQ(q.cmd.code, run.code) << "command " << i;
            if (run.channel >= 0) {
                EXPECT_EQ(q.cmd.data.at(0), run.channel) << "command " << i;
            }
            // GEQ, mix and PEQ carry their index after the channel, counting up.
            if (run.count > 1) {
                EXPECT_EQ(q.cmd.data.at(1), n) << "command " << i;
            }
        }
    }
    // No commands may follow the last expected run.
    EXPECT_EQ(i, order.size());
}

TEST(PresetPlayOrder, PayloadsComeFromTheImage) {
    Image image = DefaultImage();
    using namespace layout;
    // Bits 0 and 2 of the input word mute channels 0 and 2. Bit 7 of the output word mutes channel
    // 11, since outputs start at channel 4.
    WriteWord(image, kInputMutes, 0x0005);             // A and C
    WriteWord(image, kOutputMutes, 0x0080);            // output 8
    // Bit 8 of channel 5's bypass mask sets only the last byte of its band-8 PEQ payload; band 7
    // keeps 0x00.
    WriteWord(image, PeqBypassMask(5), 0x0100);        // output 2, band 8
    WriteWord(image, Polarity(2), 0x0200);             // any non-zero word is inverted
    WriteWord(image, Link(4), 0x0303);                 // only the low byte goes out
    WriteWord(image, Channel(6) + out::kRouting, 0x0005);
    image[kPresetName] = 'X';

    const auto order = PresetPlayOrder(image, 1);
    // Returns the payload of the nth (from zero) command with code c and channel byte ch, or an
    // empty Bytes if there is none. nth only counts down on a match.
    const auto find = [&](std::uint8_t c, std::uint8_t ch, int nth = 0) -> Bytes {
        for (const auto& q : order)
            if (q.cmd.code == c && !q.cmd.data.empty() && q.cmd.data[0] == ch && nth-- == 0) return q.cmd.data;
        return {};
    };
    // The preset name payload is the 14 image bytes from 2 to 15, including the 'X' written above.
    const Bytes name(image.begin() + 2, image.begin() + 16);
    EXPECT_EQ(order.front().cmd.data, name);

    // The compressor and PEQ payloads worked out for the default image.
    EXPECT_EQ(find(code::Comp, 4), (Bytes{0x04, 0x00, 0x00, 0x31, 0x00, 0xF3, 0x01, 0x00, 0x00, 0xDC, 0x00}));
    EXPECT_EQ(find(code::Peq, 0), (Bytes{0x00, 0x00, 0x78, 0x00, 0x29, 0x00, 0x23, 0x00, 0x00}));
    EXPECT_EQ(find(code::Peq, 5, 8), (Bytes{0x05, 0x08, 0x78, 0x00, 0x1D, 0x01, 0x23, 0x00, 0x01}));
    EXPECT_EQ(find(code::Peq, 5, 7).back(), 0x00);
    // The channel name follows the channel byte as eight bytes, zero-padded after the text.
    EXPECT_EQ(find(code::ChannelName, 4), (Bytes{0x04, 'O', 'u', 't', '1', 0, 0, 0, 0}));

    const std::pair<std::uint8_t, std::uint8_t> mutes[] = {{0, 1}, {1, 0}, {2, 1}, {3, 0}, {4, 0}, {11, 1}};
    for (const auto& [ch, muted] : mutes) EXPECT_EQ(find(code::Mute, ch), (Bytes{ch, muted})) << int{ch};
    // The 0x0200 written to the polarity word becomes a payload byte of 1.
    EXPECT_EQ(find(code::Polarity, 2), (Bytes{0x02, 0x01}));
    // Of 0x0303, only the low byte 0x03 follows the channel.
    EXPECT_EQ(find(code::LinkWord, 4), (Bytes{0x04, 0x03}));
    EXPECT_EQ(find(code::Matrix, 6), (Bytes{0x06, 0x05}));
    EXPECT_EQ(find(code::Gate, 0), (Bytes{0x00, 0x00, 0x00, 0x63, 0x00, 0x63, 0x00, 0x00, 0x00}));
    EXPECT_EQ(find(code::HighPass, 3), (Bytes{0x03, 0x00, 0x00, 0x00}));
    // The low-pass payload carries 0x012C, which is 300, low byte first.
    EXPECT_EQ(find(code::LowPass, 3), (Bytes{0x03, 0x2C, 0x01, 0x00}));
    // The mix level 0x0118, which is 280, is also sent low byte first.
    EXPECT_EQ(find(code::Mix, 8, 3), (Bytes{0x08, 0x03, 0x18, 0x01}));
}

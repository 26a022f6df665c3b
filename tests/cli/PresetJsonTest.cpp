/*
 * Tests the conversion between a preset image and its JSON document, as done by PresetToJson and
 * PresetFromJson. ExpectRoundTrip is the core check: an image written out and read back over a
 * base filled with 0x5A must give back bytes 2 to 1435 unchanged and the base everywhere else.
 * Sweeper builds a series of images whose fields together visit every step of each scale. Document
 * and FromDocument let tests edit the parsed document and read it back, and CodePageScope switches
 * the process's code page for tests that need another one.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <random>

#include "app/cli/PresetDoc.h"
#include "model/PresetFile.h"
#include "model/Scales.h"
#include "session/AnsiText.h"

using namespace merida;
using namespace merida::cli;
using Json = nlohmann::ordered_json;

namespace {

// Image bytes a preset file carries must survive image -> JSON -> image exactly.
void ExpectRoundTrip(const Image& image, const std::string& what) {
    const auto text = PresetToJson(image);
    Image base{};
    // The base is filled with 0x5A rather than copied from the image, so a byte taken from the
    // base instead of the document shows up as 0x5A, and a byte written outside the carried span
    // shows up as a mismatch.
    base.fill(0x5A);
    const auto back = PresetFromJson(text, base);
    ASSERT_TRUE(back.image) << what << ": " << back.error;
    for (std::size_t i = 0; i < image.size(); ++i) {
        // Only bytes 2 to 1435 travel in the document; bytes 0, 1 and everything from 1436 on must
        // come from the base unchanged.
        const bool carried = i >= 2 && i < 1436;
        ASSERT_EQ((*back.image)[i], carried ? image[i] : 0x5A) << what << ", image byte " << i;
    }
}

// Hands out the steps of one scale in turn, so the fields of a few images together take
// every step of it.
struct Cycler {
    StepRange range;
    int stride = 1;
    long long next = 0;
    // Steps in the range with both ends counted: a range {0, 8} has 9.
    long long Span() const { return range.max - range.min + 1; }
    // Finished once the offsets handed out cover the span; with stride 1 and range {0, 8}, that is
    // after nine takes.
    bool Done() const { return next * stride >= Span(); }
    // Offsets wrap modulo Span, so a finished cycler still gives valid steps. With stride 257 the
    // offsets above range.min are 0, 257, 514 and so on.
    unsigned Take() { return static_cast<unsigned>(range.min + (next++ * stride) % Span()); }
};

struct Sweeper {
    // Gate attack and release share the compressor's and limiter's ranges and cyclers.
    static_assert(kGateAttackRange.min == kDynAttackRange.min && kGateAttackRange.max == kDynAttackRange.max);
    static_assert(kGateReleaseRange.min == kDynReleaseRange.min && kGateReleaseRange.max == kDynReleaseRange.max);
    // Fields that share a range draw from one cycler, so a single image advances it by many steps.
    // type and slope walk the index lists 0 to 8 and 0 to 20, and bits hands out bytes for masks,
    // flags and mute words.
    Cycler gain{kChannelGainRange}, mix{kMixLevelRange}, freq{kFreqIndexRange}, eqGain{kEqGainRange},
        q{kQIndexRange}, type{{0, 8}}, slope{{0, 20}}, gateThreshold{kGateThresholdRange},
        dynThreshold{kDynThresholdRange}, gateHold{kGateHoldRange}, dynAttack{kDynAttackRange}, dynRelease{kDynReleaseRange}, ratio{kRatioRange},
        knee{kKneeRange}, bits{{0, 0xFF}},
        // Delay has 65281 steps; a prime stride samples it evenly, both ends included.
        delay{kDelayRange, 257};
    // Counts the images made, so only the first one gets the delay top written.
    int images = 0;

    // The sweep stops once every cycler listed here has covered its range; delay is not listed, so
    // its coverage is whatever steps it has handed out by then, plus the top written into the
    // first image.
    bool Done() const {
        for (const Cycler* c : {&gain, &mix, &freq, &eqGain, &q, &type, &slope, &gateThreshold, &dynThreshold,
                                &gateHold, &dynAttack, &dynRelease, &ratio, &knee, &bits})
            if (!c->Done()) return false;
        return true;
    }

    Image Next() {
        using namespace layout;
        // Starting from DefaultImage means bytes that no cycler writes keep their default values.
        Image image = DefaultImage();
        const auto w = [](unsigned v) { return static_cast<std::uint16_t>(v); };
        const auto b = [](unsigned v) { return static_cast<std::uint8_t>(v); };
        for (int ch = 0; ch < kChannelCount; ++ch) {
            const std::size_t base = Channel(ch);
            // Link words keep only the bits of the channel's own side: four inputs, or eight
            // outputs.
            const unsigned sideMask = IsInput(ch) ? 0x0Fu : 0xFFu;
            WriteWord(image, Gain(ch), gain.Take());
            WriteWord(image, Delay(ch), delay.Take());
            // Polarity stays 0 or 1; other values would only be kept as raw steps, which the
            // foreign-bytes test covers.
            WriteWord(image, Polarity(ch), bits.Take() % 2);
            WriteWord(image, Link(ch), bits.Take() & sideMask);
            XoverParams{w(freq.Take()), w(freq.Take()), b(slope.Take()), b(slope.Take())}.Write(image, Xover(ch));
            for (int band = 0; band < PeqBandCount(ch); ++band)
                PeqBand{w(eqGain.Take()), w(freq.Take()), b(q.Take()), b(type.Take())}.Write(image, Band(ch, band));
            // Two bytes make a 16-bit word, masked to eight band bits on an input and nine on an
            // output, so no unused bypass bit is ever set.
            WriteWord(image, PeqBypassMask(ch), (bits.Take() | bits.Take() << 8) & (IsInput(ch) ? 0xFFu : 0x1FFu));
            if (IsInput(ch)) {
                // Gate attack and release draw from the dynamics cyclers, which the static_asserts
                // above allow.
                GateParams{w(dynAttack.Take()), w(dynRelease.Take()), w(gateHold.Take()), w(gateThreshold.Take())}
                    .Write(image, base + in::kGate);
                for (std::size_t g = 0; g < kGeqBands; ++g) WriteWord(image, base + in::kGeq + 2 * g, eqGain.Take());
            } else {
                // Routing keeps four bits, one per input.
                WriteWord(image, base + out::kRouting, bits.Take() & 0x0Fu);
                for (std::size_t i = 0; i < kInputCount; ++i) WriteWord(image, base + out::kMix + 2 * i, mix.Take());
                CompParams{w(ratio.Take()), w(dynAttack.Take()), w(dynRelease.Take()), w(knee.Take()),
                           w(dynThreshold.Take())}
                    .Write(image, base + out::kComp);
                LimitParams{w(dynAttack.Take()), w(dynRelease.Take()), w(knee.Take()), w(dynThreshold.Take())}
                    .Write(image, base + out::kLimit);
            }
        }
        // Input mutes use four bits and output mutes one full byte, so no unused mute bit is set.
        WriteWord(image, kInputMutes, bits.Take() & 0x0Fu);
        WriteWord(image, kOutputMutes, bits.Take());
        // The last multiple of 257 below 65281 is 65278, so the stride alone never reaches the top
        // step; the first image writes kMaxDelay on channel 1 to cover it.
        if (images++ == 0) WriteWord(image, Delay(1), kMaxDelay);
        return image;
    }
};

// Parsed as ordered_json, so the fields keep the order the writer gave them.
Json Document(const Image& image) { return Json::parse(PresetToJson(image)); }

Image FromDocument(const Json& doc) {
    // Read over DefaultImage, so bytes outside the carried span take their default values.
    const auto r = PresetFromJson(doc.dump(), DefaultImage());
    // EXPECT rather than ASSERT lets the caller continue; a refused document yields a
    // value-initialised image, which the caller's own checks then report.
    EXPECT_TRUE(r.image) << r.error;
    return r.image.value_or(Image{});
}

}  // namespace

TEST(PresetJson, EveryStepOfEveryScaleSurvivesARoundTrip) {
    ExpectRoundTrip(DefaultImage(), "default");
    // A few hundred images whose fields together take every step of every scale (the
    // delay every 257th step and its top), each written as JSON and read back.
    Sweeper sweeper;
    // n only labels the image in failure messages.
    for (int n = 0; !sweeper.Done(); ++n) ExpectRoundTrip(sweeper.Next(), "image " + std::to_string(n));
}

// A name with ESC or BEL would reach every terminal and window that shows it: refused, as
// `store` refuses it (the unit's 0x00 padding stays a name byte).
TEST(PresetJson, ControlCharactersInNamesAreRefused) {
    const auto text = PresetToJson(DefaultImage());
    // One name for each refused kind of byte: an escape sequence, BEL and DEL (0x7F).
    for (const std::string& name : {std::string("Stage\x1b[2J"), std::string("Bell\x07"), std::string("Del\x7f")}) {
        auto doc = Json::parse(text);
        doc["name"] = name;
        const auto back = PresetFromJson(doc.dump(), DefaultImage());
        EXPECT_FALSE(back.image) << name;
        EXPECT_NE(back.error.find("control characters"), std::string::npos) << back.error;
        // Parsed again so the preset name is valid and only the channel name can cause this
        // refusal.
        doc = Json::parse(text);
        doc["inputs"][0]["name"] = name;
        EXPECT_FALSE(PresetFromJson(doc.dump(), DefaultImage()).image) << name;
    }
}

TEST(PresetJson, ForeignBytesSurviveAsRawSteps) {
    // Values no scale or list holds (a damaged or foreign file): kept as {"steps": N}.
    std::mt19937 random(7);
    for (int seed = 0; seed < 20; ++seed) {
        Image image;
        for (auto& b : image) b = static_cast<std::uint8_t>(random());
        // Names carry text: control characters are refused in them (below).
        const auto printable = [](std::span<std::uint8_t> name) {
            for (auto& b : name)
                if ((b >= 0x01 && b < 0x20) || b == 0x7F) b = '?';
        };
        printable(std::span(image).subspan(layout::kPresetName, layout::kPresetNameSize));
        // Twelve channel names: four inputs and eight outputs.
        for (int ch = 0; ch < 12; ++ch) printable(std::span(image).subspan(layout::Name(ch), layout::kNameSize));
        ExpectRoundTrip(image, "random image " + std::to_string(seed));
    }
    Image image = DefaultImage();
    // Each of the following writes puts one field outside what its scale or list holds; polarity 2
    // is neither off nor on.
    WriteWord(image, layout::Polarity(0), 2);
    // All sixteen bits are set, though only the low four belong to inputs.
    WriteWord(image, layout::kInputMutes, 0xFFFF);
    // Channel 4 is the first output: bit 0 bypasses its first band, and bit 15 lies beyond its
    // nine bands.
    WriteWord(image, layout::PeqBypassMask(4), 0x8001);
    image[layout::Band(1, 0) + 4] = 101;  // Q index past the table
    image[layout::Name(0)] = 0xE9;         // a byte above 0x7F in a name
    image[layout::Name(0) + 1] = 0x00;     // and one after an early terminator
    image[layout::Name(0) + 2] = 'x';
    ExpectRoundTrip(image, "odd fields");
    // Besides surviving the trip, each odd value must be written in its raw form.
    const auto doc = Document(image);
    EXPECT_EQ(doc["inputs"][0]["inverted"], (Json{{"steps", 2}}));
    EXPECT_EQ(doc["inputs"][1]["peq"][0]["q"], (Json{{"steps", 101}}));
    // 0xFFFF without the four input mute bits leaves 0xFFF0.
    EXPECT_EQ(doc["unused_mute_bits"]["inputs"], 0xFFF0);
    EXPECT_EQ(doc["outputs"][0]["peq_unused_bypass_bits"], 0x8000);
    // Byte 0xE9 becomes a two-byte UTF-8 sequence, and the 0x00 and 'x' after it stay in the text,
    // giving four bytes.
    EXPECT_EQ(doc["inputs"][0]["name"], std::string("\xC3\xA9\0x", 4));
}

// Names read as the unit's code page everywhere (the window, the session, the CLI): the
// same byte is the same character, and every byte survives the trip through a document.
TEST(PresetJson, NamesAreTheUnitsCodePage) {
    const struct {
        std::vector<std::uint8_t> stored;
        const char* text;
    } cases[] = {
        {{'B', 0xFC, 'h', 'n', 'e'}, "B\xC3\xBChne"},  // Bühne
        {{0x80, '5'}, "\xE2\x82\xAC" "5"},                // €5
        {{0x9C, 0x8A}, "\xC5\x93\xC5\xA0"},             // œŠ
        {{0x81, 0x9D}, "\xC2\x81\xC2\x9D"},             // undefined in 1252: the C1 code points
    };
    for (const auto& c : cases) {
        Image image = DefaultImage();
        // Clearing the 8-byte name first leaves 0x00 padding after stored bytes shorter than 8.
        std::fill_n(image.begin() + static_cast<std::ptrdiff_t>(layout::Name(3)), 8, std::uint8_t{0});
        std::copy(c.stored.begin(), c.stored.end(), image.begin() + static_cast<std::ptrdiff_t>(layout::Name(3)));
        // Each case is checked both ways: the bytes read as the expected text, and the image
        // survives a round trip.
        const auto doc = Document(image);
        EXPECT_EQ(doc["inputs"][3]["name"], std::string(c.text)) << c.text;
        ExpectRoundTrip(image, c.text);
    }
    // A document written when names were read as Latin-1 still reads byte for byte.
    auto doc = Document(DefaultImage());
    // As the {0x80, '5'} case shows, the writer gives byte 0x80 another character; the reader
    // still takes code point U+0080 back to byte 0x80.
    doc["inputs"][0]["name"] = "\xC2\x80x";
    const auto read = PresetFromJson(doc.dump(), DefaultImage());
    ASSERT_TRUE(read.image) << read.error;
    EXPECT_EQ((*read.image)[layout::Name(0)], 0x80);
}

TEST(PresetJson, DefaultDocumentReadsAsAPersonExpects) {
    const auto doc = Document(DefaultImage());
    // A reader refuses any other format or version; see the bad-values test.
    EXPECT_EQ(doc["format"], "merida-preset");
    EXPECT_EQ(doc["version"], 1);
    EXPECT_EQ(doc["name"], "Default Preset");
    const auto& a = doc["inputs"][0];
    EXPECT_EQ(a["channel"], "A");
    EXPECT_EQ(a["name"], "InA");
    EXPECT_EQ(a["gain_db"], 0.0);
    // A link group always lists the channel itself, so an unlinked input shows only its own
    // letter.
    EXPECT_EQ(a["link"], (Json{"A"}));
    EXPECT_EQ(a["gate"]["threshold_db"], -90.0);
    EXPECT_EQ(a["gate"]["release_ms"], 100);
    EXPECT_EQ(a["peq"][4]["frequency_hz"], 1000.0);
    EXPECT_EQ(a["peq"][4]["q"], 3.0);
    EXPECT_EQ(a["peq"][4]["type"], "Peak");
    EXPECT_EQ(a["geq_db"]["31.5"], 0.0);
    EXPECT_EQ(a["high_pass"]["slope"], "Bypass");
    EXPECT_EQ(a["low_pass"]["frequency_hz"], 20158.74);
    // outputs[2] is output 3: outputs are named by digits, inputs by letters.
    const auto& out3 = doc["outputs"][2];
    EXPECT_EQ(out3["channel"], "3");
    EXPECT_EQ(out3["routing"], (Json{"C"}));
    EXPECT_EQ(out3["mix_db"]["D"], 0.0);
    // The ratio is written as a text from its list, not as a number.
    EXPECT_EQ(out3["compressor"]["ratio"], "1:1.0");
    EXPECT_EQ(out3["compressor"]["threshold_db"], 20.0);
    EXPECT_EQ(out3["limiter"]["attack_ms"], 50);
    // The field appears only when some unused mute bit is set.
    EXPECT_FALSE(doc.contains("unused_mute_bits"));
}

TEST(PresetJson, EditedValuesGoToTheNearestStep) {
    auto doc = Document(DefaultImage());
    auto& a = doc["inputs"][0];
    a["gain_db"] = -3.5;                  // fine slope: 0.1 dB steps
    a["peq"][0]["frequency_hz"] = 1010;   // between steps: nearest (1000 Hz)
    a["peq"][0]["gain_db"] = 3.04;        // nearest 0.1 dB
    a["peq"][0]["q"] = 1.41;              // nearest table entry 1.4
    a["peq"][0]["bypass"] = true;
    a["peq"][0]["type"] = "HP -12dB";
    a["high_pass"]["slope"] = "LK -24";
    a["delay_ms"] = 2.5;
    a["link"] = Json{"A", "B", "D"};
    a["mute"] = true;
    a["inverted"] = true;
    a["name"] = "Kick";
    auto& o = doc["outputs"][7];
    o["gain_db"] = -40.5;                 // coarse slope: 0.5 dB steps below -20 dB
    o["mix_db"]["B"] = -60;
    o["routing"] = Json::array();
    o["compressor"]["ratio"] = "Limit";
    o["limiter"]["knee_db"] = 12;
    o["mute"] = true;
    doc["name"] = "Edited";

    const Image image = FromDocument(doc);
    using namespace layout;
    // Step 280 is 0 dB: -3.5 dB is 35 fine steps of 0.1 dB below it, giving 245.
    EXPECT_EQ(ReadWord(image, Gain(0)), 280 - 35);
    const auto b = PeqBand::Read(image, Band(0, 0));
    // 1010 Hz rounds to index 170, the 1000 Hz step.
    EXPECT_EQ(b.frequency, 170);
    // 3.04 dB rounds to 3.0 dB, 30 steps of 0.1 dB above the 0 dB step 120.
    EXPECT_EQ(b.gain, 150);
    // Q 1.41 picks table index 22, the entry 1.4.
    EXPECT_EQ(b.q, 22);
    // Type 6 is "HP -12dB", the seventh entry of the type list.
    EXPECT_EQ(b.type, 6);
    EXPECT_EQ(ReadWord(image, PeqBypassMask(0)), 0x0001);
    EXPECT_EQ(XoverParams::Read(image, Xover(0)).highPassType, 10);
    // 2.5 ms gives 240 steps, 96 per millisecond, so 680 ms is step 65280, the top of the
    // 65281-step delay scale.
    EXPECT_EQ(ReadWord(image, Delay(0)), 240);
    // A, B and D are bits 0, 1 and 3: 0x000B.
    EXPECT_EQ(ReadWord(image, Link(0)), 0x000B);
    EXPECT_EQ(ReadWord(image, Polarity(0)), 1);
    EXPECT_EQ(ReadWord(image, kInputMutes), 0x0001);
    // outputs[7] is output 8, which is bit 7 of the output mute word.
    EXPECT_EQ(ReadWord(image, kOutputMutes), 0x0080);
    EXPECT_EQ(std::string(image.begin() + Name(0), image.begin() + Name(0) + 8), std::string("Kick\0\0\0\0", 8));
    // Below -20 dB the slope is 0.5 dB per step. -20 dB is 200 fine steps below 280, and the
    // further 20.5 dB are 41 coarse steps, so the stored step is 280 - 241 = 39.
    EXPECT_EQ(ReadWord(image, Gain(11)), 280 - 241);
    // Mix words sit 2 bytes apart, one per input, so +2 is input B; -60 dB, the bottom of the mix
    // range, is step 0.
    EXPECT_EQ(ReadWord(image, Channel(11) + out::kMix + 2), 0);
    EXPECT_EQ(ReadWord(image, Channel(11) + out::kRouting), 0);
    // "Limit" is stored as ratio step 15.
    EXPECT_EQ(CompParams::Read(image, Channel(11) + out::kComp).ratio, 15);
    EXPECT_EQ(LimitParams::Read(image, Channel(11) + out::kLimit).knee, 12);
    // The preset name occupies bytes 2 to 15 and is padded with 0x00.
    EXPECT_EQ(std::string(image.begin() + 2, image.begin() + 16), std::string("Edited\0\0\0\0\0\0\0\0", 14));
}

TEST(PresetJson, BadValuesAreRefusedWithTheFieldNamed) {
    struct Case {
        const char* pointer;  // JSON pointer of the field to change
        Json value;           // null: remove the field
        const char* error;    // how the message starts
    };
    // A default-constructed Json is null, which marks the cases that remove their field.
    const Json kRemove;
    const Case cases[] = {
        {"/inputs/1/peq/3/gain_db", 13, "inputs[1].peq[3].gain_db: 13 is outside -12 to 12 dB"},
        {"/outputs/0/compressor/ratio", kRemove, "outputs[0].compressor.ratio: missing"},
        {"/outputs/0/compressor/ratio", "1:4", "outputs[0].compressor.ratio: \"1:4\" is not a ratio (\"1:1.0\" ... \"1:20\", \"Limit\")"},
        {"/inputs/0/gian_db", 1, "inputs[0].gian_db: unknown field"},
        {"/inputs/2/gain_db", "loud", "inputs[2].gain_db: expected a number in dB, found a text"},
        {"/inputs/2/gain_db", 12.06, "inputs[2].gain_db: 12.06 is outside -60 to 12 dB"},
        {"/outputs/3/mix_db/A", 0.1, "outputs[3].mix_db.A: 0.1 is outside -60 to 0 dB"},
        {"/outputs/3/mix_db/E", 0, "outputs[3].mix_db.E: unknown field"},
        {"/outputs/3/routing", Json{"A", "E"}, "outputs[3].routing[1]: \"E\" is not one of \"A\", \"B\", \"C\", \"D\""},
        {"/outputs/1/link", Json{"9"}, "outputs[1].link[0]: \"9\" is not one of \"1\", \"2\", \"3\", \"4\", \"5\", \"6\", \"7\", \"8\""},
        {"/inputs/0/high_pass/slope", "BW -7", "inputs[0].high_pass.slope: \"BW -7\" is not one of \"Bypass\", \"BW -6\""},
        {"/inputs/0/peq/0/type", 3, "inputs[0].peq[0].type: expected a text, found a number"},
        {"/inputs/0/peq/0/frequency_hz", 0, "inputs[0].peq[0].frequency_hz: 0 is outside 19.69 to 20158.74 Hz"},
        {"/inputs/0/peq/0/frequency_hz", 21000, "inputs[0].peq[0].frequency_hz: 21000 is outside 19.69 to 20158.74 Hz"},
        {"/inputs/0/peq/0/q", {{"steps", 256}}, "inputs[0].peq[0].q.steps: expected a whole number from 0 to 255"},
        {"/inputs/0/peq/0/q", {{"step", 3}}, "inputs[0].peq[0].q.step: unknown field"},
        {"/inputs/0/peq/0/bypass", 1, "inputs[0].peq[0].bypass: expected true or false, found a number"},
        {"/inputs/0/peq/8", Json::object(), "inputs[0].peq: expected 8 entries, found 9"},
        {"/inputs/3/geq_db/31.5", kRemove, "inputs[3].geq_db.31.5: missing"},
        {"/inputs/3/geq_db/30", 0, "inputs[3].geq_db.30: unknown field"},
        {"/inputs/0/gate/hold_ms", 5, "inputs[0].gate.hold_ms: 5 is outside 10 to 999 ms"},
        {"/inputs/0/delay_ms", 680.01, "inputs[0].delay_ms: 680.01 is outside 0 to 680 ms"},
        {"/inputs/0/delay_ms", -0.1, "inputs[0].delay_ms: -0.1 is outside 0 to 680 ms"},
        {"/outputs/0/limiter/knee_db", 13, "outputs[0].limiter.knee_db: 13 is outside 0 to 12 dB"},
        {"/inputs/1/channel", "A", "inputs[1].channel: expected \"B\" (channels are listed in order)"},
        {"/inputs/1/name", "Ninechars", "inputs[1].name: \"Ninechars\" is longer than 8 characters"},
        {"/inputs/1/name", "\xCE\xA9", "inputs[1].name: only characters of the unit's code page (Western European, 1252) can be stored"},
        {"/name", "Fifteen chars!!", "name: \"Fifteen chars!!\" is longer than 14 characters"},
        {"/version", 2, "version: expected 1 (this program reads format version 1)"},
        {"/format", "other", "format: expected \"merida-preset\""},
        {"/inputs/3", kRemove, "inputs: expected 4 entries, found 3"},
        {"/outputs", Json::object(), "outputs: expected a list, found an object"},
        {"/inputs/0/mute", "no", "inputs[0].mute: expected true or false, found a text"},
        {"/unused_mute_bits", {{"inputs", 1}, {"outputs", 0}}, "unused_mute_bits.inputs: expected a whole number"},
        // Beyond either end of a range by less than a step: refused alike.
        {"/inputs/2/gain_db", -60.2, "inputs[2].gain_db: -60.2 is outside -60 to 12 dB"},
        {"/inputs/2/gain_db", 12.05, "inputs[2].gain_db: 12.05 is outside -60 to 12 dB"},
        {"/inputs/0/delay_ms", -0.001, "inputs[0].delay_ms: -0.001 is outside 0 to 680 ms"},
        {"/inputs/0/peq/0/frequency_hz", 19.68, "inputs[0].peq[0].frequency_hz: 19.68 is outside 19.69 to 20158.74 Hz"},
        // A member named twice; a channel missing from its own link group.
        {"/outputs/3/routing", Json{"A", "A"}, "outputs[3].routing[1]: \"A\" is listed twice"},
        {"/inputs/1/link", Json{"A"}, "inputs[1].link: must list the channel itself (\"B\")"},
        {"/outputs/2/link", Json{"1", "4"}, "outputs[2].link: must list the channel itself (\"3\")"},
    };
    const auto good = Document(DefaultImage());
    for (const auto& c : cases) {
        auto doc = good;
        // Each case edits a fresh copy of the good document at one JSON pointer.
        const Json::json_pointer ptr(c.pointer);
        if (c.value.is_null()) {
            auto& parent = doc[ptr.parent_pointer()];
            // Array entries are erased by index, so removing /inputs/3 leaves three inputs; object
            // members are erased by key.
            if (parent.is_array()) parent.erase(std::stoul(ptr.back()));
            else parent.erase(ptr.back());
        } else {
            doc[ptr] = c.value;
        }
        const auto r = PresetFromJson(doc.dump(), DefaultImage());
        EXPECT_FALSE(r.image) << c.pointer;
        // rfind at position 0 checks that the message starts with the expected text, whatever
        // follows it.
        EXPECT_EQ(r.error.rfind(c.error, 0), 0u) << c.pointer << ": " << r.error;
        // Every message must fit on one line.
        EXPECT_EQ(r.error.find('\n'), std::string::npos);
    }
}

// The ends of a range as the document writes them are taken; a stored link word without
// the channel itself (a damaged file) keeps its bytes as raw steps.
TEST(PresetJson, RangeEndsAndDamagedLinkWords) {
    // Range ends typed as whole numbers must be accepted rather than refused as just outside the
    // range.
    auto doc = Document(DefaultImage());
    doc["inputs"][2]["gain_db"] = -60;
    doc["outputs"][0]["gain_db"] = 12;
    doc["inputs"][0]["delay_ms"] = 0;
    doc["inputs"][0]["peq"][0]["frequency_hz"] = 20158.74;
    const auto r = PresetFromJson(doc.dump(), DefaultImage());
    ASSERT_TRUE(r.image) << r.error;

    Image damaged = DefaultImage();
    // Bit 0 is input A; input B's own bit 1 is missing, which a link list in a document may not
    // do.
    WriteWord(damaged, layout::Link(1), 0x0001);  // input B's group holds only A
    const auto json = PresetToJson(damaged);
    const auto back = PresetFromJson(json, DefaultImage());
    ASSERT_TRUE(back.image) << back.error;
    // The writer stores the word as raw steps, so the reader takes it back unchanged instead of
    // refusing it like a hand-written list.
    EXPECT_EQ(ReadWord(*back.image, layout::Link(1)), 0x0001u);
}

TEST(PresetJson, MalformedJsonIsRefused) {
    // Parse errors give a position, structural errors name the field, and a field named twice in
    // one object is refused.
    const std::pair<const char*, const char*> cases[] = {
        {"", "bad JSON: parse error at line 1, column 1"},
        {"{\"format\": \"merida-preset\",", "bad JSON: parse error at line 1, column 28"},
        {"[1, 2]", "document: expected an object, found a list"},
        {"{}", "format: missing"},
        {"{\"format\": \"merida-preset\", \"version\": 1, \"name\": 5}", "name: expected a text, found a number"},
        {"{\"format\": \"merida-preset\", \"version\": 1, \"version\": 1}",
         "bad JSON: the field \"version\" appears twice in one object"},
    };
    for (const auto& [text, error] : cases) {
        const auto r = PresetFromJson(text, DefaultImage());
        EXPECT_FALSE(r.image) << text;
        EXPECT_EQ(r.error.rfind(error, 0), 0u) << text << " -> " << r.error;
    }
}

namespace {

// Sets the process's code page for one scope.
class CodePageScope {
public:
    // Saves the code page in use before switching, so the destructor restores it even when an
    // ASSERT ends the test early.
    explicit CodePageScope(CodePage cp) : saved_(AnsiCodePage()) { SetAnsiCodePage(cp); }
    ~CodePageScope() { SetAnsiCodePage(saved_); }
    // Copying is deleted so the saved page is restored exactly once.
    CodePageScope(const CodePageScope&) = delete;
    CodePageScope& operator=(const CodePageScope&) = delete;

private:
    CodePage saved_;
};

// 中文A and a lead byte cut off at the end of the field; preset 舞台.
Image GbkNamedImage() {
    Image image = DefaultImage();
    const std::array<std::uint8_t, 8> name{0xD6, 0xD0, 0xCE, 0xC4, 'A', 0xD6, 0, 0};
    // Name(2) is input C, read back as inputs[2].
    std::copy(name.begin(), name.end(), image.begin() + static_cast<std::ptrdiff_t>(layout::Name(2)));
    // The ten bytes after the four given here are zero, so the whole 14-byte preset name field is
    // overwritten.
    const std::array<std::uint8_t, 14> preset{0xCE, 0xE8, 0xCC, 0xA8};
    std::copy(preset.begin(), preset.end(), image.begin() + static_cast<std::ptrdiff_t>(layout::kPresetName));
    return image;
}

}  // namespace

// A document says which code page its names were read in, and that code page turns them back
// into the same bytes wherever the document is read.
TEST(PresetJson, NamesKeepTheCodePageTheyWereReadIn) {
    const Image image = GbkNamedImage();
    Json doc;
    {
        // The document is written and round-tripped while the process uses 936; the scope ends
        // before it is read again below.
        const CodePageScope gbk(CodePage::SimplifiedChinese);
        doc = Document(image);
        ExpectRoundTrip(image, "names in 936");
    }
    // The writer records the code page it used.
    EXPECT_EQ(doc["code_page"], 936);
    EXPECT_EQ(doc["name"], "\xE8\x88\x9E\xE5\x8F\xB0");                          // 舞台
    EXPECT_EQ(doc["inputs"][2]["name"], "\xE4\xB8\xAD\xE6\x96\x87" "A\xEF\x9F\x96");  // 中文A U+F7D6
    // Read where the program uses 1252: the document's own code page decides.
    const Image back = FromDocument(doc);
    // The carried span comes back exactly, decoded with the document's 936 although the process
    // has returned to its saved page.
    EXPECT_TRUE(std::equal(back.begin() + 2, back.begin() + 1436, image.begin() + 2));

    // A document written under the restored page records 1252.
    EXPECT_EQ(Document(DefaultImage())["code_page"], 1252);
    // The same bytes read in 1252 are other characters, and still come back.
    EXPECT_EQ(Document(image)["inputs"][2]["name"], "\xC3\x96\xC3\x90\xC3\x8E\xC3\x84" "A\xC3\x96");
    ExpectRoundTrip(image, "the same bytes in 1252");
}

// Documents written before the field existed, and by hand, are in the code page in use.
TEST(PresetJson, DocumentsWithoutACodePageUseTheProgramsCodePage) {
    auto doc = Document(DefaultImage());
    // Without code_page, the reader falls back to the process's code page.
    doc.erase("code_page");
    doc["inputs"][0]["name"] = "B\xC3\xBChne";
    Image read = FromDocument(doc);
    // Byte 1 of the name is 0xFC, the same byte that the Bühne case above stores.
    EXPECT_EQ(read[layout::Name(0) + 1], 0xFC);

    doc["inputs"][0]["name"] = "\xE4\xB8\xAD\xE6\x96\x87";  // 中文
    auto refused = PresetFromJson(doc.dump(), DefaultImage());
    EXPECT_EQ(refused.error, "inputs[0].name: only characters of the unit's code page (Western European, 1252) can be stored");
    // From here to the end of the test the process uses 936, so the same document now stores the
    // two characters as four bytes.
    const CodePageScope gbk(CodePage::SimplifiedChinese);
    read = FromDocument(doc);
    // Four bytes, then 0x00 padding up to eight.
    EXPECT_TRUE(std::equal(read.begin() + static_cast<std::ptrdiff_t>(layout::Name(0)),
                           read.begin() + static_cast<std::ptrdiff_t>(layout::Name(0)) + 8,
                           std::array<std::uint8_t, 8>{0xD6, 0xD0, 0xCE, 0xC4, 0, 0, 0, 0}.begin()));
}

TEST(PresetJson, CodePageFieldErrors) {
    // Only the listed numbers are accepted: texts, fractions, negatives and other code pages all
    // give the same message.
    const std::pair<Json, const char*> cases[] = {
        {1251, "code_page: expected 1252, 936, 950, 932 or 949"},
        {"936", "code_page: expected 1252, 936, 950, 932 or 949"},
        {936.5, "code_page: expected 1252, 936, 950, 932 or 949"},
        {-936, "code_page: expected 1252, 936, 950, 932 or 949"},
    };
    for (const auto& [value, error] : cases) {
        auto doc = Document(DefaultImage());
        doc["code_page"] = value;
        // The whole message is compared here, not just its start.
        EXPECT_EQ(PresetFromJson(doc.dump(), DefaultImage()).error, error) << value.dump();
    }
    // Five Chinese characters are ten bytes: too long for an 8-byte name in 936.
    auto doc = Document(DefaultImage());
    doc["code_page"] = 936;
    // As UTF-8 this name takes fifteen bytes; the limit is counted in the bytes of the document's
    // code page.
    doc["inputs"][1]["name"] = "\xE4\xB8\xAD\xE6\x96\x87\xE4\xB8\xAD\xE6\x96\x87\xE4\xB8\xAD";
    EXPECT_EQ(PresetFromJson(doc.dump(), DefaultImage()).error,
              "inputs[1].name: \"\xE4\xB8\xAD\xE6\x96\x87\xE4\xB8\xAD\xE6\x96\x87\xE4\xB8\xAD\" is longer than 8 bytes in code page 936");
}

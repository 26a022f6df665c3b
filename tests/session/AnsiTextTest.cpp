// The unit's 8-bit text in each code page: every byte sequence reads and writes back
// unchanged, known characters have their code page's bytes, fields are cut between
// characters, and the code page follows the locale.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "session/AnsiText.h"
#include "session/Session.h"

namespace merida {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::array kDoubleByte{CodePage::SimplifiedChinese, CodePage::TraditionalChinese, CodePage::Japanese,
                                 CodePage::Korean};

// Reads `bytes` as text and writes the text back, exactly and through the cutting writer.
void ExpectRoundTrip(const Bytes& bytes, CodePage cp) {
    const std::string text = AnsiToUtf8(bytes, cp);
    const auto exact = Utf8ToAnsiExact(text, cp);
    ASSERT_TRUE(exact.has_value()) << CodePageNumber(cp) << ": no bytes for the text of " << ::testing::PrintToString(bytes);
    ASSERT_EQ(*exact, bytes) << CodePageNumber(cp);
    ASSERT_EQ(Utf8ToAnsi(text, bytes.size(), cp), bytes) << CodePageNumber(cp);
}

TEST(AnsiText, EverySingleByteRoundTripsInEveryCodePage) {
    for (const CodePage cp : kCodePages) {
        for (int b = 0; b < 256; ++b) ExpectRoundTrip(Bytes{static_cast<std::uint8_t>(b)}, cp);
        // ASCII is ASCII in all of them.
        for (int b = 0; b < 0x80; ++b)
            EXPECT_EQ(AnsiToUtf8(Bytes{static_cast<std::uint8_t>(b)}, cp), std::string(1, static_cast<char>(b)));
    }
}

// Every lead byte with every trail byte, and each pair followed by a lead byte cut off at
// the end of the field: what the code page defines and what it does not.
TEST(AnsiText, EveryBytePairRoundTripsInTheDoubleByteCodePages) {
    for (const CodePage cp : kDoubleByte) {
        int characters = 0;
        for (int lead = 0x80; lead < 0x100; ++lead) {
            for (int trail = 0; trail < 0x100; ++trail) {
                const Bytes pair{static_cast<std::uint8_t>(lead), static_cast<std::uint8_t>(trail)};
                ExpectRoundTrip(pair, cp);
                characters += SplitAnsi(pair, cp).size() == 1 ? 1 : 0;
                ExpectRoundTrip(Bytes{static_cast<std::uint8_t>(trail), static_cast<std::uint8_t>(lead)}, cp);
                ExpectRoundTrip(Bytes{'A', static_cast<std::uint8_t>(lead), static_cast<std::uint8_t>(trail),
                                      static_cast<std::uint8_t>(lead)},
                                cp);
            }
        }
        // The system's tables were there: thousands of characters, not just raw bytes.
        EXPECT_GT(characters, 5000) << CodePageNumber(cp);
    }
}

TEST(AnsiText, KnownCharactersHaveTheirCodePagesBytes) {
    struct Case {
        CodePage cp;
        const char* text;
        Bytes bytes;
    };
    const Case cases[] = {
        {CodePage::SimplifiedChinese, "\xE4\xB8\xAD\xE6\x96\x87", {0xD6, 0xD0, 0xCE, 0xC4}},  // 中文
        {CodePage::SimplifiedChinese, "\xE2\x82\xAC", {0x80}},                                 // €, one byte
        {CodePage::TraditionalChinese, "\xE4\xB8\xAD\xE6\x96\x87", {0xA4, 0xA4, 0xA4, 0xE5}},
        {CodePage::Japanese, "\xE6\x97\xA5\xE6\x9C\xAC", {0x93, 0xFA, 0x96, 0x7B}},  // 日本
        {CodePage::Japanese, "\xEF\xBD\xB1", {0xB1}},                                // half-width katakana ｱ
        {CodePage::Korean, "\xED\x95\x9C\xEA\xB5\xAD", {0xC7, 0xD1, 0xB1, 0xB9}},    // 한국
        {CodePage::Western, "B\xC3\xBChne", {'B', 0xFC, 'h', 'n', 'e'}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8ToAnsiExact(c.text, c.cp), c.bytes) << c.text;
        EXPECT_EQ(AnsiToUtf8(c.bytes, c.cp), c.text);
    }
}

TEST(AnsiText, UndefinedBytesReadAsOnePrivateCharacterEach) {
    const CodePage gbk = CodePage::SimplifiedChinese;
    struct Case {
        Bytes bytes;
        const char* text;
    };
    const Case cases[] = {
        {{'A', 0xD6}, "A\xEF\x9F\x96"},                          // a lead byte at the end: U+F7D6
        {{0xD6, 0x20, 'x'}, "\xEF\x9F\x96 x"},                    // a trail byte out of range
        {{0xFF, 0xD6, 0xD0}, "\xEF\x9F\xBF\xE4\xB8\xAD"},          // neither character nor lead, then 中
        {{0xD6, 0xD6, 0xD0}, "\xE7\xA7\x8D\xEF\x9F\x90"},          // the pair comes first: D6D6 (种) then a lone D0
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AnsiToUtf8(c.bytes, gbk), c.text);
        EXPECT_EQ(Utf8ToAnsiExact(c.text, gbk), c.bytes);
    }
    const auto split = SplitAnsi(Bytes{'A', 0xD6}, gbk);
    ASSERT_EQ(split.size(), 2u);
    EXPECT_TRUE(split[1].undefined);
    EXPECT_EQ(split[1].ch, kUndefinedByteBase + 0xD6);
    // 1252 defines every byte: the private characters are not among its characters.
    EXPECT_EQ(Utf8ToAnsiExact("\xEF\x9F\x96", CodePage::Western), std::nullopt);
    EXPECT_EQ(Utf8ToAnsi("\xEF\x9F\x96", 8, CodePage::Western), Bytes{'?'});
}

TEST(AnsiText, WritingCutsBetweenCharactersNeverInsideOne) {
    const CodePage gbk = CodePage::SimplifiedChinese;
    const std::string zhongwen = "\xE4\xB8\xAD\xE6\x96\x87";  // 中文: D6D0 CEC4
    struct Case {
        std::string text;
        std::size_t maxBytes;
        Bytes bytes;
    };
    const Case cases[] = {
        {zhongwen, 4, {0xD6, 0xD0, 0xCE, 0xC4}},
        {zhongwen, 3, {0xD6, 0xD0}},
        {zhongwen, 1, {}},
        {"a" + zhongwen, 2, {'a'}},
        {"a" + zhongwen, 3, {'a', 0xD6, 0xD0}},
        {"abcdefg" + zhongwen, 8, {'a', 'b', 'c', 'd', 'e', 'f', 'g'}},       // an 8-byte channel name
        {"\xF0\x9F\x98\x80" "a", 8, {'?', 'a'}},                             // no such character: '?'
        {"\xFF" "a", 8, {'?', 'a'}},                                         // malformed UTF-8
    };
    for (const Case& c : cases) EXPECT_EQ(Utf8ToAnsi(c.text, c.maxBytes, gbk), c.bytes) << c.text << " in " << c.maxBytes;
    EXPECT_EQ(Utf8ToAnsiExact("\xF0\x9F\x98\x80", gbk), std::nullopt);
    EXPECT_EQ(Utf8ToAnsiExact("\xFF", gbk), std::nullopt);
    // The lock code is four bytes in the process's code page: two Chinese characters.
    SetAnsiCodePage(gbk);
    EXPECT_EQ(LockCodeBytes(zhongwen + "x"), (std::array<std::uint8_t, 4>{0xD6, 0xD0, 0xCE, 0xC4}));
    EXPECT_EQ(LockCodeBytes("x" + zhongwen), (std::array<std::uint8_t, 4>{'x', 0xD6, 0xD0, 0}));
    SetAnsiCodePage(CodePage::Western);
}

TEST(AnsiText, TheProcessCodePageIsTheDefault) {
    EXPECT_EQ(AnsiCodePage(), CodePage::Western);
    const Bytes gbk{0xD6, 0xD0};
    SetAnsiCodePage(CodePage::SimplifiedChinese);
    EXPECT_EQ(AnsiToUtf8(gbk), "\xE4\xB8\xAD");
    EXPECT_EQ(Utf8ToAnsi("\xE4\xB8\xAD", 8), gbk);
    SetAnsiCodePage(CodePage::Western);
    EXPECT_EQ(AnsiToUtf8(gbk), "\xC3\x96\xC3\x90");
}

// Names quoted for the user: what reads as a character shows as it is, everything that would
// not (controls, the quote, the no-break space, undefined bytes) as \xNN per byte.
TEST(AnsiText, EscapedNamesShowCharactersAndEscapeTheRest) {
    struct Case {
        CodePage cp;
        std::vector<std::uint8_t> bytes;
        char quote;
        std::string shown;
    };
    const std::vector<Case> cases{
        {CodePage::Western, {'B', 0xFC, 'h', 'n', 'e'}, '\'', "B\xC3\xBChne"},
        {CodePage::Western, {'a', 0x81, 0x9D, 'z'}, '\'', "a\\x81\\x9Dz"},          // undefined in 1252
        {CodePage::Western, {'a', 0x85, 0x1B, 0x7F, 0xA0}, '\'', "a\xE2\x80\xA6\\x1B\\x7F\\xA0"},
        {CodePage::Western, {'\'', '"', '\\'}, '\'', "\\x27\"\\x5C"},
        {CodePage::Western, {'\'', '"'}, '"', "'\\x22"},
        {CodePage::SimplifiedChinese, {0xCE, 0xE8, 'A', 0x81}, '\'', "\xE8\x88\x9E" "A\\x81"},  // 舞, a cut lead
    };
    for (const Case& c : cases) {
        SetAnsiCodePage(c.cp);
        EXPECT_EQ(EscapedName(c.bytes, c.quote), c.shown) << CodePageNumber(c.cp);
    }
    SetAnsiCodePage(CodePage::Western);
}

TEST(CodePageChoice, FollowsTheLocaleAsWindowsDoes) {
    struct Case {
        const char* locale;
        int cp;
    };
    const Case cases[] = {
        {"zh_CN.UTF-8", 936}, {"zh_SG", 936},       {"zh_CN.GB18030", 936}, {"zh", 936},
        {"zh_TW.UTF-8", 950}, {"zh_HK.big5hkscs", 950}, {"zh_MO", 950},   {"ZH_tw", 950},
        {"ja_JP.UTF-8", 932}, {"ja", 932},           {"ko_KR.EUC-KR", 949}, {"ko_KR@euro", 949},
        {"de_DE.UTF-8", 1252}, {"en_US", 1252},      {"C", 1252},          {"POSIX", 1252},
        {"C.UTF-8", 1252},    {"", 1252},            {"kok_IN", 1252},     {"jam", 1252},
    };
    for (const Case& c : cases) EXPECT_EQ(CodePageNumber(CodePageForLocale(c.locale)), c.cp) << c.locale;
}

// The environment is saved and put back around each case.
class LocaleEnvironment : public ::testing::Test {
protected:
    void SetUp() override {
        for (std::size_t i = 0; i < kNames.size(); ++i) {
            const char* v = std::getenv(kNames[i]);
            saved_[i] = v != nullptr ? std::optional<std::string>(v) : std::nullopt;
            unsetenv(kNames[i]);
        }
    }
    void TearDown() override {
        for (std::size_t i = 0; i < kNames.size(); ++i) {
            if (saved_[i])
                setenv(kNames[i], saved_[i]->c_str(), 1);
            else
                unsetenv(kNames[i]);
        }
    }
    static constexpr std::array<const char*, 3> kNames{"LC_ALL", "LC_CTYPE", "LANG"};
    std::array<std::optional<std::string>, 3> saved_;
};

TEST_F(LocaleEnvironment, TheFirstSetVariableOfLcAllLcCtypeLangDecides) {
    EXPECT_EQ(CodePageFromEnvironment(), CodePage::Western) << "nothing set: the C locale";
    setenv("LANG", "ko_KR.UTF-8", 1);
    EXPECT_EQ(CodePageFromEnvironment(), CodePage::Korean);
    setenv("LC_CTYPE", "ja_JP.UTF-8", 1);
    EXPECT_EQ(CodePageFromEnvironment(), CodePage::Japanese);
    setenv("LC_ALL", "", 1);
    EXPECT_EQ(CodePageFromEnvironment(), CodePage::Japanese) << "an empty LC_ALL counts as unset";
    setenv("LC_ALL", "zh_TW.UTF-8", 1);
    EXPECT_EQ(CodePageFromEnvironment(), CodePage::TraditionalChinese);
    setenv("LC_ALL", "C", 1);
    EXPECT_EQ(CodePageFromEnvironment(), CodePage::Western);
}

TEST(CodePageChoice, OnlyTheFiveCodePagesAreTaken) {
    for (const long n : {1252L, 936L, 950L, 932L, 949L}) EXPECT_EQ(CodePageNumber(*CodePageFromNumber(n)), n);
    for (const long n : {0L, 1L, 437L, 1251L, 65001L, 54936L, -936L}) EXPECT_EQ(CodePageFromNumber(n), std::nullopt) << n;
}

}  // namespace
}  // namespace merida

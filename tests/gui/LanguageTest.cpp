#include <QRegularExpression>
#include <gtest/gtest.h>

#include "ui/Language.h"

namespace merida {
namespace {

TEST(LanguageTable, ReadsKeysTextsAndComments) {
    const LanguageTable table(QStringList{
        QStringLiteral("//File"),
        QStringLiteral("SID_FILE"),
        QStringLiteral("File"),
        QStringLiteral("SID_INPUT_ID\r"),
        QStringLiteral(" Input ID Number\r"),  // leading blanks are part of the text
        QStringLiteral("//Exit Form"),
        QStringLiteral("SID_FILE"),  // a second occurrence never counts
        QStringLiteral("Information"),
        QStringLiteral("SID_ODD"),
        QStringLiteral("SID_LOOKS_LIKE_A_KEY"),  // the text line of SID_ODD
        QStringLiteral("SID_LAST"),              // a key without a text line
    });
    EXPECT_EQ(table.Find(QStringLiteral("SID_FILE")), QStringLiteral("File"));
    EXPECT_EQ(table.Find(QStringLiteral("SID_INPUT_ID")), QStringLiteral(" Input ID Number"));
    EXPECT_EQ(table.Find(QStringLiteral("SID_ODD")), QStringLiteral("SID_LOOKS_LIKE_A_KEY"));
    EXPECT_FALSE(table.Find(QStringLiteral("SID_LOOKS_LIKE_A_KEY")));
    EXPECT_FALSE(table.Find(QStringLiteral("SID_LAST")));
    EXPECT_FALSE(table.Find(QStringLiteral("//File")));
    EXPECT_EQ(table.Keys(), (QStringList{QStringLiteral("SID_FILE"), QStringLiteral("SID_INPUT_ID"), QStringLiteral("SID_ODD")}));
}

TEST(LanguageTable, ShippedTablesHoldTheSameKeysInTheSameOrder) {
    const Texts texts;
    const LanguageTable* english = texts.Table(kLanguageEnglish);
    const LanguageTable* chinese = texts.Table(kLanguageChineseGB);
    ASSERT_NE(english, nullptr);
    ASSERT_NE(chinese, nullptr);
    EXPECT_EQ(texts.Table(kLanguageChineseBIG5), nullptr);

    // 141 key lines, 139 distinct keys in English (the last two caption the EQ chart's
    // magnitude and phase views); Chinese lacks one.
    EXPECT_EQ(english->Lines().filter(QRegularExpression(QStringLiteral("^SID_"))).size(), 141);
    QStringList englishKeys = english->Keys();
    EXPECT_EQ(englishKeys.size(), 139);
    englishKeys.removeAll(QStringLiteral("SID_DOWNLOAD_PARAMETER"));
    EXPECT_EQ(chinese->Keys(), englishKeys);
    // The section headings match line for line too.
    EXPECT_EQ(english->Lines().filter(QRegularExpression(QStringLiteral("^//"))),
              chinese->Lines().filter(QRegularExpression(QStringLiteral("^//"))));
    for (const QString& key : chinese->Keys()) EXPECT_FALSE(chinese->Find(key)->isEmpty()) << key.toStdString();
}

TEST(Texts, LooksUpTheCurrentLanguageWithEnglishAsFallback) {
    Texts texts;
    struct Case {
        const char* language;
        const char* key;
        const char* text;  // UTF-8
    };
    const Case cases[] = {
        {"English", "SID_EXIT", "Exit"},  // the File menu's, not the exit form's "Information"
        {"English", "SID_NUMBER", "Number :"},
        {"English", "SID_LANGUAGE", "语言"},
        {"English", "SID_INPUT_ID", " Input ID Number"},
        {"ChineseGB", "SID_EXIT", "退出"},  // the table once read "取消" (Cancel)
        {"ChineseGB", "SID_NUMBER", "ID 位址:"},
        {"ChineseGB", "SID_LANGUAGE", "Language"},
        {"ChineseGB", "SID_HPF", "低切"},
        {"ChineseGB", "SID_LPF", "高切"},
        {"ChineseGB", "SID_UNIT_FT", "英尺"},  // feet; the table once read inches
        {"ChineseGB", "SID_PANEL_INC", "InC"},
        {"ChineseGB", "SID_INFO_TITLE", "讯息"},
        // The Chinese table has no such key: the English text, never a heading line.
        {"ChineseGB", "SID_DOWNLOAD_PARAMETER", "Downloading parameters, please wait..."},
        // No table knows it: the key itself.
        {"ChineseGB", "SID_NOT_THERE", "SID_NOT_THERE"},
        {"ChineseBIG5", "SID_FILE", "File"},
    };
    for (const Case& c : cases) {
        texts.SetCurrentLanguage(QString::fromLatin1(c.language));
        EXPECT_EQ(texts.LookupText(QString::fromLatin1(c.key)), QString::fromUtf8(c.text)) << c.language << " " << c.key;
    }
}

}  // namespace
}  // namespace merida

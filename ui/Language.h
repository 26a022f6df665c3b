#pragma once
// Language tables: every text the editor shows is looked up by a key such as "SID_FILE".
//
// A table is a list of lines: a line starting with "//" is a section heading, a line
// starting with "SID_" is a key and the line right after it is that key's text, taken
// exactly as stored (leading blanks included). A key may occur twice; only its first
// occurrence counts. The tables ship as Qt resources (:/lang/<language>.txt).

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

namespace merida {

// Language names as the main window keeps them.
inline const QString kLanguageEnglish = QStringLiteral("English");
inline const QString kLanguageChineseGB = QStringLiteral("ChineseGB");
// No table exists for it; it is never offered.
inline const QString kLanguageChineseBIG5 = QStringLiteral("ChineseBIG5");

class LanguageTable {
public:
    LanguageTable() = default;
    explicit LanguageTable(QStringList lines);
    // An empty table when the resource cannot be read.
    static LanguageTable FromResource(const QString& path);

    // Text of the first occurrence of key, none when the table lacks it.
    std::optional<QString> Find(const QString& key) const;
    // Distinct keys in the order of their first occurrence.
    QStringList Keys() const;
    const QStringList& Lines() const { return lines_; }

private:
    QStringList lines_;
    QHash<QString, qsizetype> textLine_;  // key -> index of its text line
    QStringList keys_;
};

// The tables of the shipped languages and the current language.
class Texts {
public:
    Texts();  // loads English and simplified Chinese from the resources

    const QString& CurrentLanguage() const { return current_; }
    void SetCurrentLanguage(const QString& language) { current_ = language; }

    // The text of key in the current table. A key the current table lacks (the Chinese
    // table has no "SID_DOWNLOAD_PARAMETER") falls back to the English text, and a key
    // no table knows to the key itself, so a caption never shows a section heading.
    QString LookupText(const QString& key) const;

    // nullptr for a language without a table ("ChineseBIG5").
    const LanguageTable* Table(const QString& language) const;

private:
    LanguageTable english_;
    LanguageTable simplified_;
    QString current_ = kLanguageEnglish;
};

// `pattern` with %1 and %2 filled in one pass, so an argument that itself holds "%2" (a
// file name, a typed name) stays as typed.
QString FillIn(QStringView pattern, const QString& a1, const QString& a2);

// The window's own bilingual tables (dialog texts, accessible names): entries with a `key`
// and UTF-16 `english` and `chinese` patterns. The entry for `key` in the current language
// with its arguments filled in; nothing when the table has no such key.
template <typename Table, typename Key>
std::optional<QString> LookUpBilingual(const Texts& texts, const Table& table, Key key, const QString& a1,
                                       const QString& a2) {
    const bool english = texts.CurrentLanguage() == kLanguageEnglish;
    for (const auto& e : table) {
        if (e.key == key) return FillIn(QStringView(english ? e.english : e.chinese), a1, a2);
    }
    return std::nullopt;
}

}  // namespace merida

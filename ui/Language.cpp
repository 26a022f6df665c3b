/*
 * Builds language tables from resource text files. A table indexes each key line to the line after
 * it, and every key counts only once. Texts loads the English and simplified Chinese tables and
 * looks a key up first in the current language's table, then in English, and finally falls back to
 * the key itself. FillIn replaces %1 and %2 in a single pass.
 */
#include "ui/Language.h"

#include <QFile>

// The tables live in this static library's resources; they must be registered before
// the first lookup.
static void RegisterLanguageResources() { Q_INIT_RESOURCE(lang); }

namespace merida {

LanguageTable::LanguageTable(QStringList lines) : lines_(std::move(lines)) {
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        QString& line = lines_[i];
        // Strips a trailing carriage return, so a file with CRLF line ends gives the same keys and
        // texts as one with LF.
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    }
    // The bound i + 1 < size skips a key on the last line, which has no text line.
    for (qsizetype i = 0; i + 1 < lines_.size(); ++i) {
        const QString& line = lines_[i];
        if (!line.startsWith(QLatin1String("SID_"))) continue;
        // The first occurrence wins. A later duplicate is not indexed but still uses up its text
        // line.
        if (!textLine_.contains(line)) {
            textLine_.insert(line, i + 1);
            keys_.append(line);
        }
        ++i;  // the text line, even when it looks like a key
    }
}

LanguageTable LanguageTable::FromResource(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QString text = QString::fromUtf8(file.readAll());
    QStringList lines = text.split(QLatin1Char('\n'));
    // Drops the empty piece that a final newline leaves after split.
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
    return LanguageTable(std::move(lines));
}

std::optional<QString> LanguageTable::Find(const QString& key) const {
    const auto it = textLine_.constFind(key);
    if (it == textLine_.cend()) return std::nullopt;
    return lines_.at(*it);
}

QStringList LanguageTable::Keys() const { return keys_; }

namespace {
LanguageTable LoadShippedTable(const char* name) {
    RegisterLanguageResources();
    return LanguageTable::FromResource(QStringLiteral(":/lang/") + QLatin1String(name) + QStringLiteral(".txt"));
}
}  // namespace

Texts::Texts() : english_(LoadShippedTable("English")), simplified_(LoadShippedTable("ChineseGB")) {}

const LanguageTable* Texts::Table(const QString& language) const {
    if (language == kLanguageEnglish) return &english_;
    if (language == kLanguageChineseGB) return &simplified_;
    return nullptr;
}

QString Texts::LookupText(const QString& key) const {
    if (const LanguageTable* table = Table(current_)) {
        if (auto text = table->Find(key)) return *text;
    }
    if (auto text = english_.Find(key)) return *text;
    return key;
}

QString FillIn(QStringView pattern, const QString& a1, const QString& a2) {
    QString out;
    out.reserve(pattern.size() + a1.size() + a2.size());
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        // Example: FillIn("%1 of %2", "a%2", "b") gives "a%2 of b", because arguments are appended
        // and never rescanned. "%3" and a lone '%' at the end are copied unchanged.
        if (pattern[i] == u'%' && i + 1 < pattern.size() && (pattern[i + 1] == u'1' || pattern[i + 1] == u'2')) {
            out += pattern[i + 1] == u'1' ? a1 : a2;
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

}  // namespace merida

/*
 * Builds the name a save is written under, looking only at the last path component.
 * EndsWithExtension checks whether that component ends in a dot and the extension, all lower case
 * or all capitals, and WithExtension then strips that ending and appends the dot and the
 * lower-cased extension. Folder parts of the path are copied unchanged.
 */
#include "model/FileName.h"

#include <algorithm>
#include <cctype>

namespace merida {
namespace {

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }
char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// The name's tail must equal `extension` folded by `fold`, so Lower accepts only "prs" and Upper
// only "PRS".
bool EndsWithExtension(std::string_view name, std::string_view extension, char (*fold)(char)) {
    // Needs at least one character before the dot: "a.prs" (5 characters) passes and ".prs" (4)
    // does not.
    if (name.size() < extension.size() + 2) return false;  // ".prs" alone is a name, not an extension
    const auto tail = name.substr(name.size() - extension.size());
    if (name[name.size() - extension.size() - 1] != '.') return false;
    return std::equal(tail.begin(), tail.end(), extension.begin(), extension.end(),
                      [fold](char a, char b) { return a == fold(b); });
}

}  // namespace

std::string WithExtension(std::string_view chosen, std::string_view extension) {
    const auto slash = chosen.find_last_of('/');
    const auto base = slash == std::string_view::npos ? chosen : chosen.substr(slash + 1);
    // A path ending in '/' has an empty last component, so there is no name to save to.
    if (base.empty()) return {};
    // The stem starts as the whole path, so any folders stay in the result.
    std::string_view stem = chosen;
    // Mixed case ("live.Prs") is part of the name, as the dialogs always did.
    if (EndsWithExtension(base, extension, Lower) || EndsWithExtension(base, extension, Upper))
        stem.remove_suffix(extension.size() + 1);
    std::string result(stem);
    result += '.';
    for (const char c : extension) result += Lower(c);
    return result;
}

}  // namespace merida

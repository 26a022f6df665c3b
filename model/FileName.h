#pragma once
// The name a save dialog's choice is written under: the file's extension is added once.

#include <string>
#include <string_view>

namespace merida {

inline constexpr std::string_view kPresetExtension = "prs";
inline constexpr std::string_view kUnitExtension = "unt";

// `chosen` is the path the user picked or typed; `extension` is three letters without
// the dot, in lower case ("prs", "unt"). A trailing ".prs" or ".PRS" (all lower case or
// all capitals) is taken as the extension and replaced by ".prs"; any other name gets
// ".prs" appended. Only the last path component is looked at, so a folder named
// "old.prs/" is left alone. Examples: live.prs -> live.prs, live -> live.prs,
// live.PRS -> live.prs, live.Prs -> live.Prs.prs, live.prs.bak -> live.prs.bak.prs.
// An empty name (or one ending in '/') gives an empty result: nothing to save to.
std::string WithExtension(std::string_view chosen, std::string_view extension);

}  // namespace merida

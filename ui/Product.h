#pragma once
// The program's title and version as the window, the About box and the platform show them.

namespace merida {

inline constexpr const char* kProgramTitle = "the Halvane MERIDA Processor Editor";
inline constexpr const char* kVersionText = "V1.05";
// The application title the platform presents (one version behind the window caption,
// as the unit's installers have always shown it).
inline constexpr const char* kApplicationTitle = "the Halvane MERIDA Processor Editor V1.04";

}  // namespace merida

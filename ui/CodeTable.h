#pragma once
// The code table document of the Help menu: the unit's serial control codes, generated
// from the command catalogue so that it always matches what the editor sends. Every
// command with its code, payload layout, expected reply and an example frame; the replies
// with their payloads. English and simplified Chinese.

#include <QString>
#include <cstdint>

#include "protocol/Catalogue.h"

namespace merida {

enum class DocLanguage : std::uint8_t { English, Chinese };

// The whole document as rich text (HTML subset of QLabel).
QString CodeTableHtml(DocLanguage language);

// The example frame of a command addressed to unit 1, as hex bytes separated by blanks.
// Lock code bytes, and the check byte that would reveal them, read "**".
QString ExampleFrameText(const CommandInfo& command);

}  // namespace merida

#pragma once
// The editor's look: Fusion with a calm dark palette and one spacing scale.

#include <QColor>
#include <vector>

#include "controls/Legibility.h"

class QApplication;
class QFrame;
class QString;
class QWidget;

class QAbstractButton;

namespace merida::theme {

inline const QColor kWindow{0x26, 0x28, 0x2b};
inline const QColor kPanel{0x2e, 0x31, 0x35};
inline const QColor kPanelBorder{0x44, 0x48, 0x4e};
inline const QColor kText{0xe4, 0xe6, 0xe8};
inline const QColor kDimText{0x9a, 0xa0, 0xa6};
// Dark enough that white text on it (a pressed toggle, a selection) stays readable.
inline const QColor kAccent{0x2a, 0x6f, 0xb0};
inline const QColor kBlock{0x35, 0x4a, 0x5e};
inline const QColor kBlockBorder{0x5b, 0x7f, 0xa3};
// Page button captions: the page shown in lime, the others in white.
inline const QColor kSelectedCaption{0x00, 0xff, 0x00};
inline const QColor kCaption{0xff, 0xff, 0xff};

// Spacing scale, in pixels.
inline constexpr int kGap = 4;
inline constexpr int kPad = 8;

// Fusion style, the dark palette and the fonts (a CJK family after the Latin one so that
// Chinese captions render with proper glyphs).
void Apply(QApplication& app);

// A panel of the window: a styled frame filled with the panel colour.
QFrame* MakePanel(const QString& name, QWidget* parent);

// A label's or frame's text colour (its palette's WindowText).
void SetTextColour(QWidget* widget, const QColor& colour);

using merida::Contrast;
using merida::ReadableOn;
// The button face and the text field background of the palette.
inline const QColor kButton{0x3a, 0x3e, 0x44};
inline const QColor kBase{0x1c, 0x1e, 0x21};
inline const QColor kLink{0x7a, 0xb8, 0xf5};

// Every text colour the window puts on a background, with that background: the contrast
// test holds each pair to WCAG AA (4.5:1).
struct TextPair {
    const char* what;
    QColor text;
    QColor background;
};
std::vector<TextPair> TextPairs();

// Colours of a pressed toggle (mute, routing, unit): what is on must be seen at a glance.
inline const QColor kMuteDown{0xb0, 0x3a, 0x2e};
// A checkable button filled with `colour` while it is down.
void SetDownColour(QAbstractButton* button, const QColor& colour);

}  // namespace merida::theme

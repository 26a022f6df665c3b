#pragma once
// What the parts of a channel page's EQ editing share (EqEditor and its surfaces: the band
// panel, the crossovers and the chart's gestures): the rules of a band edit, and the makers
// of their named, tagged widgets.

#include <QString>
#include <optional>
#include <string>

#include "chart/ChartMaths.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QWidget;

namespace merida::eq {

// Peak, Allpass1 and Allpass2 keep any Q; the other types (shelves, low- and high-pass)
// are limited to Q 3.0 and start at Q 0.71 when chosen.
inline constexpr int kShelfMaxQIndex = 35;   // Q 3.0
inline constexpr int kShelfStartQIndex = 10; // Q 0.71
bool IsPeakLike(int type);
// The Q index a band keeps after an edit in the band editor: `type` and `qIndex` as the
// editor now holds them, `storedType` and `storedQIndex` as the model holds the band.
int QIndexAfterEdit(int type, int qIndex, int storedType, int storedQIndex);

// The keys of the panel's frequency box: arrows left/right step the frequency, plus and
// minus (keypad, or the keys carrying = + and - _) the Q, arrows up/down the gain.
enum class PanelSlider { Frequency, Q, Gain };
struct PanelKey {
    PanelSlider slider;
    int step;
};
std::optional<PanelKey> PanelKeyStep(int key);

// The gain a band drag sets, in tenths of a dB, for a pointer at plot-page row py when the
// band was grabbed at row grabPy with gain grabTenths: the grabbed gain plus the vertical
// movement since the grab, to 0.1 dB, limited to -12 ... +12 dB. Without vertical movement
// the gain stays what it was, whatever point of the handle was caught.
int DragGainTenths(double py, double grabPy, int grabTenths, double height, chart::Range y);

// The chart's frequency axis: kFullScale positions up to kTopHz.
inline constexpr int kFullScale = 4096;
inline constexpr double kTopHz = 48000.0;
// Page steps of the frequency sliders (panel and crossovers).
inline constexpr int kFreqPage = 15;

// Widgets named `name` and tagged with `tag`, as the window finds them.
QSlider* MakeSlider(const QString& name, int tag, int max, int page, QWidget* parent);
QLineEdit* MakeText(const QString& name, int tag, QWidget* parent);  // read-only, centred
QLabel* MakeCaption(const QString& name, int tag, QWidget* parent);
QPushButton* MakeButton(const QString& name, int tag, bool checkable, QWidget* parent);
// A formatted value (curves/PeqText) as shown in a box.
QString FromStd(const std::string& s);

}  // namespace merida::eq

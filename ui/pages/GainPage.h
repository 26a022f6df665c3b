#pragma once
// The Gain page: the inputs' and the outputs' overview charts side by side above, every
// channel's gain strip below.

#include <array>
#include <memory>

#include "model/UnitImage.h"
#include "ui/pages/Page.h"

class QFrame;
class QLabel;

namespace merida {

class LevelStrip;

class GainPage final : public Page {
    Q_OBJECT
public:
    GainPage(EditorContext& context, QWidget* area);
    ~GainPage() override;

    // The twin strip of channel ch (0-11).
    LevelStrip& strip(int ch) const { return *strips_[static_cast<std::size_t>(ch)]; }

    void Refresh() override;
    void ShowMeters(const MeterFrame& meters) override;
    void Retranslate() override;
    void Layout(const FormGeometry& g) override;

private:
    QLabel* chartHeadingIn_;   // lbFftGainIn
    QLabel* chartHeadingOut_;  // lbFftGainOut
    QFrame* chartIn_;          // pnChartGainIn
    QFrame* chartOut_;         // pnChartGainOut
    QLabel* inputHeading_;     // lbGainInput
    QLabel* outputHeading_;    // lbGainOutput
    std::array<std::unique_ptr<LevelStrip>, kChannelCount> strips_;
};

}  // namespace merida

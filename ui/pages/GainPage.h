#pragma once
// The Gain page: the inputs' and the outputs' overview charts side by side above, every
// channel's gain strip below.

#include <array>
#include <memory>

#include "model/UnitImage.h"
#include "ui/pages/Page.h"

class QFrame;
class QLabel;
class QPushButton;
class QTimer;

namespace merida {

class LevelStrip;
class ResponsePlot;

class GainPage final : public Page {
    Q_OBJECT
public:
    GainPage(EditorContext& context, QWidget* area);
    ~GainPage() override;

    // The twin strip of channel ch (0-11).
    LevelStrip& strip(int ch) const { return *strips_[static_cast<std::size_t>(ch)]; }
    // The overview chart of the inputs (false) or the outputs (true), and channel ch's toggle.
    ResponsePlot* overview(bool outputs) const { return outputs ? overviewOut_ : overviewIn_; }
    QPushButton* overviewToggle(int ch) const { return toggles_[static_cast<std::size_t>(ch)]; }

    void Refresh() override;
    void ShowMeters(const MeterFrame& meters) override;
    void Retranslate() override;
    void Layout(const FormGeometry& g) override;
    void Shown(int p, int channel) override;
    void ShowNames() override;

    // Copies every channel's total into the overview charts and draws those that changed
    // and are switched on.
    void RefreshOverview();

private:
    void ToggleClicked(int ch, bool down);

    QLabel* chartHeadingIn_;   // lbFftGainIn
    QLabel* chartHeadingOut_;  // lbFftGainOut
    QFrame* chartIn_;          // pnChartGainIn
    QFrame* chartOut_;         // pnChartGainOut
    ResponsePlot* overviewIn_;   // fftDrawGainIn, plot 12
    ResponsePlot* overviewOut_;  // fftDrawGainOut, plot 13
    std::array<QPushButton*, kChannelCount> toggles_{};  // vrbShowAGain ... vrbShow8Gain
    QTimer* overviewTimer_;
    QLabel* inputHeading_;     // lbGainInput
    QLabel* outputHeading_;    // lbGainOutput
    std::array<std::unique_ptr<LevelStrip>, kChannelCount> strips_;
};

}  // namespace merida

#pragma once
// The GEQ page: the 31-band graphic equaliser of one input at a time, its response chart
// above. Each input has its own chart (fftDrawGeqInA ... D, plots 14-17), sliders, value
// labels, bypass and reset; the selector buttons bring one input's panels to the front.
// A linked input shows its group head's panels under its own name.

#include <array>

#include "curves/Tables.h"
#include "model/UnitImage.h"
#include "ui/pages/Page.h"

class QButtonGroup;
class QFrame;
class QLabel;
class QPushButton;
class QSlider;
class QTimer;
class QWidget;

namespace merida {

class ResponsePlot;

class GeqPage final : public Page {
    Q_OBJECT
public:
    GeqPage(EditorContext& context, QWidget* area);

    // The input last selected (its heading is shown), and the input whose panels show.
    int input() const { return input_; }
    int shownInput() const { return shown_; }

    ResponsePlot* chart(int in) const { return Panel(in).chart; }
    QSlider* slider(int in, int band) const { return Panel(in).sliders[Band(band)]; }
    QLabel* valueLabel(int in, int band) const { return Panel(in).values[Band(band)]; }
    QPushButton* bypassButton(int in) const { return Panel(in).bypass; }
    QPushButton* resetButton(int in) const { return Panel(in).reset; }
    QPushButton* selector(int in) const { return selectors_[static_cast<std::size_t>(IsInput(in) ? in : 0)]; }

    void Refresh() override;
    void Retranslate() override;
    void Layout(const FormGeometry& g) override;
    // Coming from an input's GEQ block selects that input.
    void Shown(int p, int channel) override;

    // The selector click of input `in`.
    void Select(int in);
    // After the reset confirmation: every band to the default image's gain, on the unit too.
    void ResetGeq(int in);

private:
    struct InputPanel {
        QWidget* upper = nullptr;      // rzgFftGeqIn<x>
        QWidget* lower = nullptr;      // rzgGeqIn<x>
        QLabel* chartCaption = nullptr;  // lbFftChGeqIn<x>
        QLabel* caption = nullptr;       // lbGeqin<x>
        QFrame* chartFrame = nullptr;
        ResponsePlot* chart = nullptr;
        std::array<QSlider*, curves::kGeqBandCount> sliders{};
        std::array<QLabel*, curves::kGeqBandCount> values{};
        std::array<QLabel*, curves::kGeqBandCount> centres{};
        QPushButton* bypass = nullptr;
        QPushButton* reset = nullptr;
    };

    static std::size_t Band(int band) { return static_cast<std::size_t>(band >= 0 && band < curves::kGeqBandCount ? band : 0); }
    const InputPanel& Panel(int in) const { return panels_[static_cast<std::size_t>(IsInput(in) ? in : 0)]; }
    InputPanel& Panel(int in) { return panels_[static_cast<std::size_t>(IsInput(in) ? in : 0)]; }
    void BuildInput(int in);
    void SliderChanged(int in, int band, int position);
    void CurveTimer();
    void BypassClicked(int in);
    void ShowBypass(int in);
    void RefreshInput(int in);
    void RefreshLater(unsigned inputs);

    std::array<InputPanel, kInputCount> panels_{};
    std::array<QPushButton*, kInputCount> selectors_{};
    QButtonGroup* selectGroup_;
    QTimer* tmGeqCurve_;
    QTimer* refreshTimer_;
    unsigned refreshInputs_ = 0;
    // The pending redraw (geqPlot, geqBand, geqGain, geqQ).
    int geqPlot_ = -1;
    int geqBand_ = 0;
    double geqGain_ = 0.0;
    float geqQ_ = static_cast<float>(curves::kGeqQ);
    int input_ = 0;
    int shown_ = 0;
};

}  // namespace merida

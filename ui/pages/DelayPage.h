#pragma once
// The Delay page: the input and output delay lines above (a speaker picture per channel
// that can be dragged along its line, and the delay beside it), every channel's delay
// slider and text below, and the unit (ms, m, ft) all delay texts are shown in.

#include <array>

#include "model/Scales.h"
#include "model/UnitImage.h"
#include "ui/pages/Page.h"

class QButtonGroup;
class QEvent;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

namespace merida {

class DelayPage final : public Page {
    Q_OBJECT
public:
    DelayPage(EditorContext& context, QWidget* area);

    void Refresh() override;
    void Retranslate() override;
    void Layout(const FormGeometry& g) override;
    // From the block diagram: the clicked channel's delay text takes the focus.
    void Shown(int p, int channel) override;
    void ShowNames() override;
    QLabel* speakerName(int ch) const { return rows_[static_cast<std::size_t>(ch)].speakerName; }

    QSlider* slider(int ch) const { return rows_[static_cast<std::size_t>(ch)].slider; }
    QLineEdit* text(int ch) const { return rows_[static_cast<std::size_t>(ch)].text; }
    QLabel* line(int ch) const { return rows_[static_cast<std::size_t>(ch)].line; }
    QLabel* picture(int ch) const { return rows_[static_cast<std::size_t>(ch)].picture; }
    QLabel* timeLabel(int ch) const { return rows_[static_cast<std::size_t>(ch)].time; }
    QPushButton* unitButton(int u) const { return unitButtons_[static_cast<std::size_t>(u)]; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Row {
        QLabel* caption = nullptr;  // lbDelayName<ch>
        QSlider* slider = nullptr;  // isDelay<ch>
        QLineEdit* text = nullptr;  // cvdDelay<ch>
        QLabel* line = nullptr;     // lbDelayLine<ch>
        QLabel* picture = nullptr;  // imDelay<ch>
        QLabel* time = nullptr;     // lbFftDelayTime<ch>
        QLabel* speakerName = nullptr;  // lbDelaySpeaker<ch>
    };

    void SliderChanged(int ch, int samples);
    void Typed(int ch);
    void UnitClicked(int unit);
    // Slider, text, picture, time label and line of ch from the model.
    void ShowDelay(int ch);
    void PlacePicture(int ch);
    void PlaceRows();

    QLabel* lineHeadingIn_;   // lbFftDelayIn
    QLabel* lineHeadingOut_;  // lbFftDelayOut
    QFrame* lineIn_;          // pnDelayIn
    QFrame* lineOut_;         // pnDelayOut
    QLabel* inputHeading_;    // lbDelayInput
    QLabel* outputHeading_;   // lbDelayOutput
    QLabel* unitHeading_;     // lbDelayUnit
    std::array<Row, kChannelCount> rows_{};
    std::array<QPushButton*, 3> unitButtons_{};  // rzbUnit0-2
    QButtonGroup* unitGroup_ = nullptr;
    int dragging_ = -1;  // the channel whose picture is being dragged
};

}  // namespace merida

#pragma once
// The test tone dialog: the unit's inputs replaced by pink noise, white noise or a sine
// wave at one of 31 third-octave frequencies. Every selection goes to the unit at once
// (work mode 0x39: mode, frequency index); closing leaves the chosen source running.

#include <array>

#include "ui/dialogs/EditorDialog.h"

class QButtonGroup;
class QComboBox;
class QPushButton;
class QRadioButton;

namespace merida {

class EditorContext;

class TestToneDialog final : public EditorDialog {
    Q_OBJECT
public:
    TestToneDialog(EditorContext& context, QWidget* parent);

    // The selection from the model's test tone mode and index, without sending.
    void ShowModel();
    // rbAnalogInClick (all four radio buttons): the clicked source, by Tag.
    void rbAnalogInClick(int tag);
    // cbSineFreqSelect.
    void cbSineFreqSelect(int index);
    // What the generator plays, in words ("Pink Noise", "Sine Wave 1KHz"); empty for the
    // analogue input.
    static QString Describe(const Texts& texts, int mode, int index);

signals:
    // A selection went to the unit.
    void toneChanged();

protected:
    void FormShow() override;

private:
    void Send(int mode, int index);

    EditorContext& context_;
    std::array<QRadioButton*, 4> sources_{};  // rbAnalogIn, rbPinkNoise, rbWhiteNoise, rbSineWave
    QButtonGroup* group_;
    QComboBox* cbSineFreq_;
    QPushButton* bnExit_;
    bool showing_ = false;  // writing the controls from the model: nothing is sent
};

}  // namespace merida

#pragma once
// Fit bands... (File menu): PEQ bands of a channel fitted to the measurement loaded onto its
// chart, on the unit's own grid (measure::Fit).
//
// The user sets the number of bands, the range (found, or as set), the target (flat, a
// tilt, or a target file), the highest boost and the narrowest boosting peak, whether the
// outermost bands may be shelves, whether the crossovers count, and a smoothing of the
// measurement. Fit computes and shows the RMS deviation before and after, the EQ's mean
// gain, its highest boost and the preamp it needs, the range used and why, what was
// assumed of the crossovers, the narrow dips left out, the warnings, and the proposed bands; nothing changes until Apply, which
// sets them through the model's setters as one undo step (the unit receives each band as
// after a drag). Changing an option drops the result, so Apply only ever sets the bands on
// view. The other bands of the channel stay as they are.

#include <QString>
#include <optional>
#include <span>

#include "measure/Fit.h"
#include "model/UnitImage.h"
#include "ui/dialogs/EditorDialog.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace merida {

class EditorContext;

// Sets `bands` on channel ch's first bands (and its link group) through the model, active,
// one command per band, as one undo step; the pages then show them.
void ApplyFittedBands(EditorContext& context, int ch, std::span<const PeqBand> bands);

class FitDialog final : public EditorDialog {
    Q_OBJECT
public:
    FitDialog(EditorContext& context, QWidget* parent);

    // Fits channel ch's measurement; false (nothing prepared) when the channel has none.
    bool SetChannel(int ch);
    int channel() const { return ch_; }
    // The last Fit's result, none before a Fit or after an option changed.
    const std::optional<measure::FitResult>& result() const { return result_; }
    // Target file for the target "file" (also what the Choose button sets); the reason when
    // it is refused.
    std::optional<QString> SetTargetFile(const QString& path);

    void btnFitClick();
    void btnApplyClick();

protected:
    void FormShow() override;

private:
    void OptionChanged();
    void ShowResult();
    // The options as set, or the reason they cannot be used.
    std::optional<measure::FitOptions> Options(QString& error) const;

    EditorContext& context_;
    int ch_ = 0;
    QLabel* lbFile_;
    QLabel* lbBands_;
    QSpinBox* sbBands_;
    QLabel* lbRange_;
    QCheckBox* cbAutoRange_;
    QSpinBox* sbLow_;
    QSpinBox* sbHigh_;
    QLabel* lbTarget_;
    QComboBox* cbTarget_;
    QDoubleSpinBox* sbTilt_;
    QPushButton* btnTargetFile_;
    QLabel* lbTargetFile_;
    QLabel* lbMaxBoost_;
    QDoubleSpinBox* sbMaxBoost_;
    QLabel* lbBoostQ_;
    QDoubleSpinBox* sbBoostQ_;
    QLabel* lbSmoothing_;
    QComboBox* cbSmoothing_;
    QCheckBox* cbShelves_;
    QCheckBox* cbCrossovers_;
    QLabel* lbResult_;
    QLabel* lbDetails_;
    QLabel* lbProposed_;
    QPlainTextEdit* mmBands_;
    QPushButton* btnFit_;
    QPushButton* btnApply_;
    QPushButton* btnClose_;
    std::optional<measure::Measurement> target_;
    QString targetName_;
    QString failure_;
    std::optional<measure::FitResult> result_;
};

}  // namespace merida

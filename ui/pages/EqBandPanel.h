#pragma once
// The band panel of a channel page: a button per band, and the selected band's frequency,
// Q and gain as sliders with their values, the frequency box taking the panel's keys. The
// panel shows the band EqEditor selects; its sliders hand their edits to EqEditor::EditBand,
// once per burst of slider events.

#include <QObject>
#include <QTimer>
#include <optional>
#include <vector>

#include "model/UnitImage.h"
#include "ui/pages/EqParts.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QWidget;

namespace merida {

class EditorContext;
class EqEditor;

class EqBandPanel final : public QObject {
    Q_OBJECT
public:
    EqBandPanel(EditorContext& context, EqEditor& editor, QWidget* lower);

    QPushButton* button(int band) const;
    QSlider* slider(eq::PanelSlider which) const;
    QLineEdit* freqText() const { return freqText_; }
    QLabel* keyHelp() const { return keyHelp_; }

    // Presses band's button and releases the others; -1 releases them all.
    void PressButton(int band);
    bool IsPressed(int band) const;
    // Writes the panel from the model's band; -1 disables the sliders and says that no
    // band is selected.
    void Show(int band);
    void FocusFrequency();
    void Retranslate();

private:
    struct Row {
        QLabel* caption = nullptr;
        QSlider* slider = nullptr;
        QLineEdit* text = nullptr;
    };
    const Row& RowOf(eq::PanelSlider which) const { return rows_[static_cast<std::size_t>(which)]; }
    void ShowValues();
    void Changed(eq::PanelSlider which, int position);
    void ApplyPending();
    bool eventFilter(QObject* watched, QEvent* event) override;

    EditorContext& context_;
    EqEditor& editor_;
    int ch_;
    QString suffix_;
    QLabel* title_ = nullptr;
    std::vector<QPushButton*> buttons_;
    std::array<Row, 3> rows_{};  // frequency, Q, gain
    QLineEdit* freqText_ = nullptr;
    QLabel* keyHelp_ = nullptr;
    // The slider edit not yet applied: a burst of slider events within one pass of the
    // event loop is one edit.
    std::optional<PeqBand> pending_;
    int pendingBand_ = -1;
    QTimer apply_;
};

}  // namespace merida

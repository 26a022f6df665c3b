#pragma once
// The high-pass and low-pass filters of a channel page: frequency slider and box (a
// frequency may be typed), slope list and bypass for each, and their curves on the chart.
// Each change is written through the model's crossover setter; a chart drag arrives as
// Drag, and its curve is redrawn once per burst of mouse events.

#include <QObject>
#include <QString>
#include <QTimer>

#include "model/UnitImage.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QWidget;

namespace merida {

class EditorContext;
class EqEditor;

class EqCrossovers final : public QObject {
    Q_OBJECT
public:
    EqCrossovers(EditorContext& context, EqEditor& editor, QWidget* lower);

    QSlider* slider(bool highPass) const { return Of(highPass).slider; }
    QLineEdit* text(bool highPass) const { return Of(highPass).text; }

    // Writes both filters' controls from the model (signals blocked).
    void Show(const XoverParams& xover);
    // A drag on the chart moved a filter to frequency index `index`: written to the model,
    // its box drawn in the dragging colour until EndDrag.
    void Drag(bool highPass, int index);
    void EndDrag();
    void Retranslate();

private:
    struct Filter {
        bool highPass = true;
        QLabel* caption = nullptr;
        QSlider* slider = nullptr;
        QLineEdit* text = nullptr;
        QLabel* slopeCaption = nullptr;
        QComboBox* slope = nullptr;
        QPushButton* bypass = nullptr;
    };
    Filter& Of(bool highPass) { return highPass ? highPass_ : lowPass_; }
    const Filter& Of(bool highPass) const { return highPass ? highPass_ : lowPass_; }
    void Build(Filter& x, QWidget* lower, int top);
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The slope as the unit stores it: 0 when bypassed.
    int SlopeOf(const Filter& x) const;
    void FrequencyChanged(Filter& x, int position);
    void SlopeChanged(Filter& x);
    void Typed(Filter& x);
    void Send(const Filter& x, int position, int slope);
    void DrawCurve(const Filter& x);
    void SetTextColour(const Filter& x, bool dragged);

    EditorContext& context_;
    EqEditor& editor_;
    int ch_;
    QString suffix_;
    Filter highPass_;
    Filter lowPass_;
    bool pendingHighPass_ = true;  // the filter whose curve the timer redraws
    QTimer redraw_;
};

}  // namespace merida

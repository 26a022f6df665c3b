#pragma once
// A channel chart's measurement: the loaded measurement (level-matched) and the predicted
// result (the measurement plus the channel's response as the unit applies it), drawn as two
// extra curves, with a toggle that hides and shows both, a legend and a clear button in the
// page's heading row (shown while the channel has a measurement).
//
// The prediction follows every edit: the channel's plot reports each new total (a drag, a
// typed value, a crossover, an undo, a refresh) and the prediction is the measurement plus
// that total, point by point, with nothing recomputed. In the phase view neither curve is
// drawn. Both are drawn within the chart's level range: a part beyond it runs along the
// edge instead of leaving the chart.

#include <QObject>
#include <vector>

#include "curves/ResponseChart.h"

class QLabel;
class QPushButton;
class QWidget;

namespace merida {

class EditorContext;
class EqEditor;
class ResponsePlot;

class MeasurementView final : public QObject {
    Q_OBJECT
public:
    // Curve ids on the chart, beyond the plot's slots.
    static constexpr int kMeasuredCurve = 48;
    static constexpr int kPredictedCurve = 49;
    static constexpr curves::Rgb kMeasuredColour{255, 140, 0};
    // Apart from every channel's colour (pink: no channel is drawn in it).
    static constexpr curves::Rgb kPredictedColour{255, 150, 200};

    MeasurementView(EditorContext& context, int ch, QWidget* heading, EqEditor& eq, QObject* owner);
    ~MeasurementView() override;

    QPushButton* toggle() const { return toggle_; }
    QPushButton* clearButton() const { return clear_; }
    // The predicted values as last drawn (empty when not drawn), for tests.
    const std::vector<double>& predicted() const { return predicted_; }

    void Retranslate();

private:
    // Both curves from the measurement and the total, or neither.
    void Draw();
    // The prediction alone, after a new total.
    void DrawPrediction();
    void ShowWidgets();
    // The measured and predicted levels at control pixel column x, after the hover read-out.
    void AddToHover(int x);

    EditorContext& context_;
    int ch_;
    ResponsePlot* chart_;
    QPushButton* toggle_;
    QLabel* measuredLegend_;
    QLabel* predictedLegend_;
    QPushButton* clear_;
    bool drawn_ = false;
    std::vector<double> predicted_;
    std::vector<double> drawnValues_;  // the values drawn, within the chart's level range
};

}  // namespace merida

#pragma once
// What the mouse does on a channel page's response chart: a press catches the band or
// crossover handle under the pointer (a grab alone changes nothing), a drag moves it, a
// double-click sets a band's gain to 0 dB, the wheel over the selected band steps its Q,
// and the hover read-out names the frequency and level under the pointer. Band edits go
// through EqEditor::EditBand, crossover drags through EqCrossovers::Drag.

#include <QObject>
#include <QPoint>
#include <array>

#include "chart/ChartMaths.h"

namespace merida {

class EditorContext;
class EqCrossovers;
class EqEditor;
class ResponsePlot;

class EqChartGestures final : public QObject {
    Q_OBJECT
public:
    EqChartGestures(EditorContext& context, EqEditor& editor, EqCrossovers& crossovers, ResponsePlot& chart);

    // The handle being dragged (a band, or curves::HighPassSlot / LowPassSlot), or -1.
    int selectedHandle() const { return selectedHandle_; }

private:
    std::array<chart::HandleTarget, chart::kFirstPressTested + 1> HandleTargets() const;
    int HandleAt(QPoint plot) const;
    QPoint ToPlot(int x, int y) const;
    void Pressed(Qt::MouseButton button, int x, int y);
    void Moved(int x, int y);
    void Released();
    void DoubleClicked(Qt::MouseButton button, int x, int y);
    void Wheel(int delta, int x, int y);
    void ShowHover(QPoint plot);
    void DragBand(int band, QPoint plot);
    void DragCrossover(bool highPass, QPoint plot);

    EditorContext& context_;
    EqEditor& editor_;
    EqCrossovers& crossovers_;
    ResponsePlot& chart_;
    int ch_;
    int selectedHandle_ = -1;
    QPoint lastMove_{-1, -1};
    int grabPy_ = 0;  // where the dragged band was caught, and its gain then (tenths)
    int grabTenths_ = 0;
};

}  // namespace merida

#pragma once
// The Gate, Comp and Limit pages: one class, driven by a table of what differs between
// them (page number, side, parameters, names, plot position, caption key). The lower page
// holds one column of sliders, texts and arrows per channel; the upper panel the selected
// channel's transfer curve, its level bar and (outputs) its activity lamp.
//
// Each parameter is a row of bindings (range, text format, typed-value rule, model getter and
// setter), so no code switches on the page kind. Every change writes the channel's whole
// block record through the model setter (one command for the edited channel); the link
// group's other columns follow through the context's channelsChanged, as on every page.

#include <QTimer>
#include <array>
#include <vector>

#include "ui/pages/Page.h"

class QFrame;
class QLabel;
class QLineEdit;
class QSlider;
class QSpinBox;

namespace merida {

class LevelBar;
class DynamicsPlot;
struct DynamicsKind;
struct ParamSpec;

class DynamicsPage final : public Page {
    Q_OBJECT
public:
    // p: page::kGate, page::kComp or page::kLimit.
    DynamicsPage(EditorContext& context, int p, QWidget* area);

    // gateChannel / compChannel / limitChannel: the channel last edited or selected.
    int channel() const { return channel_; }
    // The channel whose curve and name the upper panel shows.
    int drawnChannel() const { return drawn_; }
    DynamicsPlot* plot() const { return plot_; }

    void Refresh() override;
    void Retranslate() override;
    void Layout(const FormGeometry& g) override;
    void ShowMeters(const MeterFrame& meters) override;
    // From the block diagram: the clicked channel's column and curve.
    void Shown(int p, int channel) override;
    void ShowNames() override;

    // The parameters of a block, in column order.
    enum class Param { Threshold, Attack, Release, Hold, Ratio, Knee };

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Control {
        Param param{};
        QLabel* caption = nullptr;
        QLineEdit* text = nullptr;
        QSlider* slider = nullptr;  // thresholds and times
        QSpinBox* arrows = nullptr; // ratio and knee
        int Value() const;
        void SetValue(int v) const;
    };
    struct Column {
        int channel = 0;
        QLabel* name = nullptr;  // lbGateInA, lbCompOut1, lbLimitOut1
        std::vector<Control> controls;
        LevelBar* level = nullptr;
        LevelBar* lamp = nullptr;  // outputs only
    };

    void BuildColumn(int channel);
    void PlaceCaptions(const Column& column);
    Column* ColumnOf(int channel);
    const Control* ControlOf(int channel, Param param);
    // Change of a slider or arrows of `channel` to position v.
    void ParamChanged(int channel, Param param, int v);
    // Enter in, or leaving, a text.
    void TextEntered(int channel, Param param);
    void SelectChannel(int channel);
    void DrawCurve(int channel);
    void StartDisplayTimer(int channel);
    void ShowDrawnChannel();
    const ParamSpec& Spec(Param param) const;
    void RefreshColumn(const Column& column);

    const DynamicsKind& kind_;
    int channel_;
    int drawn_;
    int display_;       // the channel the one-shot display timer draws
    bool refreshed_ = false;
    // The window releases the context before its widgets; a text that loses its focus
    // while they go must not reach the model.
    bool contextGone_ = false;
    QTimer displayTimer_;  // tmCompDisp, tmLimitDisp
    QLabel* head_;   // lbHeadGateIn, lbHeadCompOut, lbHeadLimitOut
    QLabel* name_;   // lbGateName, lbCompName, lbLimitName
    QFrame* plotArea_;  // pnPlotGate, pnPlotComp, pnPlotLimit
    DynamicsPlot* plot_;     // ipGate, ipComp, ipLimit
    LevelBar* level_ = nullptr;  // pbLevelGateIn, pbLevelCompOut, pbLevelLimitOut
    LevelBar* lamp_ = nullptr;   // pbLimitCompOut, pbLimitLimitOut
    QLabel* lampCaption_ = nullptr;  // the block's name beside the lamp
    std::vector<QLabel*> scale_;     // the level bar's printed scale
    std::vector<Column> columns_;
};

}  // namespace merida

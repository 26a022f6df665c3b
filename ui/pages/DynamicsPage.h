#pragma once
// The Gate, Comp and Limit pages: one class, driven by a table of what differs between
// them (page number, side, names, plot position, caption key). The selected channel's
// transfer curve sits on the right of the upper panel.

#include "ui/pages/Page.h"

class QFrame;
class QLabel;

namespace merida {

struct DynamicsKind;

class DynamicsPage final : public Page {
    Q_OBJECT
public:
    // p: page::kGate, page::kComp or page::kLimit.
    DynamicsPage(EditorContext& context, int p, QWidget* area);

    // The channel whose transfer curve is shown: input 0-3 (gate) or output 4-11.
    int channel() const { return channel_; }

    void Retranslate() override;
    void Layout(const FormGeometry& g) override;

private:
    const DynamicsKind& kind_;
    int channel_;
    QLabel* head_;   // lbHeadGateIn, lbHeadCompOut, lbHeadLimitOut
    QLabel* name_;   // lbGateName, lbCompName, lbLimitName
    QFrame* plot_;   // pnPlotGate, pnPlotComp, pnPlotLimit
};

}  // namespace merida

#pragma once
// The Gain page: the inputs' and the outputs' overview charts side by side above, every
// channel's gain strip below.

#include "ui/pages/Page.h"

class QFrame;
class QLabel;

namespace merida {

class GainPage final : public Page {
    Q_OBJECT
public:
    GainPage(EditorContext& context, QWidget* area);

    void Retranslate() override;
    void Layout(const FormGeometry& g) override;

private:
    QLabel* chartHeadingIn_;   // lbFftGainIn
    QLabel* chartHeadingOut_;  // lbFftGainOut
    QFrame* chartIn_;          // pnChartGainIn
    QFrame* chartOut_;         // pnChartGainOut
    QLabel* inputHeading_;     // lbGainInput
    QLabel* outputHeading_;    // lbGainOutput
};

}  // namespace merida

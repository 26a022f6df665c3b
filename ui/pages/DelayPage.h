#pragma once
// The Delay page: the input and output delay lines above, every channel's delay below.

#include "ui/pages/Page.h"

class QFrame;
class QLabel;

namespace merida {

class DelayPage final : public Page {
    Q_OBJECT
public:
    DelayPage(EditorContext& context, QWidget* area);

    void Retranslate() override;
    void Layout(const FormGeometry& g) override;

private:
    QLabel* lineHeadingIn_;   // lbFftDelayIn
    QLabel* lineHeadingOut_;  // lbFftDelayOut
    QFrame* lineIn_;          // pnDelayIn
    QFrame* lineOut_;         // pnDelayOut
    QLabel* inputHeading_;    // lbDelayInput
    QLabel* outputHeading_;   // lbDelayOutput
    QLabel* unitHeading_;     // lbDelayUnit
};

}  // namespace merida

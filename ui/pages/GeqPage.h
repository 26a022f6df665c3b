#pragma once
// The GEQ page: one input's 31-band graphic equaliser at a time, its chart above.

#include "ui/pages/Page.h"

class QFrame;

namespace merida {

class GeqPage final : public Page {
    Q_OBJECT
public:
    GeqPage(EditorContext& context, QWidget* area);

    int input() const { return input_; }

    void Retranslate() override;
    void Layout(const FormGeometry& g) override;
    // Coming from an input's GEQ block selects that input.
    void Shown(int p, int channel) override;

private:
    QFrame* chart_;  // pnChartGeq
    int input_ = 0;
};

}  // namespace merida

#include "ui/pages/GeqPage.h"

#include <QFrame>

#include "model/UnitImage.h"
#include "ui/Accessibility.h"
#include "ui/EditorContext.h"

namespace merida {

GeqPage::GeqPage(EditorContext& context, QWidget* area) : Page(context, page::kGeq, area) {
    chart_ = MakeChartArea(QStringLiteral("pnChartGeq"), upper());
    chart_->setGeometry(10, 26, 1090, 255);
}

void GeqPage::Retranslate() { SetAccessibleName(chart_, context_, Role::Chart, QStringLiteral("GEQ ") + ChannelSuffix(input_)); }

void GeqPage::Layout(const FormGeometry& g) {
    Page::Layout(g);
    chart_->setGeometry(10, 26, g.W - 35, g.chartHeight);
}

void GeqPage::Shown(int /*p*/, int channel) {
    if (!IsInput(channel)) return;
    input_ = channel;
    Retranslate();
}

}  // namespace merida

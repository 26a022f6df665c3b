#include "ui/pages/DynamicsPage.h"

#include <QFrame>
#include <QLabel>
#include <array>

#include "model/UnitImage.h"
#include "ui/Accessibility.h"
#include "ui/EditorContext.h"
#include "ui/Theme.h"

namespace merida {

struct DynamicsKind {
    int page;
    int firstChannel;    // the channel shown at start-up
    const char* head;    // heading label: the channel
    const char* name;    // name label: the channel and the block
    const char* plot;
    const char* blockKey;
    int plotLeft;
    int plotWidthLess;   // plot width = W - this
    int nameLeftLess;    // name label left = W - this
};

namespace {

constexpr std::array<DynamicsKind, 3> kKinds{{
    {page::kGate, 0, "lbHeadGateIn", "lbGateName", "pnPlotGate", "SID_GATE", 287, 315, 366},
    {page::kComp, kInputCount, "lbHeadCompOut", "lbCompName", "pnPlotComp", "SID_COMP", 510, 538, 587},
    {page::kLimit, kInputCount, "lbHeadLimitOut", "lbLimitName", "pnPlotLimit", "SID_LIMIT", 510, 538, 587},
}};

const DynamicsKind& KindOf(int p) {
    for (const DynamicsKind& k : kKinds)
        if (k.page == p) return k;
    return kKinds[0];
}

constexpr int kChartTop = 26;
constexpr int kDesignWidth = 1125;
constexpr int kDesignHeight = 727;

// "In A", "Out 3": how the dynamics pages name a channel.
QString DynamicsChannelName(int ch) {
    return IsInput(ch) ? QStringLiteral("In ") + QChar(u'A' + ch) : QStringLiteral("Out ") + QString::number(SideIndex(ch) + 1);
}

}  // namespace

DynamicsPage::DynamicsPage(EditorContext& context, int p, QWidget* area)
    : Page(context, p, area), kind_(KindOf(p)), channel_(kind_.firstChannel) {
    const QFont heading = HeadingFont(1);
    head_ = MakeLabel(QLatin1String(kind_.head), QString(), upper());
    head_->setFont(heading);
    head_->setGeometry(14, 4, 120, 20);
    theme::SetTextColour(head_, theme::kSelectedCaption);
    name_ = MakeLabel(QLatin1String(kind_.name), QString(), upper());
    name_->setFont(heading);
    name_->setGeometry(kind_.plotLeft + 10, 4, 300, 20);
    plot_ = MakeChartArea(QLatin1String(kind_.plot), upper());
    plot_->setGeometry(kind_.plotLeft, kChartTop, kDesignWidth - 538, kDesignHeight - 497);
}

void DynamicsPage::Retranslate() {
    const QString channel = DynamicsChannelName(channel_);
    head_->setText(channel);
    name_->setText(channel + QStringLiteral("  ") + context_.Text(QLatin1String(kind_.blockKey)));
    SetAccessibleName(plot_, context_, Role::TransferPlot, name_->text());
}

void DynamicsPage::Layout(const FormGeometry& g) {
    Page::Layout(g);
    plot_->setGeometry(plot_->x(), kChartTop, g.W - kind_.plotWidthLess, g.H - 497);
    name_->move(g.W - kind_.nameLeftLess, name_->y());
}

}  // namespace merida

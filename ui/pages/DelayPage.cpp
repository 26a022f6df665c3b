#include "ui/pages/DelayPage.h"

#include <QFrame>
#include <QLabel>

#include "ui/Accessibility.h"
#include "ui/EditorContext.h"

namespace merida {

namespace {
constexpr int kChartTop = 26;
}

DelayPage::DelayPage(EditorContext& context, QWidget* area) : Page(context, page::kDelay, area) {
    const QFont heading = HeadingFont(1);
    auto headingLabel = [&](const char* name, QWidget* parent, const QRect& at) {
        QLabel* label = MakeLabel(QLatin1String(name), QString(), parent);
        label->setFont(heading);
        label->setGeometry(at);
        return label;
    };
    lineHeadingIn_ = headingLabel("lbFftDelayIn", upper(), QRect(14, 4, 200, 20));
    lineHeadingOut_ = headingLabel("lbFftDelayOut", upper(), QRect(562, 4, 200, 20));
    lineIn_ = MakeChartArea(QStringLiteral("pnDelayIn"), upper());
    lineIn_->setGeometry(10, kChartTop, 520, 234);
    lineOut_ = MakeChartArea(QStringLiteral("pnDelayOut"), upper());
    lineOut_->setGeometry(560, kChartTop, 520, 234);
    inputHeading_ = headingLabel("lbDelayInput", lower(), QRect(12, 6, 200, 20));
    outputHeading_ = headingLabel("lbDelayOutput", lower(), QRect(372, 6, 200, 20));
    unitHeading_ = headingLabel("lbDelayUnit", lower(), QRect(900, 6, 150, 20));
}

void DelayPage::Retranslate() {
    lineHeadingIn_->setText(context_.Text(std::string_view("SID_IN_DELAY")));
    lineHeadingOut_->setText(context_.Text(std::string_view("SID_OUT_DELAY")));
    inputHeading_->setText(context_.Text(std::string_view("SID_IN")));
    outputHeading_->setText(context_.Text(std::string_view("SID_OUT")));
    unitHeading_->setText(context_.Text(std::string_view("SID_DELAY_UNIT")));
    SetAccessibleName(lineIn_, context_, Role::Heading, lineHeadingIn_->text());
    SetAccessibleName(lineOut_, context_, Role::Heading, lineHeadingOut_->text());
}

void DelayPage::Layout(const FormGeometry& g) {
    Page::Layout(g);
    lineIn_->setGeometry(10, kChartTop, g.dw / 2 + 520, g.H - 493);
    lineOut_->setGeometry(g.dw / 2 + 560, kChartTop, g.dw / 2 + 520, g.H - 493);
    lineHeadingOut_->move(g.dw / 2 + 562, lineHeadingOut_->y());
}

}  // namespace merida

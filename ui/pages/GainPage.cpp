#include "ui/pages/GainPage.h"

#include <QFrame>
#include <QLabel>

#include "ui/Accessibility.h"
#include "ui/EditorContext.h"
#include "ui/pages/LevelStrip.h"

namespace merida {

namespace {
constexpr int kChartTop = 26;
}

GainPage::GainPage(EditorContext& context, QWidget* area) : Page(context, page::kGain, area) {
    chartHeadingIn_ = MakeHeading("lbFftGainIn", upper(), QRect(14, 4, 200, 20));
    chartHeadingOut_ = MakeHeading("lbFftGainOut", upper(), QRect(552, 4, 200, 20));
    chartIn_ = MakeChartArea(QStringLiteral("pnChartGainIn"), upper());
    chartIn_->setGeometry(10, kChartTop, 530, 255);
    chartOut_ = MakeChartArea(QStringLiteral("pnChartGainOut"), upper());
    chartOut_->setGeometry(550, kChartTop, 530, 255);
    inputHeading_ = MakeHeading("lbGainInput", lower(), QRect(12, 6, 200, 20));
    outputHeading_ = MakeHeading("lbGainOutput", lower(), QRect(372, 6, 200, 20));
    // Inputs on the left, outputs on the right, one strip per channel.
    for (int ch = 0; ch < kChannelCount; ++ch) {
        const int x = IsInput(ch) ? 12 + ch * kLevelStripWidth : 372 + SideIndex(ch) * kLevelStripWidth;
        strips_[static_cast<std::size_t>(ch)] = std::make_unique<LevelStrip>(context, ch, QStringLiteral("Backup"), lower(), x, 28);
    }
}

GainPage::~GainPage() = default;

void GainPage::Refresh() {
    for (const auto& strip : strips_) strip->Refresh();
}

void GainPage::ShowMeters(const MeterFrame& meters) {
    for (const auto& strip : strips_) strip->ShowMeters(meters);
}

void GainPage::Retranslate() {
    const QString in = context_.Text(std::string_view("SID_IN"));
    const QString out = context_.Text(std::string_view("SID_OUT"));
    for (QLabel* label : {chartHeadingIn_, inputHeading_}) label->setText(in);
    for (QLabel* label : {chartHeadingOut_, outputHeading_}) label->setText(out);
    SetAccessibleName(chartIn_, context_, Role::Chart, in);
    SetAccessibleName(chartOut_, context_, Role::Chart, out);
    for (const auto& strip : strips_) strip->Retranslate();
}

void GainPage::Layout(const FormGeometry& g) {
    Page::Layout(g);
    chartIn_->setGeometry(10, kChartTop, g.dw / 2 + 530, g.chartHeight);
    chartOut_->setGeometry(g.dw / 2 + 550, kChartTop, g.dw / 2 + 530, g.chartHeight);
    chartHeadingOut_->move(g.dw / 2 + 552, chartHeadingOut_->y());
}

}  // namespace merida

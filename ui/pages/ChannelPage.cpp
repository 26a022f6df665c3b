/*
 * Builds one channel page: a title, a chart area in the upper area, and a name label in the lower
 * area. It then creates the channel's LevelStrip, EqEditor and MeasurementView. Refresh,
 * Retranslate and Layout pass the work on to these parts. Shown stores the page number the page
 * was opened for, and ShowNames uses it to pick the heading shown on the title and name labels.
 */
#include "ui/pages/ChannelPage.h"

#include <QAbstractButton>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <array>

#include "model/UnitImage.h"
#include "ui/Accessibility.h"
#include "ui/EditorContext.h"
#include "ui/Theme.h"
#include "ui/pages/EqEditor.h"
#include "ui/pages/LevelStrip.h"
#include "ui/pages/MeasurementView.h"

namespace merida {

ChannelPage::ChannelPage(EditorContext& context, int channel, QWidget* area) : Page(context, channel, area) {
    const QString suffix = ChannelSuffix(channel);
    title_ = MakeLabel(QStringLiteral("lbFftChannel") + suffix, suffix, upper());
    title_->setFont(HeadingFont(2));
    title_->setGeometry(14, 3, 120, 22);
    theme::SetTextColour(title_, theme::kSelectedCaption);
    chartArea_ = MakeChartArea(QStringLiteral("pnChart") + suffix, upper());
    // This geometry holds only until the first Layout call sizes the chart from the form geometry.
    chartArea_->setGeometry(10, kChartTop, 1090, 255);
    name_ = MakeLabel(QStringLiteral("lbGainName") + suffix, suffix, lower());
    name_->setFont(HeadingFont(2));
    name_->setGeometry(12, 6, 120, 22);
    theme::SetTextColour(name_, theme::kSelectedCaption);
    // The strip is owned through unique_ptr; the EqEditor and MeasurementView are parented to this
    // page.
    strip_ = std::make_unique<LevelStrip>(context, channel, QString(), lower(), 12, 30);
    // The order matters: EqEditor needs chartArea_ to exist, and MeasurementView takes the
    // finished *eq_.
    eq_ = new EqEditor(context, channel, upper(), chartArea_, lower(), this);
    measurement_ = new MeasurementView(context, channel, upper(), *eq_, this);
}

ChannelPage::~ChannelPage() = default;

void ChannelPage::Refresh() {
    strip_->Refresh();
    eq_->Refresh(true);
}

void ChannelPage::ShowMeters(const MeterFrame& meters) { strip_->ShowMeters(meters); }

void ChannelPage::Retranslate() {
    const int ch = channel();
    const QString suffix = ChannelSuffix(ch);
    // Each part captions its own widgets.
    strip_->Retranslate();
    eq_->Retranslate();
    measurement_->Retranslate();
    SetAccessibleName(chartArea_, context_, Role::Chart, suffix);
    // ShowNames runs after the parts are retranslated, so the headings use the current language.
    ShowNames();
}

void ChannelPage::Layout(const FormGeometry& g) {
    Page::Layout(g);
    // A form width W of 1125 gives a chart width of 1090, the width set in the constructor.
    chartArea_->setGeometry(10, kChartTop, g.W - 35, g.chartHeight);
    eq_->Layout(g);
}

void ChannelPage::Shown(int p, int /*channel*/) {
    // The group head's panels carry the heading of the channel the user asked for.
    shownAs_ = p;
    ShowNames();
    // ShowNames runs first, so the EqEditor is shown with the headings already updated.
    eq_->Shown();
}

void ChannelPage::ShowNames() {
    // Before the first Shown call (shownAs_ is -1), or for a non-channel number, the page's own
    // channel is used.
    const int shown = IsChannel(shownAs_) ? shownAs_ : channel();
    const QString heading = context_.ChannelTitle(shown);
    SetFittedText(title_, heading, heading);
    SetFittedText(name_, heading, heading);
    SetAccessibleName(title_, context_, Role::Heading, heading);
    strip_->ShowNames();
    eq_->ShowNames();
}

}  // namespace merida

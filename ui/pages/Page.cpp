/*
 * Gives every page its two panels, made hidden in the main area, named after the page's key and
 * tagged with its number, and places them from the window geometry. The helpers build the labels,
 * black chart boxes, bold heading fonts and shortened captions the concrete pages share, and
 * ShowBypassOverlay writes or clears a chart's bypass text.
 */
#include "ui/pages/Page.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

#include "model/UnitModel.h"
#include "controls/ResponsePlot.h"
#include "controls/Tag.h"
#include "ui/EditorContext.h"
#include "ui/Theme.h"

namespace merida {

namespace {

// The lower panel keeps this size at every window size; only its horizontal position follows the
// window.
constexpr int kLowerPageWidth = 1072;
constexpr int kLowerPageHeight = 284;

}  // namespace

void ShowBypassOverlay(ResponsePlot& chart, bool bypassed) {
    // A third in, a quarter down (the chart keeps it there when it is resized), 60 pt in
    // the button face colour and the window's font.
    chart.DrawTextA(chart.width() / 3, chart.height() / 4, 60, QColor(240, 240, 240), QGuiApplication::font().family(),
                    bypassed ? QStringLiteral("BYPASS") : QString());
}

Page::Page(EditorContext& context, int number, QWidget* area)
    : QObject(area),
      context_(context),
      number_(number),
      upper_(theme::MakePanel(QStringLiteral("rzgFft") + PageKey(number), area)),
      lower_(theme::MakePanel(QStringLiteral("rzgParam") + PageKey(number), area)) {
    SetTag(upper_, number);
    SetTag(lower_, number);
    // Both panels stay hidden until the page bar shows them.
    upper_->hide();
    lower_->hide();
}

Page::~Page() = default;

void Page::Layout(const FormGeometry& g) {
    // The upper panel takes the window's width and height minus fixed margins, e.g. 1125 x 727
    // gives 1112 x 284.
    upper_->setGeometry(0, 4, g.W - 13, g.H - 443);
    // Half the extra width goes to the left, so the fixed-width lower panel stays centred as the
    // window widens; at dw = 0 it starts at x = 20.
    lower_->setGeometry(20 + g.dw / 2, g.H - 435, kLowerPageWidth, kLowerPageHeight);
}

QLabel* Page::MakeLabel(const QString& name, const QString& text, QWidget* parent) const {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

QFrame* Page::MakeChartArea(const QString& name, QWidget* parent) const {
    auto* area = new QFrame(parent);
    area->setObjectName(name);
    area->setFrameShape(QFrame::Box);
    area->setAutoFillBackground(true);
    QPalette p = area->palette();
    p.setColor(QPalette::Window, Qt::black);
    p.setColor(QPalette::WindowText, theme::kPanelBorder);
    area->setPalette(p);
    auto* layout = new QVBoxLayout(area);
    // A 1 px margin keeps the chart inside the box's border line.
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    return area;
}

QLabel* Page::MakeHeading(const char* name, QWidget* parent, const QRect& at) const {
    QLabel* label = MakeLabel(QLatin1String(name), QString(), parent);
    label->setFont(HeadingFont(1));
    label->setGeometry(at);
    return label;
}

QFont Page::HeadingFont(int delta) const {
    // Starts from the upper panel's font so headings follow whatever font that panel inherits.
    QFont font = upper_->font();
    font.setBold(true);
    font.setPointSize(font.pointSize() + delta);
    return font;
}

void Page::SetFittedText(QWidget* widget, const QString& text, const QString& hint) {
    if (widget == nullptr) return;
    const QFontMetrics metrics(widget->font());
    auto* button = qobject_cast<QAbstractButton*>(widget);
    // Buttons lose 10 px to their face and labels 2 px, with at least 8 px left, e.g. a 60 px
    // button gives 50 px for text.
    const int room = std::max(widget->width() - (button != nullptr ? 10 : 2), 8);
    const QString fitted = metrics.elidedText(text, Qt::ElideRight, room);
    if (button != nullptr) button->setText(fitted);
    else if (auto* label = qobject_cast<QLabel*>(widget)) label->setText(fitted);
    widget->setToolTip(hint);
}

}  // namespace merida

/*
 * Turns a control's role, together with its channel or caption and an item, into a spoken name in
 * the current language, and sets that name on widgets. A private table pairs roles with an English
 * and a Chinese pattern. AccessibleName passes the table, role, subject and item to
 * LookUpBilingual and tidies what comes back. The setters apply the result; the value variant also
 * appends what a label currently shows.
 */
#include "ui/Accessibility.h"

#include <QWidget>
#include <array>

#include "ui/EditorContext.h"

namespace merida {

namespace {

// One table row: the role it names and its two patterns, held as UTF-16 literals with static
// storage so the constexpr table stores only pointers. %1 and %2 mark where subject and item go; a
// pattern may use either, both or none.
struct Pattern {
    Role key;
    const char16_t* english;
    const char16_t* chinese;
};

// The two languages may place the placeholders differently: CurveOverlay reads '%2 curve on the %1
// chart' in English but puts %1 first in Chinese. AddressOctet has no %1, so only the item can
// appear in its name.
constexpr std::array kPatterns{
    Pattern{Role::PageButton, u"%1 page", u"%1 页面"},
    Pattern{Role::ConnectionButton, u"Connection to the unit", u"与设备的连接"},
    Pattern{Role::CurrentPresetName, u"Current preset", u"当前预设"},
    Pattern{Role::CurrentPresetNumber, u"Current preset number", u"当前预设编号"},
    Pattern{Role::InterfaceLabel, u"Link in use", u"当前连接方式"},
    Pattern{Role::AddressLabel, u"Unit IP address", u"设备 IP 地址"},
    Pattern{Role::UnitIdLabel, u"Unit ID", u"设备 ID"},
    Pattern{Role::Block, u"%1 %2 block", u"%1 %2 模块"},
    Pattern{Role::ChannelNameLabel, u"%1 name", u"%1 名称"},
    Pattern{Role::Routing, u"Routing from inputs to outputs", u"输入到输出的路由"},
    Pattern{Role::Chart, u"%1 response chart", u"%1 响应曲线"},
    Pattern{Role::PeqBandSelect, u"%1 PEQ band %2", u"%1 PEQ 第 %2 段"},
    Pattern{Role::PeqBandFrequency, u"%1 PEQ band %2 frequency", u"%1 PEQ 第 %2 段频率"},
    Pattern{Role::PeqBandQ, u"%1 PEQ band %2 Q", u"%1 PEQ 第 %2 段 Q 值"},
    Pattern{Role::PeqBandGain, u"%1 PEQ band %2 gain", u"%1 PEQ 第 %2 段增益"},
    Pattern{Role::PeqBandType, u"%1 PEQ band %2 type", u"%1 PEQ 第 %2 段类型"},
    Pattern{Role::PeqBandBypass, u"%1 PEQ band %2 bypass", u"%1 PEQ 第 %2 段旁通"},
    Pattern{Role::EqPanel, u"%1 selected band %2", u"%1 所选频段%2"},
    Pattern{Role::EqPanelValue, u"%1 selected band %2 value", u"%1 所选频段%2数值"},
    Pattern{Role::Crossover, u"%1 %2 frequency", u"%1 %2频率"},
    Pattern{Role::CrossoverValue, u"%1 %2 frequency value", u"%1 %2频率值"},
    Pattern{Role::CrossoverSlope, u"%1 %2 slope", u"%1 %2斜率"},
    Pattern{Role::CrossoverBypass, u"%1 %2 bypass", u"%1 %2旁通"},
    Pattern{Role::EqShowAll, u"%1 show all band parameters", u"%1 显示全部频段参数"},
    Pattern{Role::EqReset, u"%1 reset PEQ", u"%1 PEQ 复位"},
    Pattern{Role::EqBypass, u"%1 EQ bypass", u"%1 EQ 旁通"},
    Pattern{Role::MagnitudeView, u"%1 magnitude view", u"%1 幅度视图"},
    Pattern{Role::PhaseView, u"%1 phase view", u"%1 相位视图"},
    Pattern{Role::CurveOverlay, u"%2 curve on the %1 chart", u"%1 图上的 %2 曲线"},
    Pattern{Role::TransferPlot, u"%1 transfer curve", u"%1 传输曲线"},
    Pattern{Role::Level, u"%1 level", u"%1 电平"},
    Pattern{Role::Heading, u"%1", u"%1"},
    Pattern{Role::AddressOctet, u"IP address, part %2", u"IP 地址第 %2 段"},
    Pattern{Role::UnitIdEdit, u"Unit ID", u"设备 ID"},
    Pattern{Role::SerialPort, u"Serial port", u"串口"},
    Pattern{Role::Parameter, u"%1 %2", u"%1 %2"},
    Pattern{Role::ParameterValue, u"%1 %2 value", u"%1 %2 数值"},
    Pattern{Role::ActivityLamp, u"%1 %2 active", u"%1 %2 工作指示"},
    Pattern{Role::Gain, u"%1 gain", u"%1 增益"},
    Pattern{Role::GainText, u"%1 gain value", u"%1 增益值"},
    Pattern{Role::Mute, u"%1 mute", u"%1 静音"},
    Pattern{Role::Polarity, u"%1 polarity", u"%1 相位"},
    Pattern{Role::DynamicsLamp, u"%1 compressor or limiter acting", u"%1 压缩或限幅动作"},
    Pattern{Role::Delay, u"%1 delay", u"%1 延时"},
    Pattern{Role::DelayText, u"%1 delay value", u"%1 延时值"},
    Pattern{Role::DelayUnitButton, u"Delay unit %2", u"延时单位 %2"},
    Pattern{Role::DelayPicture, u"%1 speaker position", u"%1 音箱位置"},
    Pattern{Role::RoutingButton, u"%2 to %1", u"%2 到 %1"},
    Pattern{Role::MixLevel, u"%2 to %1 mixing level", u"%2 到 %1 混合电平"},
    Pattern{Role::MixArrows, u"%2 to %1 mixing level step", u"%2 到 %1 混合电平调节"},
    Pattern{Role::GeqBand, u"%1 GEQ %2 Hz", u"%1 图示均衡 %2 Hz"},
    Pattern{Role::GeqBandValue, u"%1 GEQ %2 Hz value", u"%1 图示均衡 %2 Hz 数值"},
    Pattern{Role::GeqBypass, u"%1 GEQ bypass", u"%1 图示均衡旁通"},
    Pattern{Role::GeqReset, u"%1 GEQ reset", u"%1 图示均衡复位"},
    Pattern{Role::GeqSelect, u"%1 GEQ", u"%1 图示均衡"},
    Pattern{Role::OverviewToggle, u"Show %1 on the overview", u"在总览中显示 %1"},
};

}  // namespace

QString AccessibleName(const Texts& texts, Role role, const QString& subject, const QString& item) {
    const std::optional<QString> text = LookUpBilingual(texts, kPatterns, role, subject, item);
    // Falls back to the bare subject when the lookup yields nothing. simplified() trims both ends
    // and collapses inner runs of whitespace to one blank, so a text such as ' page' becomes
    // 'page'.
    return text ? text->simplified() : subject;
}

void SetAccessibleName(QWidget* widget, const Texts& texts, Role role, const QString& subject, const QString& item) {
    // A null widget is ignored, so callers may pass a control that does not exist without checking
    // it first.
    if (widget != nullptr) widget->setAccessibleName(AccessibleName(texts, role, subject, item));
}

void SetAccessibleName(QWidget* widget, const EditorContext& context, Role role, const QString& subject,
                       const QString& item) {
    // For pages that hold an EditorContext: reads the current Texts from it and forwards
    // everything else unchanged.
    SetAccessibleName(widget, context.texts(), role, subject, item);
}

void SetAccessibleValueName(QWidget* widget, const EditorContext& context, Role role, const QString& value,
                            const QString& subject, const QString& item) {
    if (widget == nullptr) return;
    const QString name = AccessibleName(context.texts(), role, subject, item);
    // The value is trimmed first. A value that is empty or only blanks leaves just the name;
    // otherwise the two are joined with a colon. For example, role CurrentPresetName with value '
    // Bühne 1 ' gives 'Current preset: Bühne 1'.
    const QString shown = value.trimmed();
    widget->setAccessibleName(shown.isEmpty() ? name : name + QStringLiteral(": ") + shown);
}

}  // namespace merida

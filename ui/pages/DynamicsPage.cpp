/*
 * Shows one dynamics block, chosen by the page number through KindOf: the gate on the inputs, or
 * the compressor or limiter on the outputs. The upper panel holds one channel's transfer curve,
 * its level bar with a dB scale and, on output pages, an activity lamp; the lower area has one
 * column per channel of sliders or arrows, each with a text. Each control is bound to one field of
 * the model's record through a ParamSpec table, whose read and write go through Binding. Control
 * changes run through ParamChanged, which writes the model, redraws the curve at once or through
 * the single-shot display timer, and notifies linked channels; typed texts run through
 * TextEntered. RefreshColumn copies the model into the controls with their signals blocked, and
 * once the context is destroyed contextGone_ stops every handler.
 */
#include "ui/pages/DynamicsPage.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>
#include <array>
#include <limits>
#include <span>

#include "chart/LabelPlacement.h"
#include "controls/LevelBar.h"
#include "controls/DynamicsPlot.h"
#include "controls/Tag.h"
#include "model/DynamicsValues.h"
#include "model/UnitImage.h"
#include "session/SessionView.h"
#include "ui/Accessibility.h"
#include "ui/EditorContext.h"
#include "ui/Theme.h"

namespace merida {

using Param = DynamicsPage::Param;

namespace {

// One parameter's bindings: where its value lives in the model, how it reads, how a typed
// value is taken. Positions are the controls' values (a threshold's position is its stored
// word less kThresholdOffset, a time's is its stored word).
template <typename Record, Record (UnitModel::*Get)(int) const, void (UnitModel::*Set)(int, const Record&),
          std::uint16_t Record::*Field, int Offset = 0>
struct Binding {
    // A position is the stored word less Offset, so a threshold word W reads as W -
    // kThresholdOffset, while times, ratio and knee read unchanged.
    static int Read(const UnitModel& m, int ch) { return (m.*Get)(ch).*Field - Offset; }
    // The whole record is read, only one field is replaced, and the record goes back through the
    // setter, so the record's other fields keep the values just read.
    static void Write(UnitModel& m, int ch, int position) {
        Record r = (m.*Get)(ch);
        r.*Field = static_cast<std::uint16_t>(position + Offset);
        (m.*Set)(ch, r);
    }
};
// The aliases fix the record type and the model's getter and setter, leaving only the field and
// its offset to be named in the tables below.
template <std::uint16_t GateParams::*Field, int Offset = 0>
using GateField = Binding<GateParams, &UnitModel::GetGate, &UnitModel::SetGate, Field, Offset>;
template <std::uint16_t CompParams::*Field, int Offset = 0>
using CompField = Binding<CompParams, &UnitModel::GetComp, &UnitModel::SetComp, Field, Offset>;
template <std::uint16_t LimitParams::*Field, int Offset = 0>
using LimitField = Binding<LimitParams, &UnitModel::GetLimit, &UnitModel::SetLimit, Field, Offset>;

QString Text(const std::string& s) { return QString::fromStdString(s); }
// The offset is added back so the formatter receives the stored word rather than the control
// position.
QString ThresholdText(int position) { return Text(FormatThreshold(position + kThresholdOffset)); }
QString GateTimeText(int position) { return Text(FormatGateTime(position)); }
QString DynTimeText(int position) { return Text(FormatDynTime(position)); }
QString RatioText(int position) { return Text(FormatRatio(position)); }
QString KneeText(int position) { return Text(FormatKnee(position)); }
// A typed time is shown without the leading blanks of the slider's text.
QString TypedTimeText(int position) { return QString::number(position + 1) + QStringLiteral("ms"); }

// A parsed threshold is clamped into the control's range; text that does not parse gives nullopt,
// and TextEntered then keeps the current value.
std::optional<int> TypedThreshold(std::string_view typed, StepRange range) {
    const auto position = ParseThresholdPosition(typed);
    return position ? std::optional<int>(range.Clamp(*position)) : std::nullopt;
}
// The position is the parsed milliseconds less one, the inverse of TypedTimeText: typing "5ms"
// gives position 4, which TypedTimeText shows again as "5ms".
std::optional<int> TypedTime(std::string_view typed, StepRange range) {
    const auto ms = ParseTimeMs(typed, range);
    return ms ? std::optional<int>(*ms - 1) : std::nullopt;
}
// Ratio and knee ignore the range; they are set through a QSpinBox, which clamps a value to its
// own range.
std::optional<int> TypedRatio(std::string_view typed, StepRange) { return ParseRatio(typed); }
std::optional<int> TypedKnee(std::string_view typed, StepRange) { return ParseKnee(typed); }

}  // namespace

// Describes one control of a block: its names, caption key, position range, kind of widget,
// whether it changes the curve, and the functions that read, write, show and parse its value.
struct ParamSpec {
    Param param;
    const char* stem;  // control names: "is" / "ud" / "cvd" / "lb" + stem + channel
    const char* captionKey;
    StepRange range;   // control positions
    bool arrows;       // arrows beside the text (ratio, knee) instead of a slider
    bool shapesCurve;  // the transfer curve depends on it
    int (*read)(const UnitModel&, int ch);
    void (*write)(UnitModel&, int ch, int position);  // the whole record through its setter
    QString (*format)(int position);
    std::optional<int> (*parse)(std::string_view typed, StepRange range);  // a typed value as a position
    QString (*typedFormat)(int position);  // the text after a typed value
};

namespace {

// Threshold positions run from -kThresholdOffset to the block's maximum stored word less the
// offset, so that stored word 0 is the slider's minimum.
constexpr StepRange kGateThresholdPositions{-kThresholdOffset, kMaxGateThreshold - kThresholdOffset};
constexpr StepRange kDynThresholdPositions{-kThresholdOffset, kMaxDynThreshold - kThresholdOffset};

// The gate has four sliders (threshold, attack, release, hold). Only the threshold has shapesCurve
// set, since GateTransfer reads nothing else.
constexpr std::array kGateParams{
    ParamSpec{Param::Threshold, "GateThreshold", "SID_COMP_THRESHOLD", kGateThresholdPositions, false, true,
              GateField<&GateParams::threshold, kThresholdOffset>::Read,
              GateField<&GateParams::threshold, kThresholdOffset>::Write, ThresholdText, TypedThreshold, ThresholdText},
    ParamSpec{Param::Attack, "GateAttack", "SID_COMP_ATTACK", kGateAttackRange, false, false,
              GateField<&GateParams::attack>::Read, GateField<&GateParams::attack>::Write, GateTimeText, TypedTime,
              TypedTimeText},
    ParamSpec{Param::Release, "GateRelease", "SID_COMP_RELEASE", kGateReleaseRange, false, false,
              GateField<&GateParams::release>::Read, GateField<&GateParams::release>::Write, GateTimeText, TypedTime,
              TypedTimeText},
    ParamSpec{Param::Hold, "GateHold", "SID_GATE_HOLD", kGateHoldRange, false, false, GateField<&GateParams::hold>::Read,
              GateField<&GateParams::hold>::Write, GateTimeText, TypedTime, TypedTimeText},
};
// On the compressor, ratio and knee use arrows and shape the curve along with the threshold;
// attack and release are sliders that do not.
constexpr std::array kCompParams{
    ParamSpec{Param::Threshold, "CompThreshold", "SID_COMP_THRESHOLD", kDynThresholdPositions, false, true,
              CompField<&CompParams::threshold, kThresholdOffset>::Read,
              CompField<&CompParams::threshold, kThresholdOffset>::Write, ThresholdText, TypedThreshold, ThresholdText},
    ParamSpec{Param::Attack, "CompAttack", "SID_COMP_ATTACK", kDynAttackRange, false, false,
              CompField<&CompParams::attack>::Read, CompField<&CompParams::attack>::Write, DynTimeText, TypedTime,
              TypedTimeText},
    ParamSpec{Param::Release, "CompRelease", "SID_COMP_RELEASE", kDynReleaseRange, false, false,
              CompField<&CompParams::release>::Read, CompField<&CompParams::release>::Write, DynTimeText, TypedTime,
              TypedTimeText},
    ParamSpec{Param::Ratio, "CompRatio", "SID_COMP_RATIO", kRatioRange, true, true, CompField<&CompParams::ratio>::Read,
              CompField<&CompParams::ratio>::Write, RatioText, TypedRatio, RatioText},
    ParamSpec{Param::Knee, "CompKnee", "SID_COMP_KNEE", kKneeRange, true, true, CompField<&CompParams::knee>::Read,
              CompField<&CompParams::knee>::Write, KneeText, TypedKnee, KneeText},
};
// The limiter has three sliders (threshold, attack, release) and knee arrows, matching the three
// entries of kOutputSubWidths.
constexpr std::array kLimitParams{
    ParamSpec{Param::Threshold, "LimitThreshold", "SID_COMP_THRESHOLD", kDynThresholdPositions, false, true,
              LimitField<&LimitParams::threshold, kThresholdOffset>::Read,
              LimitField<&LimitParams::threshold, kThresholdOffset>::Write, ThresholdText, TypedThreshold,
              ThresholdText},
    ParamSpec{Param::Attack, "LimitAttack", "SID_COMP_ATTACK", kDynAttackRange, false, false,
              LimitField<&LimitParams::attack>::Read, LimitField<&LimitParams::attack>::Write, DynTimeText, TypedTime,
              TypedTimeText},
    ParamSpec{Param::Release, "LimitRelease", "SID_COMP_RELEASE", kDynReleaseRange, false, false,
              LimitField<&LimitParams::release>::Read, LimitField<&LimitParams::release>::Write, DynTimeText, TypedTime,
              TypedTimeText},
    ParamSpec{Param::Knee, "LimitKnee", "SID_COMP_KNEE", kKneeRange, true, true, LimitField<&LimitParams::knee>::Read,
              LimitField<&LimitParams::knee>::Write, KneeText, TypedKnee, KneeText},
};

// The curve functions read stored words straight from the model records, not control positions.
TransferCurve GateTransfer(const UnitModel& m, int ch) { return GateCurve(m.GetGate(ch).threshold); }
TransferCurve CompTransfer(const UnitModel& m, int ch) {
    const CompParams c = m.GetComp(ch);
    return CompCurve(c.threshold, c.knee, c.ratio);
}
TransferCurve LimitTransfer(const UnitModel& m, int ch) {
    const LimitParams l = m.GetLimit(ch);
    return LimitCurve(l.threshold, l.knee);
}
// The activity lamps are indexed by output number, counted from the first output rather than from
// channel 0.
bool CompActive(const MeterFrame& f, std::size_t out) { return f.compressor[out]; }
bool LimitActive(const MeterFrame& f, std::size_t out) { return f.limiter[out]; }

}  // namespace

// Holds everything that differs between the three blocks: the redraw rule, curve and lamp
// functions, channel span, parameter table, widget name stems and design-size geometry.
struct DynamicsKind {
    int page;
    // When an edit redraws the transfer curve: at once after any parameter (the gate), on the
    // display timer after any parameter (the compressor), on the timer after a parameter that
    // shapes it (the limiter).
    enum class Redraw { AtOnce, TimerAlways, TimerWhenShaped } redraw;
    TransferCurve (*curve)(const UnitModel&, int ch);
    bool (*lampActive)(const MeterFrame&, std::size_t out);  // outputs: the activity lamp
    int firstChannel;    // the channel shown at start-up
    int channelCount;
    std::span<const ParamSpec> params;
    const char* column;  // column name label stem: lbGateInA
    const char* head;    // heading label: the channel
    const char* name;    // name label: the channel and the block
    const char* plotArea;
    const char* plot;
    const char* level;   // level bar of the shown channel (and, + channel, of each column)
    const char* lamp;    // activity lamp (outputs), same naming
    const char* blockKey;
    int plotLeft;
    int plotWidthLess;   // plot width = W - this
    int nameLeftLess;    // name label left = W - this
    int columnWidth;
};

namespace {

// The gate's columns start at channel 0 and span the inputs; the compressor and limiter start at
// kInputCount and span the outputs. Geometry is measured from the design width W: a gate plot is W
// - 315 wide and its name label starts at W - 366.
constexpr std::array<DynamicsKind, 3> kKinds{{
    {page::kGate, DynamicsKind::Redraw::AtOnce, GateTransfer, nullptr, 0, kInputCount, kGateParams, "lbGate", "lbHeadGateIn", "lbGateName", "pnPlotGate", "ipGate",
     "pbLevelGateIn", nullptr, "SID_GATE", 287, 315, 366, 268},
    {page::kComp, DynamicsKind::Redraw::TimerAlways, CompTransfer, CompActive, kInputCount, kOutputCount, kCompParams, "lbComp", "lbHeadCompOut", "lbCompName", "pnPlotComp",
     "ipComp", "pbLevelCompOut", "pbLimitCompOut", "SID_COMP", 510, 538, 587, 132},
    {page::kLimit, DynamicsKind::Redraw::TimerWhenShaped, LimitTransfer, LimitActive, kInputCount, kOutputCount,
     kLimitParams, "lbLimit", "lbHeadLimitOut", "lbLimitName",
     "pnPlotLimit", "ipLimit", "pbLevelLimitOut", "pbLimitLimitOut", "SID_LIMIT", 510, 538, 587, 132},
}};

// An unknown page falls back to the first entry, the gate.
const DynamicsKind& KindOf(int p) {
    for (const DynamicsKind& k : kKinds)
        if (k.page == p) return k;
    return kKinds[0];
}

// The upper panel's level bar at the design size (the layout stretches it with the window).
constexpr int kBarLeft = 40;
constexpr int kBarTop = 43;
constexpr int kBarHeight = 185;

// Printed beside the level bar, top first: the input scale plus 18 dB, the output one plus 24.
constexpr std::array<const char*, 9> kInputScale{"Clip", "+12", "+5", "+0", "-5", "-10", "-20", "-30", "-50"};
// One label per bar segment: 9 for inputs and 8 for outputs, matching the maxima set in
// SetupLevelBar, so Layout can centre each label on its own segment.
constexpr std::array<const char*, 8> kOutputScale{"Clip", "+12", "+5", "+0", "-5", "-10", "-20", "-50"};

// The bar's maximum equals the number of scale labels for its kind, so a position of 1 lights one
// labelled segment.
void SetupLevelBar(LevelBar* bar, bool input) {
    if (input) {
        bar->SetZones(1, 2, 6);
        bar->SetMax(9);
    } else {
        bar->SetZones(1, 3, 4);
        bar->SetMax(8);
    }
}

// A one-step bar used as an on/off lamp: ShowMeters sets it to 1 while the block is active and to
// 0 otherwise.
void SetupLamp(LevelBar* lamp) {
    lamp->SetZones(0, 1, 0);
    lamp->SetMax(1);
    lamp->SetSecondColor(LevelBar::kLampDark);
    lamp->SetSecondLitColor(LevelBar::kLampLit);
}

// Eight output columns share the page: their captions and texts are a size smaller.
QFont SmallFont(const QWidget* w, bool narrow = false) {
    // Only the point size changes, to 7 for the narrow output columns or 8 for the gate; the
    // widget's family and style are kept.
    QFont f = w->font();
    f.setPointSize(narrow ? 7 : 8);
    return f;
}

// The three sliders of an output column: the threshold text is the widest.
constexpr std::array<int, 3> kOutputSubWidths{48, 42, 42};
// The sliders' captions: one row above their texts, a few pixels apart.
constexpr int kCaptionTop = 34;
constexpr int kCaptionHeight = 16;
constexpr int kCaptionGap = 4;

// Converts a curve point to the plot's point type field by field.
xyplot::Point ToPlot(CurvePoint p) { return {p.x, p.y}; }

}  // namespace

// Each control has exactly one of slider and arrows, as BuildColumn creates them, so Value and
// SetValue act on whichever exists.
int DynamicsPage::Control::Value() const { return slider != nullptr ? slider->value() : arrows->value(); }

void DynamicsPage::Control::SetValue(int v) const {
    if (slider != nullptr) slider->setValue(v);
    else arrows->setValue(v);
}

// The selected, drawn and timer channels all start at the block's first channel, so the upper
// panel names a real column before any click.
DynamicsPage::DynamicsPage(EditorContext& context, int p, QWidget* area)
    : Page(context, p, area), kind_(KindOf(p)), channel_(kind_.firstChannel), drawn_(kind_.firstChannel),
      display_(kind_.firstChannel) {
    const QFont heading = HeadingFont(1);
    head_ = MakeLabel(QLatin1String(kind_.head), QString(), upper());
    head_->setFont(heading);
    head_->setGeometry(14, 4, 120, 20);
    theme::SetTextColour(head_, theme::kSelectedCaption);
    name_ = MakeLabel(QLatin1String(kind_.name), QString(), upper());
    name_->setFont(heading);
    name_->setGeometry(kDesignWidth - kind_.nameLeftLess, 4, 300, 20);
    plotArea_ = MakeChartArea(QLatin1String(kind_.plotArea), upper());
    // The plot area height is the design height less 497; Layout recomputes it from the current
    // size.
    plotArea_->setGeometry(kind_.plotLeft, kChartTop, kDesignWidth - kind_.plotWidthLess, kDesignHeight - 497);
    plot_ = new DynamicsPlot(plotArea_);
    plot_->setObjectName(QLatin1String(kind_.plot));
    plotArea_->layout()->addWidget(plot_);

    // Only the gate page is an input page; this decides the scale labels, the bar's zones and the
    // start-up curve.
    const bool input = kind_.page == page::kGate;
    level_ = new LevelBar(upper());
    level_->setObjectName(QLatin1String(kind_.level));
    SetupLevelBar(level_, input);
    const auto scale = input ? std::span<const char* const>(kInputScale) : std::span<const char* const>(kOutputScale);
    for (const char* text : scale) {
        QLabel* label = MakeLabel(QString(), QLatin1String(text), upper());
        label->setFont(SmallFont(label));
        scale_.push_back(label);
    }
    // A lamp is built only for kinds with a lamp stem, the compressor and limiter. On the gate
    // page lamp_ and lampCaption_ stay null, and later code checks for that.
    if (kind_.lamp != nullptr) {
        lamp_ = new LevelBar(upper());
        lamp_->setObjectName(QLatin1String(kind_.lamp));
        SetupLamp(lamp_);
        lampCaption_ = MakeLabel(QString(), QString(), upper());
    }

    // After the context goes, contextGone_ makes the edit, text, link and mouse handlers return,
    // and stopping the timer keeps DrawCurve from reading a destroyed model.
    connect(&context_, &QObject::destroyed, this, [this] {
        contextGone_ = true;
        displayTimer_.stop();
    });
    // A single-shot 1 ms timer: starting it again before it fires restarts it, so a burst of
    // slider steps produces one redraw, for the channel last stored in display_.
    displayTimer_.setSingleShot(true);
    displayTimer_.setInterval(1);
    connect(&displayTimer_, &QTimer::timeout, this, [this] { DrawCurve(display_); });

    // Columns are built in channel order, so columns_[i] holds channel firstChannel + i.
    for (int i = 0; i < kind_.channelCount; ++i) BuildColumn(kind_.firstChannel + i);
    // A linked channel's column follows an edit made in another column or on another page.
    connect(&context_, &EditorContext::channelsChanged, this, [this](unsigned channels) {
        // The mask has bit ch set for each changed channel; columns whose bit is clear are left
        // alone.
        if (contextGone_) return;
        for (const Column& column : columns_) {
            if ((channels & (1u << column.channel)) != 0) RefreshColumn(column);
        }
    });

    // Before any refresh: a gate at -90 dB, a 1:1 line for compressor and limiter.
    const TransferCurve start = input ? DefaultGateCurve() : UnityCurve();
    // The start-up curve is converted to plot points the same way DrawCurve converts the model's
    // curve.
    std::vector<xyplot::Point> points;
    for (const CurvePoint& pt : start.Points()) points.push_back(ToPlot(pt));
    plot_->SetCurve(points);
    plot_->SetMarker(ToPlot(start.marker));
    // A first layout at the design size with zero deltas puts the bar and scale labels in place
    // before any resize.
    Layout(FormGeometry{kDesignWidth, kDesignHeight, 0, 0, 0});
}

void DynamicsPage::BuildColumn(int ch) {
    const QString suffix = ChannelSuffix(ch);
    // Example: compressor column for channel kInputCount + 2 starts at 4 + 2 * 132 = 268.
    const int left = 4 + (ch - kind_.firstChannel) * kind_.columnWidth;
    const bool gate = kind_.page == page::kGate;
    Column column;
    column.channel = ch;
    column.name = MakeLabel(QLatin1String(kind_.column) + suffix, suffix, lower());
    column.name->setFont(HeadingFont(0));
    column.name->setAlignment(Qt::AlignCenter);
    column.name->setGeometry(left, 4, kind_.columnWidth - 8, 18);
    theme::SetTextColour(column.name, theme::kSelectedCaption);
    column.name->installEventFilter(this);
    SetTag(column.name, ch);

    // Sliders side by side, their captions in one row above their texts (placed by
    // PlaceCaptions once their texts are known).
    const int sliderCount = gate ? 4 : 3;
    // Gate sliders are all 56 wide; output sliders take their widths from kOutputSubWidths in
    // table order.
    const int gateSubWidth = 56;
    const bool narrow = !gate;
    int sliderIndex = 0;
    int x = left;
    // The arrows stack in rows 24 pixels apart, starting at y 212.
    int arrowsRow = 0;
    // Controls follow the block's table order: sliders run left to right, and arrows go below the
    // sliders' area.
    for (const ParamSpec& spec : kind_.params) {
        Control c;
        c.param = spec.param;
        const QString stem = QLatin1String(spec.stem);
        c.caption = MakeLabel(QStringLiteral("lb") + stem + suffix, QString(), lower());
        c.caption->setFont(SmallFont(c.caption, narrow));
        c.text = new QLineEdit(lower());
        c.text->setObjectName(QStringLiteral("cvd") + stem + suffix);
        c.text->setFont(SmallFont(c.text, narrow));
        c.text->setTextMargins(0, 0, 0, 0);
        c.text->setStyleSheet(QStringLiteral("QLineEdit { padding: 0px 1px; }"));
        c.text->setAlignment(Qt::AlignCenter);
        SetTag(c.text, ch);
        c.text->installEventFilter(this);
        const Param param = spec.param;
        // Every control's text commits on editingFinished, whether it sits above a slider or
        // beside arrows.
        connect(c.text, &QLineEdit::editingFinished, this, [this, ch, param] { TextEntered(ch, param); });
        if (!spec.arrows) {
            // sliderIndex counts sliders only, so arrows do not use up entries of
            // kOutputSubWidths.
            const int subWidth = gate ? gateSubWidth : kOutputSubWidths[static_cast<std::size_t>(sliderIndex)];
            c.caption->setGeometry(x, kCaptionTop, subWidth - 2, kCaptionHeight);
            c.caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            c.text->setGeometry(x, 54, subWidth - 2, 20);
            c.slider = new QSlider(Qt::Vertical, lower());
            c.slider->setObjectName(QStringLiteral("is") + stem + suffix);
            c.slider->setRange(spec.range.min, spec.range.max);
            c.slider->setPageStep(10);
            // The 20-wide slider is centred under its text: at x = 4 on the gate, 4 + 27 - 10 =
            // 21.
            c.slider->setGeometry(x + (subWidth - 2) / 2 - 10, 78, 20, gate ? 190 : 128);
            SetTag(c.slider, ch);
            c.slider->installEventFilter(this);
            connect(c.slider, &QSlider::valueChanged, this, [this, ch, param](int v) { ParamChanged(ch, param, v); });
            ++sliderIndex;
            x += subWidth;
        } else {
            // The first arrows control sits at y 212 and a second at 236.
            const int y = 212 + arrowsRow * 24;
            c.caption->setGeometry(left, y, 40, 20);
            c.text->setGeometry(left + 38, y, 48, 20);
            c.arrows = new QSpinBox(lower());
            c.arrows->setObjectName(QStringLiteral("ud") + stem + suffix);
            c.arrows->setRange(spec.range.min, spec.range.max);
            // Only the arrows show: the text beside them is the value's display and entry.
            c.arrows->setGeometry(left + 86, y, 18, 20);
            // The spin box's own text is made transparent so that only its arrows are seen.
            c.arrows->setStyleSheet(QStringLiteral("QSpinBox { color: transparent; selection-color: transparent; "
                                                   "selection-background-color: transparent; }"));
            // Its own (hidden) text takes no typing: keys reach the arrows (up, down, page
            // up and down step the value) and the text beside them is where a value is typed.
            if (auto* hidden = c.arrows->findChild<QLineEdit*>()) hidden->setReadOnly(true);
            SetTag(c.arrows, ch);
            c.arrows->installEventFilter(this);
            connect(c.arrows, &QSpinBox::valueChanged, this, [this, ch, param](int v) { ParamChanged(ch, param, v); });
            ++arrowsRow;
        }
        // The Control holds only widget pointers, so the copy in column.controls refers to the
        // same widgets.
        column.controls.push_back(c);
    }

    column.level = new LevelBar(lower());
    // The bars' stems already say "In" or "Out": pbLevelGateInA, pbLevelCompOut1.
    const QString letterOrNumber = ChannelLetterOrNumber(ch);
    column.level->setObjectName(QLatin1String(kind_.level) + letterOrNumber);
    SetupLevelBar(column.level, gate);
    if (gate) {
        // The gate's column bar sits to the right of its four sliders: left + 4 * 56 + 4 = left +
        // 228.
        column.level->setGeometry(left + sliderCount * gateSubWidth + 4, 78, 14, 190);
    } else {
        // On output columns the bar (at left + 106) and the lamp (at left + 117) share the arrows'
        // rows, starting at y 212.
        column.level->setGeometry(left + 106, 212, 9, 44);
        column.lamp = new LevelBar(lower());
        column.lamp->setObjectName(QLatin1String(kind_.lamp) + letterOrNumber);
        SetupLamp(column.lamp);
        column.lamp->setGeometry(left + 117, 212, 9, 44);
    }
    columns_.push_back(std::move(column));
}

// The sliders' captions in one row, each centred over its text as far as its neighbours
// allow, all within the sliders' span: long captions ("Threshold") may reach over a
// neighbour's column but never over its caption.
void DynamicsPage::PlaceCaptions(const Column& column) {
    // Only slider controls take part; arrow captions keep the fixed geometry from BuildColumn.
    std::vector<int> centres, widths;
    std::vector<QLabel*> captions;
    int rowLeft = std::numeric_limits<int>::max();
    int rowRight = std::numeric_limits<int>::min();
    for (const Control& c : column.controls) {
        if (c.slider == nullptr) continue;
        const QRect text = c.text->geometry();
        centres.push_back(text.center().x());
        // The caption width is its text's pixel width plus 2, so it changes with the language and
        // is recomputed on every Retranslate.
        widths.push_back(c.caption->fontMetrics().horizontalAdvance(c.caption->text()) + 2);
        captions.push_back(c.caption);
        rowLeft = std::min(rowLeft, text.left());
        // rowRight is exclusive: it is one past the right edge of the last text.
        rowRight = std::max(rowRight, text.right() + 1);
    }
    // One left edge is returned per caption, in the same order as centres and widths.
    const std::vector<int> lefts = chart::RowLabelLefts(centres, widths, kCaptionGap, rowLeft, rowRight);
    for (std::size_t i = 0; i < captions.size(); ++i)
        captions[i]->setGeometry(lefts[i], kCaptionTop, widths[i], kCaptionHeight);
}

// A linear search; it gives nullptr for a channel not on this page, such as an input on the
// compressor page, and callers use that to ignore such channels.
DynamicsPage::Column* DynamicsPage::ColumnOf(int ch) {
    for (Column& c : columns_)
        if (c.channel == ch) return &c;
    return nullptr;
}

const DynamicsPage::Control* DynamicsPage::ControlOf(int ch, Param param) {
    Column* column = ColumnOf(ch);
    if (column == nullptr) return nullptr;
    for (const Control& c : column->controls)
        if (c.param == param) return &c;
    return nullptr;
}

// ---- Editing ----------------------------------------------------------------------------

const ParamSpec& DynamicsPage::Spec(Param param) const {
    // Falls back to the first parameter, so the caller always gets a reference.
    for (const ParamSpec& s : kind_.params)
        if (s.param == param) return s;
    return kind_.params.front();
}

void DynamicsPage::ParamChanged(int ch, Param param, int v) {
    // Nothing is written while the context is gone or the model reports sending suppressed.
    if (contextGone_ || context_.model().IsSendingSuppressed()) return;
    const Control* edited = ControlOf(ch, param);
    if (edited == nullptr) return;
    const ParamSpec& spec = Spec(param);
    // The edited channel becomes the selected one without redrawing here; the redraw rule below
    // decides when the curve changes.
    channel_ = ch;
    // The text is updated before the equality check, so even an unchanged value is shown again in
    // the control's format.
    edited->text->setText(spec.format(v));
    // Enter in the arrows announces the value again unchanged: nothing to write or send.
    if (spec.read(context_.model(), ch) == v) return;
    spec.write(context_.model(), ch, v);
    // Gate edits redraw at once, compressor edits always through the timer, and limiter edits
    // through the timer only for the threshold and knee, the limiter's only entries with
    // shapesCurve set.
    switch (kind_.redraw) {
    case DynamicsKind::Redraw::AtOnce: DrawCurve(ch); break;  // reads the record just written
    case DynamicsKind::Redraw::TimerAlways: StartDisplayTimer(ch); break;
    case DynamicsKind::Redraw::TimerWhenShaped:
        if (spec.shapesCurve) StartDisplayTimer(ch);
        break;
    }
    // The link group's other columns follow from the model, as every page's controls do.
    const unsigned others = context_.model().GroupChannels(ch) & ~(1u << ch);
    if (others != 0) context_.NotifyChannelsChanged(others);
}

void DynamicsPage::TextEntered(int ch, Param param) {
    if (contextGone_) return;
    const Control* c = ControlOf(ch, param);
    if (c == nullptr) return;
    const ParamSpec& spec = Spec(param);
    // A slider's live minimum and maximum are used; arrows use the table range.
    const StepRange range = c->slider != nullptr ? StepRange{c->slider->minimum(), c->slider->maximum()} : spec.range;
    const std::optional<int> position = spec.parse(c->text->text().toStdString(), range);
    // SetValue fires valueChanged, so ParamChanged writes the model and sets the text in the
    // control's own format before the next line replaces it. Text that does not parse, or an equal
    // value, changes nothing.
    if (position && *position != c->Value()) c->SetValue(*position);  // its change writes the model
    // Whether or not the typed text parsed, the text is rewritten from the control's current
    // value, so rejected input is replaced by the value in force.
    c->text->setText(spec.typedFormat(c->Value()));
    // The cursor goes to the end of the rewritten text.
    c->text->setCursorPosition(static_cast<int>(c->text->text().size()));
}

// Column ch's controls from the model.
void DynamicsPage::RefreshColumn(const Column& column) {
    // Every control on the column is set from its record, whether or not the value changed.
    for (const Control& c : column.controls) {
        const ParamSpec& spec = Spec(c.param);
        const int position = spec.read(context_.model(), column.channel);
        {
            // Blocking both signals (one of the two pointers is null) keeps ParamChanged from
            // writing back, restarting the timer or notifying linked channels.
            const QSignalBlocker quietSlider(c.slider);
            const QSignalBlocker quietArrows(c.arrows);
            c.SetValue(position);
        }
        // The text comes from the control's value, not the read position, so a position the widget
        // clamped is shown as clamped.
        c.text->setText(spec.format(c.Value()));
    }
}

// A mouse press on any tagged widget of a column selects that column's channel and redraws its
// curve; the event is always passed on to Page.
bool DynamicsPage::eventFilter(QObject* watched, QEvent* event) {
    if (!contextGone_ && event->type() == QEvent::MouseButtonPress) {
        const int ch = Tag(watched);
        if (ColumnOf(ch) != nullptr) SelectChannel(ch);
    }
    return Page::eventFilter(watched, event);
}

// Each column heading gets the channel's name fitted to its width, with the channel title as the
// second argument.
void DynamicsPage::ShowNames() {
    for (const Column& column : columns_) {
        SetFittedText(column.name, context_.ChannelNameText(column.channel), context_.ChannelTitle(column.channel));
    }
    Retranslate();  // the accessible names carry the names too
}

// A channel not shown on this page, such as an output on the gate page, is ignored.
void DynamicsPage::Shown(int /*p*/, int ch) {
    if (ColumnOf(ch) != nullptr) SelectChannel(ch);
}

// A click draws at once rather than through the timer.
void DynamicsPage::SelectChannel(int ch) {
    channel_ = ch;
    DrawCurve(ch);
}

// The channel is stored first, so the timer's lambda draws the channel of the latest start.
void DynamicsPage::StartDisplayTimer(int ch) {
    display_ = ch;
    displayTimer_.start();
}

// ---- Display ----------------------------------------------------------------------------

void DynamicsPage::DrawCurve(int ch) {
    // Channels without a column are ignored, so the upper panel keeps its last curve.
    if (ColumnOf(ch) == nullptr) return;
    const TransferCurve curve = kind_.curve(context_.model(), ch);
    std::vector<xyplot::Point> points;
    for (const CurvePoint& p : curve.Points()) points.push_back(ToPlot(p));
    plot_->SetCurve(points);
    plot_->SetMarker(ToPlot(curve.marker));
    // ShowMeters feeds the upper bar and lamp from drawn_, so they follow the curve's channel.
    drawn_ = ch;
    ShowDrawnChannel();
}

// The heading shows the channel title; the name label adds the block's translated name after two
// spaces, and the plot's accessible names reuse that text.
void DynamicsPage::ShowDrawnChannel() {
    const QString channel = context_.ChannelTitle(drawn_);
    head_->setText(channel);
    name_->setText(channel + QStringLiteral("  ") + context_.Text(QLatin1String(kind_.blockKey)));
    SetAccessibleName(plot_, context_, Role::TransferPlot, name_->text());
    SetAccessibleName(plotArea_, context_, Role::TransferPlot, name_->text());
    SetAccessibleName(level_, context_, Role::Level, channel);
    if (lamp_ != nullptr)
        SetAccessibleName(lamp_, context_, Role::ActivityLamp, channel, context_.Text(QLatin1String(kind_.blockKey)));
}

// Every column is reread from the model; from the second refresh on, the curve is redrawn for the
// first channel, not the one last selected.
void DynamicsPage::Refresh() {
    for (const Column& column : columns_) RefreshColumn(column);
    // The first refresh (at start-up) keeps the construction's default curves.
    if (refreshed_) DrawCurve(kind_.firstChannel);
    refreshed_ = true;
}

// The block name is fetched once and reused for the lamp caption and every accessible name.
void DynamicsPage::Retranslate() {
    const QString block = context_.Text(QLatin1String(kind_.blockKey));
    if (lampCaption_ != nullptr) lampCaption_->setText(block);
    for (const Column& column : columns_) {
        const QString suffix = context_.ChannelTitle(column.channel);
        SetAccessibleName(column.name, context_, Role::Heading, suffix);
        SetAccessibleName(column.level, context_, Role::Level, suffix);
        if (column.lamp != nullptr) SetAccessibleName(column.lamp, context_, Role::ActivityLamp, suffix, block);
        for (const Control& c : column.controls) {
            const QString caption = context_.Text(QLatin1String(Spec(c.param).captionKey));
            c.caption->setText(caption);
            const QString what = block + QLatin1Char(' ') + caption;
            SetAccessibleName(c.slider != nullptr ? static_cast<QWidget*>(c.slider) : c.arrows, context_, Role::Parameter,
                              suffix, what);
            SetAccessibleName(c.text, context_, Role::ParameterValue, suffix, what);
        }
        // Captions are placed after their new text is set, because their widths come from that
        // text.
        PlaceCaptions(column);
    }
    ShowDrawnChannel();
}

// Only the plot area, name label, upper bar, lamp and scale follow the window; the columns keep
// the positions set in BuildColumn.
void DynamicsPage::Layout(const FormGeometry& g) {
    Page::Layout(g);
    plotArea_->setGeometry(kind_.plotLeft, kChartTop, g.W - kind_.plotWidthLess, g.H - 497);
    name_->move(g.W - kind_.nameLeftLess, name_->y());
    // The bar takes a ninth of the height change at its top and eight ninths in its height, so its
    // bottom moves by the whole change: with dh 90, the top is 53 and the height 265, ending at
    // 318 = 43 + 185 + 90.
    const int barTop = g.dh / 9 + kBarTop;
    const int barHeight = g.dh * 8 / 9 + kBarHeight;
    level_->setGeometry(kBarLeft, barTop, 20, barHeight);
    if (lamp_ != nullptr) {
        lamp_->setGeometry(kBarLeft + 110, barTop, 20, 20);
        lampCaption_->setGeometry(kBarLeft + 136, barTop, 300, 20);
    }
    const int n = static_cast<int>(scale_.size());
    for (int k = 0; k < n; ++k) {
        // Each figure beside the middle of its segment.
        scale_[static_cast<std::size_t>(k)]->setGeometry(kBarLeft + 24, barTop + (2 * k + 1) * barHeight / (2 * n) - 7, 36, 14);
    }
}

void DynamicsPage::ShowMeters(const MeterFrame& meters) {
    for (const Column& column : columns_) {
        const auto c = static_cast<std::size_t>(column.channel);
        // Each column's bar takes the meter position of its own channel.
        column.level->SetPosition(meters.position[c]);
        if (column.lamp != nullptr) {
            // Only output columns have a lamp, so subtracting kInputCount gives the output index
            // the lamp functions use.
            const std::size_t out = c - kInputCount;
            column.lamp->SetPosition(kind_.lampActive != nullptr && kind_.lampActive(meters, out) ? 1 : 0);
        }
    }
    // The upper panel's bar and lamp belong to the channel named above them.
    if (const Column* shown = ColumnOf(drawn_)) {
        // The upper bar and lamp copy the drawn channel's column rather than reading the meters
        // again.
        level_->SetPosition(shown->level->Position());
        if (lamp_ != nullptr && shown->lamp != nullptr) lamp_->SetPosition(shown->lamp->Position());
    }
}

}  // namespace merida

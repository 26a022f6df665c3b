#include "ui/pages/DynamicsPage.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>
#include <array>
#include <span>

#include "controls/LProgressBar.h"
#include "controls/TXYPlot.h"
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

struct ParamSpec {
    Param param;
    const char* stem;        // control names: "is" / "ud" / "cvd" / "lb" + stem + channel
    const char* captionKey;
    StepRange range;         // control positions
};

constexpr StepRange kGateThresholdPositions{-kThresholdOffset, kMaxGateThreshold - kThresholdOffset};
constexpr StepRange kDynThresholdPositions{-kThresholdOffset, kMaxDynThreshold - kThresholdOffset};

constexpr std::array kGateParams{
    ParamSpec{Param::Threshold, "GateThreshold", "SID_COMP_THRESHOLD", kGateThresholdPositions},
    ParamSpec{Param::Attack, "GateAttack", "SID_COMP_ATTACK", kGateAttackRange},
    ParamSpec{Param::Release, "GateRelease", "SID_COMP_RELEASE", kGateReleaseRange},
    ParamSpec{Param::Hold, "GateHold", "SID_GATE_HOLD", kGateHoldRange},
};
constexpr std::array kCompParams{
    ParamSpec{Param::Threshold, "CompThreshold", "SID_COMP_THRESHOLD", kDynThresholdPositions},
    ParamSpec{Param::Attack, "CompAttack", "SID_COMP_ATTACK", kDynAttackRange},
    ParamSpec{Param::Release, "CompRelease", "SID_COMP_RELEASE", kDynReleaseRange},
    ParamSpec{Param::Ratio, "CompRatio", "SID_COMP_RATIO", kRatioRange},
    ParamSpec{Param::Knee, "CompKnee", "SID_COMP_KNEE", kKneeRange},
};
constexpr std::array kLimitParams{
    ParamSpec{Param::Threshold, "LimitThreshold", "SID_COMP_THRESHOLD", kDynThresholdPositions},
    ParamSpec{Param::Attack, "LimitAttack", "SID_COMP_ATTACK", kDynAttackRange},
    ParamSpec{Param::Release, "LimitRelease", "SID_COMP_RELEASE", kDynReleaseRange},
    ParamSpec{Param::Knee, "LimitKnee", "SID_COMP_KNEE", kKneeRange},
};

bool IsArrows(Param p) { return p == Param::Ratio || p == Param::Knee; }

}  // namespace

struct DynamicsKind {
    int page;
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

constexpr std::array<DynamicsKind, 3> kKinds{{
    {page::kGate, 0, kInputCount, kGateParams, "lbGate", "lbHeadGateIn", "lbGateName", "pnPlotGate", "ipGate",
     "pbLevelGateIn", nullptr, "SID_GATE", 287, 315, 366, 268},
    {page::kComp, kInputCount, kOutputCount, kCompParams, "lbComp", "lbHeadCompOut", "lbCompName", "pnPlotComp",
     "ipComp", "pbLevelCompOut", "pbLimitCompOut", "SID_COMP", 510, 538, 587, 132},
    {page::kLimit, kInputCount, kOutputCount, kLimitParams, "lbLimit", "lbHeadLimitOut", "lbLimitName",
     "pnPlotLimit", "ipLimit", "pbLevelLimitOut", "pbLimitLimitOut", "SID_LIMIT", 510, 538, 587, 132},
}};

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
constexpr std::array<const char*, 8> kOutputScale{"Clip", "+12", "+5", "+0", "-5", "-10", "-20", "-50"};

void SetupLevelBar(LProgressBar* bar, bool input) {
    if (input) {
        bar->SetZones(1, 2, 6);
        bar->SetMax(9);
    } else {
        bar->SetZones(1, 3, 4);
        bar->SetMax(8);
    }
}

void SetupLamp(LProgressBar* lamp) {
    lamp->SetZones(0, 1, 0);
    lamp->SetMax(1);
    lamp->SetSecondColor(LProgressBar::kLampDark);
    lamp->SetLSecondColor(LProgressBar::kLampLit);
}

// Eight output columns share the page: their captions and texts are a size smaller.
QFont SmallFont(const QWidget* w, bool narrow = false) {
    QFont f = w->font();
    f.setPointSize(narrow ? 7 : 8);
    return f;
}

// The three sliders of an output column: the threshold text is the widest.
constexpr std::array<int, 3> kOutputSubWidths{48, 42, 42};

xyplot::Point ToPlot(CurvePoint p) { return {p.x, p.y}; }

}  // namespace

int DynamicsPage::Control::Value() const { return slider != nullptr ? slider->value() : arrows->value(); }

void DynamicsPage::Control::SetValue(int v) const {
    if (slider != nullptr) slider->setValue(v);
    else arrows->setValue(v);
}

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
    plotArea_->setGeometry(kind_.plotLeft, kChartTop, kDesignWidth - kind_.plotWidthLess, kDesignHeight - 497);
    plot_ = new TXYPlot(plotArea_);
    plot_->setObjectName(QLatin1String(kind_.plot));
    plotArea_->layout()->addWidget(plot_);

    const bool input = kind_.page == page::kGate;
    level_ = new LProgressBar(upper());
    level_->setObjectName(QLatin1String(kind_.level));
    SetupLevelBar(level_, input);
    const auto scale = input ? std::span<const char* const>(kInputScale) : std::span<const char* const>(kOutputScale);
    for (const char* text : scale) {
        QLabel* label = MakeLabel(QString(), QLatin1String(text), upper());
        label->setFont(SmallFont(label));
        scale_.push_back(label);
    }
    if (kind_.lamp != nullptr) {
        lamp_ = new LProgressBar(upper());
        lamp_->setObjectName(QLatin1String(kind_.lamp));
        SetupLamp(lamp_);
        lampCaption_ = MakeLabel(QString(), QString(), upper());
    }

    connect(&context_, &QObject::destroyed, this, [this] {
        contextGone_ = true;
        displayTimer_.stop();
    });
    displayTimer_.setSingleShot(true);
    displayTimer_.setInterval(1);
    connect(&displayTimer_, &QTimer::timeout, this, [this] { DrawCurve(display_); });

    for (int i = 0; i < kind_.channelCount; ++i) BuildColumn(kind_.firstChannel + i);

    // Before any refresh: a gate at -90 dB, a 1:1 line for compressor and limiter.
    const TransferCurve start = input ? DefaultGateCurve() : UnityCurve();
    std::vector<xyplot::Point> points;
    for (const CurvePoint& pt : start.Points()) points.push_back(ToPlot(pt));
    plot_->SetCurve(points);
    plot_->SetMarker(ToPlot(start.marker));
    Layout(FormGeometry{kDesignWidth, kDesignHeight, 0, 0, 0});
}

void DynamicsPage::BuildColumn(int ch) {
    const QString suffix = ChannelSuffix(ch);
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

    // Sliders side by side; their captions take two rows so that long captions
    // ("Threshold") may reach over the neighbouring slider.
    const int sliderCount = gate ? 4 : 3;
    const int gateSubWidth = 56;
    const bool narrow = !gate;
    int sliderIndex = 0;
    int x = left;
    int arrowsRow = 0;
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
        connect(c.text, &QLineEdit::editingFinished, this, [this, ch, param] { TextEntered(ch, param); });
        if (!IsArrows(spec.param)) {
            const int subWidth = gate ? gateSubWidth : kOutputSubWidths[static_cast<std::size_t>(sliderIndex)];
            const int captionWidth = subWidth + 24;
            const int captionLeft = sliderIndex == 0 ? x : sliderIndex == sliderCount - 1 ? x + subWidth - captionWidth
                                                                                          : x - 12;
            // Output columns are narrow: only the threshold caption takes the upper row.
            const int row = gate ? sliderIndex % 2 : (sliderIndex == 0 ? 0 : 1);
            c.caption->setGeometry(captionLeft, 24 + row * 14, captionWidth, 14);
            c.caption->setAlignment(sliderIndex == 0 ? Qt::AlignLeft | Qt::AlignVCenter
                                    : sliderIndex == sliderCount - 1 ? Qt::AlignRight | Qt::AlignVCenter
                                                                     : Qt::AlignCenter);
            c.text->setGeometry(x, 54, subWidth - 2, 20);
            c.slider = new QSlider(Qt::Vertical, lower());
            c.slider->setObjectName(QStringLiteral("is") + stem + suffix);
            c.slider->setRange(spec.range.min, spec.range.max);
            c.slider->setPageStep(10);
            c.slider->setGeometry(x + (subWidth - 2) / 2 - 10, 78, 20, gate ? 190 : 128);
            SetTag(c.slider, ch);
            c.slider->installEventFilter(this);
            connect(c.slider, &QSlider::valueChanged, this, [this, ch, param](int v) { ParamChanged(ch, param, v); });
            ++sliderIndex;
            x += subWidth;
        } else {
            const int y = 212 + arrowsRow * 24;
            c.caption->setGeometry(left, y, 40, 20);
            c.text->setGeometry(left + 38, y, 48, 20);
            c.arrows = new QSpinBox(lower());
            c.arrows->setObjectName(QStringLiteral("ud") + stem + suffix);
            c.arrows->setRange(spec.range.min, spec.range.max);
            // Only the arrows show: the text beside them is the value's display and entry.
            c.arrows->setGeometry(left + 86, y, 18, 20);
            c.arrows->setStyleSheet(QStringLiteral("QSpinBox { color: transparent; selection-color: transparent; "
                                                   "selection-background-color: transparent; }"));
            SetTag(c.arrows, ch);
            c.arrows->installEventFilter(this);
            connect(c.arrows, &QSpinBox::valueChanged, this, [this, ch, param](int v) { ParamChanged(ch, param, v); });
            ++arrowsRow;
        }
        column.controls.push_back(c);
    }

    column.level = new LProgressBar(lower());
    // The bars' stems already say "In" or "Out": pbLevelGateInA, pbLevelCompOut1.
    const QString letterOrNumber = ChannelLetterOrNumber(ch);
    column.level->setObjectName(QLatin1String(kind_.level) + letterOrNumber);
    SetupLevelBar(column.level, gate);
    if (gate) {
        column.level->setGeometry(left + sliderCount * gateSubWidth + 4, 78, 14, 190);
    } else {
        column.level->setGeometry(left + 106, 212, 9, 44);
        column.lamp = new LProgressBar(lower());
        column.lamp->setObjectName(QLatin1String(kind_.lamp) + letterOrNumber);
        SetupLamp(column.lamp);
        column.lamp->setGeometry(left + 117, 212, 9, 44);
    }
    columns_.push_back(std::move(column));
}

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

// ---- Model ------------------------------------------------------------------------------

int DynamicsPage::Position(int ch, Param param) const {
    const LUnitControl& model = context_.model();
    switch (kind_.page) {
        case page::kGate: {
            const GateParams g = model.GetGate(ch);
            switch (param) {
                case Param::Threshold: return g.threshold - kThresholdOffset;
                case Param::Attack: return g.attack;
                case Param::Release: return g.release;
                case Param::Hold: return g.hold;
                default: return 0;
            }
        }
        case page::kComp: {
            const CompParams c = model.GetComp(ch);
            switch (param) {
                case Param::Threshold: return c.threshold - kThresholdOffset;
                case Param::Attack: return c.attack;
                case Param::Release: return c.release;
                case Param::Ratio: return c.ratio;
                case Param::Knee: return c.knee;
                default: return 0;
            }
        }
        default: {
            const LimitParams l = model.GetLimit(ch);
            switch (param) {
                case Param::Threshold: return l.threshold - kThresholdOffset;
                case Param::Attack: return l.attack;
                case Param::Release: return l.release;
                case Param::Knee: return l.knee;
                default: return 0;
            }
        }
    }
}

void DynamicsPage::WriteRecord(int ch, Param param, int position) {
    LUnitControl& model = context_.model();
    const auto word = static_cast<std::uint16_t>(param == Param::Threshold ? position + kThresholdOffset : position);
    switch (kind_.page) {
        case page::kGate: {
            GateParams g = model.GetGate(ch);
            if (param == Param::Threshold) g.threshold = word;
            if (param == Param::Attack) g.attack = word;
            if (param == Param::Release) g.release = word;
            if (param == Param::Hold) g.hold = word;
            model.SetGate(ch, g);
            break;
        }
        case page::kComp: {
            CompParams c = model.GetComp(ch);
            if (param == Param::Threshold) c.threshold = word;
            if (param == Param::Attack) c.attack = word;
            if (param == Param::Release) c.release = word;
            if (param == Param::Ratio) c.ratio = word;
            if (param == Param::Knee) c.knee = word;
            model.SetComp(ch, c);
            break;
        }
        default: {
            LimitParams l = model.GetLimit(ch);
            if (param == Param::Threshold) l.threshold = word;
            if (param == Param::Attack) l.attack = word;
            if (param == Param::Release) l.release = word;
            if (param == Param::Knee) l.knee = word;
            model.SetLimit(ch, l);
            break;
        }
    }
}

QString DynamicsPage::FormatValue(Param param, int position) const {
    switch (param) {
        case Param::Threshold: return QString::fromStdString(FormatThreshold(position + kThresholdOffset));
        case Param::Ratio: return QString::fromStdString(FormatRatio(position));
        case Param::Knee: return QString::fromStdString(FormatKnee(position));
        default:
            return QString::fromStdString(kind_.page == page::kGate ? FormatGateTime(position) : FormatDynTime(position));
    }
}

// ---- Editing ----------------------------------------------------------------------------

void DynamicsPage::ParamChanged(int ch, Param param, int v) {
    if (contextGone_ || context_.model().IsSendingSuppressed()) return;
    const Control* edited = ControlOf(ch, param);
    if (edited == nullptr) return;
    const bool drawsCurve = param == Param::Threshold || param == Param::Knee || param == Param::Ratio;
    if (kind_.page == page::kComp) {
        channel_ = ch;
        StartDisplayTimer(ch);
        if (IsArrows(param)) edited->text->setText(FormatValue(param, v));
    } else {
        edited->text->setText(FormatValue(param, v));
        channel_ = ch;
        if (kind_.page == page::kLimit && drawsCurve) StartDisplayTimer(ch);
    }

    WriteRecord(ch, param, v);
    // The gate curve reads the record just written.
    if (kind_.page == page::kGate) DrawCurve(ch);

    // The link group's controls follow, without sending again.
    SuppressSending quiet(context_.model());
    const std::uint16_t group = context_.model().GetLinkGroup(ch);
    const int base = IsInput(ch) ? 0 : kInputCount;
    for (int i = 0; i < kind_.channelCount; ++i) {
        if ((group & (1u << i)) == 0) continue;
        if (const Control* member = ControlOf(base + i, param)) {
            member->SetValue(v);
            member->text->setText(FormatValue(param, v));
        }
    }
}

void DynamicsPage::TextEntered(int ch, Param param) {
    if (contextGone_) return;
    const Control* c = ControlOf(ch, param);
    if (c == nullptr) return;
    const std::string typed = c->text->text().toStdString();
    switch (param) {
        case Param::Threshold: {
            if (const auto position = ParseThresholdPosition(typed)) {
                const int limited = StepRange{c->slider->minimum(), c->slider->maximum()}.Clamp(*position);
                if (limited != c->Value()) c->SetValue(limited);
            }
            c->text->setText(FormatValue(param, c->Value()));
            break;
        }
        case Param::Ratio:
        case Param::Knee: {
            const auto position = param == Param::Ratio ? ParseRatio(typed) : ParseKnee(typed);
            if (position && *position != c->Value()) c->SetValue(*position);
            c->text->setText(FormatValue(param, c->Value()));
            break;
        }
        default: {
            const auto ms = ParseTimeMs(typed, StepRange{c->slider->minimum(), c->slider->maximum()});
            if (ms && *ms != c->Value() + 1) c->SetValue(*ms - 1);
            // A typed time is shown without the leading blanks of the slider's text.
            c->text->setText(QString::number(c->Value() + 1) + QStringLiteral("ms"));
            break;
        }
    }
    c->text->setCursorPosition(static_cast<int>(c->text->text().size()));
}

bool DynamicsPage::eventFilter(QObject* watched, QEvent* event) {
    if (!contextGone_ && event->type() == QEvent::MouseButtonPress) {
        const int ch = Tag(watched);
        if (ColumnOf(ch) != nullptr) SelectChannel(ch);
    }
    return Page::eventFilter(watched, event);
}

void DynamicsPage::ShowNames() {
    for (const Column& column : columns_) {
        SetFittedText(column.name, context_.ChannelNameText(column.channel), context_.ChannelTitle(column.channel));
    }
    Retranslate();  // the accessible names carry the names too
}

void DynamicsPage::Shown(int /*p*/, int ch) {
    if (ColumnOf(ch) != nullptr) SelectChannel(ch);
}

void DynamicsPage::SelectChannel(int ch) {
    channel_ = ch;
    DrawCurve(ch);
}

void DynamicsPage::StartDisplayTimer(int ch) {
    display_ = ch;
    displayTimer_.start();
}

// ---- Display ----------------------------------------------------------------------------

void DynamicsPage::DrawCurve(int ch) {
    if (ColumnOf(ch) == nullptr) return;
    TransferCurve curve;
    switch (kind_.page) {
        case page::kGate: curve = GateCurve(context_.model().GetGate(ch).threshold); break;
        case page::kComp: {
            const CompParams c = context_.model().GetComp(ch);
            curve = CompCurve(c.threshold, c.knee, c.ratio);
            break;
        }
        default: {
            const LimitParams l = context_.model().GetLimit(ch);
            curve = LimitCurve(l.threshold, l.knee);
            break;
        }
    }
    std::vector<xyplot::Point> points;
    for (const CurvePoint& p : curve.Points()) points.push_back(ToPlot(p));
    plot_->SetCurve(points);
    plot_->SetMarker(ToPlot(curve.marker));
    drawn_ = ch;
    ShowDrawnChannel();
}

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

void DynamicsPage::Refresh() {
    for (const Column& column : columns_) {
        for (const Control& c : column.controls) {
            c.SetValue(Position(column.channel, c.param));
            c.text->setText(FormatValue(c.param, c.Value()));
        }
    }
    // The first refresh (at start-up) keeps the construction's default curves.
    if (refreshed_) DrawCurve(kind_.firstChannel);
    refreshed_ = true;
}

void DynamicsPage::Retranslate() {
    const QString block = context_.Text(QLatin1String(kind_.blockKey));
    if (lampCaption_ != nullptr) lampCaption_->setText(block);
    for (const Column& column : columns_) {
        const QString suffix = context_.ChannelTitle(column.channel);
        SetAccessibleName(column.name, context_, Role::Heading, suffix);
        SetAccessibleName(column.level, context_, Role::Level, suffix);
        if (column.lamp != nullptr) SetAccessibleName(column.lamp, context_, Role::ActivityLamp, suffix, block);
        for (const Control& c : column.controls) {
            const ParamSpec* spec = nullptr;
            for (const ParamSpec& s : kind_.params)
                if (s.param == c.param) spec = &s;
            const QString caption = context_.Text(QLatin1String(spec->captionKey));
            c.caption->setText(caption);
            const QString what = block + QLatin1Char(' ') + caption;
            SetAccessibleName(c.slider != nullptr ? static_cast<QWidget*>(c.slider) : c.arrows, context_, Role::Parameter,
                              suffix, what);
            SetAccessibleName(c.text, context_, Role::ParameterValue, suffix, what);
        }
    }
    ShowDrawnChannel();
}

void DynamicsPage::Layout(const FormGeometry& g) {
    Page::Layout(g);
    plotArea_->setGeometry(kind_.plotLeft, kChartTop, g.W - kind_.plotWidthLess, g.H - 497);
    name_->move(g.W - kind_.nameLeftLess, name_->y());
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
        column.level->SetPosition(meters.position[c]);
        if (column.lamp != nullptr) {
            const std::size_t out = c - kInputCount;
            column.lamp->SetPosition((kind_.page == page::kComp ? meters.compressor[out] : meters.limiter[out]) ? 1 : 0);
        }
    }
    // The upper panel's bar and lamp belong to the channel named above them.
    if (const Column* shown = ColumnOf(drawn_)) {
        level_->SetPosition(shown->level->Position());
        if (lamp_ != nullptr && shown->lamp != nullptr) lamp_->SetPosition(shown->lamp->Position());
    }
}

}  // namespace merida

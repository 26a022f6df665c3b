#include "ui/pages/EqEditor.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSlider>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "controls/LMyFFTDrawHpLp6dB.h"
#include "controls/TMyPEQType8.h"
#include "controls/Tag.h"
#include "curves/CurveAssembly.h"
#include "curves/PeqText.h"
#include "curves/Tables.h"
#include "model/LUnitControl.h"
#include "ui/Accessibility.h"
#include "ui/DialogRunner.h"
#include "ui/EditHistory.h"
#include "ui/EditorContext.h"
#include "ui/EditorDialogs.h"
#include "ui/dialogs/TfmPeqRst.h"
#include "ui/Theme.h"
#include "ui/pages/LevelStrip.h"
#include "ui/pages/Page.h"

namespace merida {

namespace eq {

bool IsPeakLike(int type) { return type == 0 || type == 7 || type == 8; }

int QIndexAfterEdit(int type, int qIndex, int storedType, int storedQIndex) {
    const bool typeChanged = type != storedType;
    if (IsPeakLike(type)) return typeChanged ? storedQIndex : qIndex;
    if (typeChanged) return kShelfStartQIndex;
    return std::min(qIndex, kShelfMaxQIndex);
}

std::optional<PanelKey> PanelKeyStep(int key) {
    switch (key) {
    case Qt::Key_Left: return PanelKey{PanelSlider::Frequency, -1};
    case Qt::Key_Right: return PanelKey{PanelSlider::Frequency, 1};
    case Qt::Key_Plus:
    case Qt::Key_Equal: return PanelKey{PanelSlider::Q, 1};
    case Qt::Key_Minus:
    case Qt::Key_Underscore: return PanelKey{PanelSlider::Q, -1};
    case Qt::Key_Up: return PanelKey{PanelSlider::Gain, 1};
    case Qt::Key_Down: return PanelKey{PanelSlider::Gain, -1};
    default: return std::nullopt;
    }
}

int DragGainTenths(double py, double grabPy, int grabTenths, double height, chart::Range y) {
    const int limit = static_cast<int>(std::lround(chart::kDragGainLimit * 10.0));
    if (height <= 0.0 || py == grabPy) return std::clamp(grabTenths, -limit, limit);
    const double moved = (grabPy - py) / height * (y.max - y.min) * 10.0;
    if (!std::isfinite(moved)) return std::clamp(grabTenths, -limit, limit);
    return static_cast<int>(std::clamp(std::lround(grabTenths + moved), static_cast<long>(-limit), static_cast<long>(limit)));
}

}  // namespace eq

namespace {

constexpr int kFullScale = 4096;
constexpr double kTopHz = 48000.0;
constexpr int kFreqPage = 15;
constexpr int kQPage = 5;
constexpr int kGainPage = 3;
const QColor kDraggedText{0, 176, 0};
const QColor kViewChosen{255, 255, 0};
const QColor kViewOther{192, 192, 192};

// Band editor rows as they read back: the band in the model's steps.
PeqBand EditorBand(const TMyPEQType8& editor, int b) {
    PeqBand band;
    band.gain = static_cast<std::uint16_t>(kEqGainZero + std::lround(editor.GetGainValue(b) * 10.0));
    band.frequency = static_cast<std::uint16_t>(kFreqIndexRange.Clamp(HzToFreqIndex(editor.GetFreqValue(b))));
    band.q = static_cast<std::uint8_t>(kQIndexRange.Clamp(QToQIndex(editor.GetQValue(b))));
    band.type = static_cast<std::uint8_t>(std::clamp(editor.GetTypeValue(b), 0, 255));
    return band;
}

QString FromStd(const std::string& s) { return QString::fromStdString(s).trimmed(); }

void SetEditTextColour(QLineEdit* edit, const QColor& colour) {
    QPalette p = edit->palette();
    p.setColor(QPalette::Text, colour);
    edit->setPalette(p);
}

QSlider* MakeSlider(const QString& name, int ch, int max, int page, QWidget* parent) {
    auto* s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(name);
    s->setRange(0, max);
    s->setPageStep(page);
    s->setSingleStep(1);
    SetTag(s, ch);
    return s;
}

QLineEdit* MakeText(const QString& name, int ch, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    e->setAlignment(Qt::AlignCenter);
    SetTag(e, ch);
    return e;
}

QLabel* MakeCaption(const QString& name, int ch, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    SetTag(l, ch);
    return l;
}

QPushButton* MakeButton(const QString& name, int ch, bool checkable, QWidget* parent) {
    auto* b = new QPushButton(parent);
    b->setObjectName(name);
    b->setCheckable(checkable);
    SetTag(b, ch);
    return b;
}

QColor ToQColor(curves::Rgb c) { return QColor(c.r, c.g, c.b); }

}  // namespace

EqEditor::EqEditor(EditorContext& context, int ch, QWidget* upper, QFrame* chartArea, QWidget* lower, QObject* owner)
    : QObject(owner), context_(context), ch_(ch), bandCount_(PeqBandCount(ch)), suffix_(ChannelSuffix(ch)) {
    for (QTimer* t : {&tmPanelEdit_, &tmBandRedraw_, &tmHpLpCurve_}) {
        t->setSingleShot(true);
        t->setInterval(0);  // the next pass of the event loop: one redraw per burst
    }
    rebuild_.setSingleShot(true);
    rebuild_.setInterval(0);
    connect(&tmPanelEdit_, &QTimer::timeout, this, &EqEditor::PanelEditTimer);
    connect(&tmBandRedraw_, &QTimer::timeout, this, &EqEditor::BandRedrawTimer);
    connect(&tmHpLpCurve_, &QTimer::timeout, this, &EqEditor::HpLpCurveTimer);
    connect(&rebuild_, &QTimer::timeout, this, [this] {
        SuppressSending guard(context_.model());
        Refresh(false);
    });
    connect(&context_, &EditorContext::channelsChanged, this, [this](unsigned channels) {
        if ((channels & (1u << ch_)) != 0) rebuild_.start();
    });

    BuildChart(upper, chartArea);
    BuildBandEditor(lower);
    BuildPanel(lower);
    highPass_.highPass = true;
    lowPass_.highPass = false;
    BuildCrossover(highPass_, lower, 6);
    BuildCrossover(lowPass_, lower, 96);
    BuildButtons(lower);
}

EqEditor::~EqEditor() {
    // The plot outlives the chart it draws on.
    plot().SetChart(nullptr);
}

curves::Plot& EqEditor::plot() const { return context_.curves().plot(ch_); }

QPushButton* EqEditor::bandButton(int band) const {
    return band >= 0 && band < static_cast<int>(bandButtons_.size()) ? bandButtons_[static_cast<std::size_t>(band)]
                                                                      : nullptr;
}

// ---- Construction -------------------------------------------------------------------------------

void EqEditor::BuildChart(QWidget* upper, QFrame* chartArea) {
    chart_ = new LMyFFTDrawHpLp6dB(chartArea);
    chart_->setObjectName(QStringLiteral("fftDraw") + suffix_);
    SetTag(chart_, ch_);
    chart_->ApplyEditorProperties();
    chartArea->layout()->addWidget(chart_);
    plot().SetChart(chart_);
    connect(chart_, &LMyFFTDrawHpLp6dB::MouseDown, this,
            [this](LMyFFTDrawHpLp6dB*, Qt::MouseButton b, Qt::KeyboardModifiers, int x, int y) { ChartPressed(b, x, y); });
    connect(chart_, &LMyFFTDrawHpLp6dB::MouseMove, this,
            [this](LMyFFTDrawHpLp6dB*, Qt::MouseButtons, Qt::KeyboardModifiers, int x, int y) { ChartMoved(x, y); });
    connect(chart_, &LMyFFTDrawHpLp6dB::MouseUp, this,
            [this](LMyFFTDrawHpLp6dB*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { ChartReleased(); });
    connect(chart_, &LMyFFTDrawHpLp6dB::MouseDoubleClick, this,
            [this](LMyFFTDrawHpLp6dB*, Qt::MouseButton b, Qt::KeyboardModifiers, int x, int y) {
                ChartDoubleClicked(b, x, y);
            });
    connect(chart_, &LMyFFTDrawHpLp6dB::MouseWheel, this,
            [this](LMyFFTDrawHpLp6dB*, int delta, Qt::KeyboardModifiers, int x, int y) { ChartWheel(delta, x, y); });

    // The view and the overlays sit in the heading row, right of the channel's title.
    showGain_ = new QRadioButton(QStringLiteral("Mag"), upper);
    showGain_->setObjectName(QStringLiteral("rbShowGain") + suffix_);
    showPhase_ = new QRadioButton(QStringLiteral("Phase"), upper);
    showPhase_->setObjectName(QStringLiteral("rbShowPhase") + suffix_);
    viewGroup_ = new QButtonGroup(this);
    int x = 140;
    for (QRadioButton* r : {showGain_, showPhase_}) {
        SetTag(r, ch_);
        viewGroup_->addButton(r);
        r->setGeometry(x, 3, 72, 22);
        x += 76;
    }
    showGain_->setChecked(true);
    theme::SetTextColour(showGain_, kViewChosen);
    theme::SetTextColour(showPhase_, kViewOther);
    connect(showGain_, &QRadioButton::clicked, this, [this] { ShowView(false); });
    connect(showPhase_, &QRadioButton::clicked, this, [this] { ShowView(true); });

    x = 310;
    const int first = IsInput(ch_) ? 0 : kInputCount;
    const int count = IsInput(ch_) ? kInputCount : kOutputCount;
    for (int c = first; c < first + count; ++c) {
        if (c == ch_) continue;
        const QString other = ChannelLetterOrNumber(c);
        auto* toggle = MakeButton(QStringLiteral("vrbShow") + other + suffix_, ch_, true, upper);
        toggle->setText(ChannelSuffix(c));
        toggle->setGeometry(x, 3, 58, 21);
        QPalette p = toggle->palette();
        // The curve's colour, lightened where it would not read on the button.
        p.setColor(QPalette::ButtonText, theme::ReadableOn(ToQColor(curves::TotalColour(c)), theme::kButton));
        toggle->setPalette(p);
        theme::SetDownColour(toggle, theme::kAccent);
        x += 62;
        overlays_.push_back({c, toggle});
    }
    for (const Overlay& o : overlays_) connect(o.toggle, &QPushButton::clicked, this, [this, o] { OverlayClicked(o); });
}

void EqEditor::BuildBandEditor(QWidget* lower) {
    constexpr int kLeft = 128;
    constexpr int kTop = 24;
    constexpr int kWidth = 470;  // type lists wide enough for every type name
    constexpr int kHeight = 254;
    bands_ = new TMyPEQType8(lower);
    bands_->setObjectName(QStringLiteral("peqPeq") + suffix_);
    SetTag(bands_, ch_);
    bands_->SetChannelNumber(bandCount_);
    bands_->SetTopBottomSpace(15);
    bands_->SetLabelColor(theme::kText);
    bands_->SetEditBackColor(theme::kWindow);
    bands_->SetBypassBackColor(theme::kPanel);
    bands_->setGeometry(kLeft, kTop, kWidth, kHeight);
    // Column captions over the editor's columns (the editor's layout, integer divisions).
    const int cw = (kWidth - 68) / 5;
    const std::array<int, 6> lefts{4, 40, 48 + cw, 56 + 2 * cw, 64 + 3 * cw, 78 + 4 * cw};
    const std::array<int, 6> widths{36, cw, cw, cw, cw + 8, cw - 14};
    for (std::size_t i = 0; i < columnTitles_.size(); ++i) {
        columnTitles_[i] = MakeCaption(QStringLiteral("lbEqColumn%1").arg(i) + suffix_, ch_, lower);
        columnTitles_[i]->setAlignment(Qt::AlignCenter);
        columnTitles_[i]->setGeometry(kLeft + lefts[i], 6, widths[i], 18);
    }
    connect(bands_, &TMyPEQType8::changed, this, &EqEditor::BandEditorChanged);
    connect(bands_, &TMyPEQType8::editMouseDown, this,
            [this](Qt::MouseButton, Qt::KeyboardModifiers, int, int) { SelectBand(bands_->GetNowIndex(), false); });
    connect(bands_, &TMyPEQType8::peqTypeMouseWheel, this, [](QComboBox*, QWheelEvent*, bool* handled) {
        if (handled != nullptr) *handled = true;
    });
}

void EqEditor::BuildPanel(QWidget* lower) {
    constexpr int x0 = 604;
    panelTitle_ = MakeCaption(QStringLiteral("lbEqParam") + suffix_, ch_, lower);
    panelTitle_->setGeometry(x0, 6, 250, 18);
    for (int b = 0; b < bandCount_; ++b) {
        auto* button = MakeButton(QStringLiteral("rzbEq%1").arg(b + 1) + suffix_, b, true, lower);
        button->setProperty("GroupIndex", ch_ + 1);
        button->setText(QString::number(b + 1));
        button->setGeometry(x0 + b * 27, 28, 26, 24);
        QPalette p = button->palette();
        // The handle's colour, lightened where it would not read on the button.
        p.setColor(QPalette::ButtonText, theme::ReadableOn(ToQColor(curves::HandleColour(b)), theme::kButton));
        button->setPalette(p);
        theme::SetDownColour(button, theme::kAccent);
        connect(button, &QPushButton::clicked, this, [this, b] { SelectBand(b, true); });
        bandButtons_.push_back(button);
    }
    struct Row {
        QLabel** caption;
        QSlider** slider;
        QLineEdit** text;
        const char* stem;
        int max;
        int page;
    };
    const std::array<Row, 3> rows{Row{&eqFreqCaption_, &eqFreq_, &eqFreqText_, "EqFreq", kMaxFreqIndex, kFreqPage},
                                  Row{&eqBwCaption_, &eqBw_, &eqBwText_, "EqBw", kMaxQIndex, kQPage},
                                  Row{&eqGainCaption_, &eqGain_, &eqGainText_, "EqGain", kMaxEqGain, kGainPage}};
    int y = 62;
    for (const Row& r : rows) {
        const QString stem = QLatin1String(r.stem) + suffix_;
        *r.caption = MakeCaption(QStringLiteral("lb") + stem, ch_, lower);
        (*r.caption)->setGeometry(x0, y, 46, 22);
        *r.slider = MakeSlider(QStringLiteral("is") + stem, ch_, r.max, r.page, lower);
        (*r.slider)->setGeometry(x0 + 48, y, 120, 22);
        *r.text = MakeText(QStringLiteral("cvd") + stem, ch_, lower);
        (*r.text)->setGeometry(x0 + 172, y, 78, 22);
        y += 32;
    }
    eqFreqText_->installEventFilter(this);
    connect(eqFreq_, &QSlider::valueChanged, this, [this](int v) { PanelChanged(eq::PanelSlider::Frequency, v); });
    connect(eqBw_, &QSlider::valueChanged, this, [this](int v) { PanelChanged(eq::PanelSlider::Q, v); });
    connect(eqGain_, &QSlider::valueChanged, this, [this](int v) { PanelChanged(eq::PanelSlider::Gain, v); });
    keyHelp_ = MakeCaption(QStringLiteral("lbFftParam") + suffix_, ch_, lower);
    keyHelp_->setWordWrap(true);
    keyHelp_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    keyHelp_->setGeometry(x0, 156, 250, 64);
    keyHelp_->hide();
}

void EqEditor::BuildCrossover(Crossover& x, QWidget* lower, int top) {
    constexpr int x0 = 862;
    // The high-pass filter cuts the lows: its controls are the "LowCut" ones.
    const QString stem = x.highPass ? QStringLiteral("LowCut") : QStringLiteral("HighCut");
    x.caption = MakeCaption(QStringLiteral("lb") + stem + QStringLiteral("Freq") + suffix_, ch_, lower);
    x.caption->setGeometry(x0, top, 64, 22);
    x.text = MakeText(QStringLiteral("cvd") + stem + QStringLiteral("Freq") + suffix_, ch_, lower);
    x.text->setGeometry(x0 + 66, top, 72, 22);
    x.bypass = MakeButton(QStringLiteral("rzb") + stem + QStringLiteral("Bypass") + suffix_, ch_, true, lower);
    x.bypass->setGeometry(x0 + 142, top, 58, 22);
    theme::SetDownColour(x.bypass, theme::kMuteDown);
    x.slider = MakeSlider(QStringLiteral("is") + stem + QStringLiteral("Freq") + suffix_, ch_, kMaxFreqIndex, kFreqPage,
                          lower);
    x.slider->setGeometry(x0, top + 28, 200, 22);
    x.slopeCaption = MakeCaption(QStringLiteral("lb") + stem + QStringLiteral("Slop") + suffix_, ch_, lower);
    x.slopeCaption->setGeometry(x0, top + 56, 64, 24);
    x.slope = new QComboBox(lower);
    x.slope->setObjectName(QStringLiteral("rzc") + stem + QStringLiteral("Slop") + suffix_);
    SetTag(x.slope, ch_);
    for (int s = 1; s < curves::kSlopeCount; ++s) {
        const std::string_view name = curves::SlopeNames[static_cast<std::size_t>(s)];
        x.slope->addItem(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
    }
    x.slope->setGeometry(x0 + 66, top + 56, 100, 24);
    x.slope->installEventFilter(this);
    Crossover* px = &x;
    connect(x.slider, &QSlider::valueChanged, this, [this, px](int position) { CrossoverFrequencyChanged(*px, position); });
    // A frequency may be typed, as in the band editor ("2k", "120Hz"); out of range it is
    // brought to the nearest limit, and the box then shows what the slider holds.
    x.text->setReadOnly(false);
    connect(x.text, &QLineEdit::editingFinished, this, [this, px] { CrossoverTyped(*px); });
    connect(x.slope, &QComboBox::currentIndexChanged, this, [this, px](int) { CrossoverSlopeChanged(*px); });
    connect(x.bypass, &QPushButton::clicked, this, [this, px] { CrossoverSlopeChanged(*px); });
    x.text->setText(FromStd(FormatFrequency(x.slider->value())));
}

void EqEditor::BuildButtons(QWidget* lower) {
    constexpr int x0 = 862;
    showAll_ = MakeButton(QStringLiteral("vrbEqShowAll") + suffix_, ch_, true, lower);
    showAll_->setGeometry(x0, 192, 200, 26);
    theme::SetDownColour(showAll_, theme::kAccent);
    reset_ = MakeButton(QStringLiteral("vrbEqReset") + suffix_, ch_, false, lower);
    reset_->setGeometry(x0, 224, 98, 26);
    bypass_ = MakeButton(QStringLiteral("vrbEqBypass") + suffix_, ch_, true, lower);
    bypass_->setGeometry(x0 + 102, 224, 98, 26);
    theme::SetDownColour(bypass_, theme::kMuteDown);
    connect(showAll_, &QPushButton::clicked, this, [this](bool down) {
        chart_->SetParameterDisplay(down);
        chart_->update();
    });
    connect(reset_, &QPushButton::clicked, this, &EqEditor::ResetClicked);
    connect(bypass_, &QPushButton::clicked, this, &EqEditor::EqBypassClicked);
}

bool EqEditor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == eqFreqText_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const std::optional<eq::PanelKey> step = eq::PanelKeyStep(key->key());
        if (!step) return false;
        QSlider* slider = step->slider == eq::PanelSlider::Frequency ? eqFreq_
                          : step->slider == eq::PanelSlider::Q       ? eqBw_
                                                                     : eqGain_;
        if (slider->isEnabled()) slider->setValue(slider->value() + step->step);  // the slider stops at its ends
        return true;
    }
    if (event->type() == QEvent::Wheel && (watched == highPass_.slope || watched == lowPass_.slope)) {
        event->accept();
        return true;  // the wheel never changes a slope
    }
    return QObject::eventFilter(watched, event);
}

// ---- Captions -------------------------------------------------------------------------------

void EqEditor::Retranslate() {
    const QStringList titles =
        context_.Text(std::string_view("SID_EQ_PARAM_TITLE")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (std::size_t i = 0; i < columnTitles_.size(); ++i) {
        columnTitles_[i]->setText(static_cast<qsizetype>(i) < titles.size() ? titles[static_cast<qsizetype>(i)] : QString());
    }
    for (int t = 0; t < TMyPEQType8::kTypeCount; ++t) {
        bands_->SetEqTypeString(context_.Text(QStringLiteral("SID_EQ_TYPE%1").arg(t)), t);
    }
    bands_->SetBypassString(context_.Text(std::string_view("SID_EQ_BYPASS")));
    bands_->ChangeLanguage();
    panelTitle_->setText(context_.Text(std::string_view("SID_EQ_PARAM")));
    const QString freq = context_.Text(std::string_view("SID_EQ_FREQ"));
    const QString q = context_.Text(std::string_view("SID_EQ_BW"));
    const QString gain = context_.Text(std::string_view("SID_EQ_GAIN"));
    eqFreqCaption_->setText(freq);
    eqBwCaption_->setText(q);
    eqGainCaption_->setText(gain);
    // One line per key group (frequency, Q, gain), as the groups are spaced in the text.
    keyHelp_->setText(context_.Text(std::string_view("SID_PARAM_KEY"))
                          .split(QRegularExpression(QStringLiteral("\\s{3,}")), Qt::SkipEmptyParts)
                          .join(QLatin1Char('\n')));
    SetAccessibleName(bands_, context_, Role::Parameter, suffix_, context_.Text(std::string_view("SID_EQ_PARAM")));
    for (int b = 0; b < bandCount_; ++b) {
        const QString n = QString::number(b + 1);
        SetAccessibleName(bandButton(b), context_, Role::PeqBandSelect, suffix_, n);
        SetAccessibleName(bands_->FreqBox(b), context_, Role::PeqBandFrequency, suffix_, n);
        SetAccessibleName(bands_->QBox(b), context_, Role::PeqBandQ, suffix_, n);
        SetAccessibleName(bands_->GainBox(b), context_, Role::PeqBandGain, suffix_, n);
        SetAccessibleName(bands_->TypeList(b), context_, Role::PeqBandType, suffix_, n);
        SetAccessibleName(bands_->BypassButton(b), context_, Role::PeqBandBypass, suffix_, n);
    }
    SetAccessibleName(eqFreq_, context_, Role::EqPanel, suffix_, freq);
    SetAccessibleName(eqBw_, context_, Role::EqPanel, suffix_, q);
    SetAccessibleName(eqGain_, context_, Role::EqPanel, suffix_, gain);
    SetAccessibleName(eqFreqText_, context_, Role::EqPanelValue, suffix_, freq);
    SetAccessibleName(eqBwText_, context_, Role::EqPanelValue, suffix_, q);
    SetAccessibleName(eqGainText_, context_, Role::EqPanelValue, suffix_, gain);
    for (Crossover* x : {&highPass_, &lowPass_}) {
        const QString name = context_.Text(std::string_view(x->highPass ? "SID_HPF" : "SID_LPF"));
        x->caption->setText(name);
        x->slopeCaption->setText(context_.Text(std::string_view("SID_HLP_SLOP")));
        x->bypass->setText(context_.Text(std::string_view("SID_HLP_BYPASS")));
        SetAccessibleName(x->slider, context_, Role::Crossover, suffix_, name);
        SetAccessibleName(x->text, context_, Role::CrossoverValue, suffix_, name);
        SetAccessibleName(x->slope, context_, Role::CrossoverSlope, suffix_, name);
        SetAccessibleName(x->bypass, context_, Role::CrossoverBypass, suffix_, name);
    }
    showAll_->setText(context_.Text(std::string_view("SID_SHOW_ALL_EQ")));
    reset_->setText(context_.Text(std::string_view("SID_RESET_EQ")));
    bypass_->setText(context_.Text(std::string_view("SID_BYPASS_EQ")));
    SetAccessibleName(showAll_, context_, Role::EqShowAll, suffix_);
    SetAccessibleName(reset_, context_, Role::EqReset, suffix_);
    SetAccessibleName(bypass_, context_, Role::EqBypass, suffix_);
    showGain_->setText(context_.Text(std::string_view("SID_VIEW_MAG")));
    showPhase_->setText(context_.Text(std::string_view("SID_VIEW_PHASE")));
    SetAccessibleName(showGain_, context_, Role::MagnitudeView, suffix_);
    SetAccessibleName(showPhase_, context_, Role::PhaseView, suffix_);
    for (const Overlay& o : overlays_) SetAccessibleName(o.toggle, context_, Role::CurveOverlay, suffix_, ChannelSuffix(o.other));
    SetAccessibleName(chart_, context_, Role::Chart, suffix_);
    for (int b = 0; b < bandCount_; ++b) {
        chart_->SetBlockAccessibleName(b, AccessibleName(context_.texts(), Role::PeqBandSelect, suffix_, QString::number(b + 1)));
    }
    chart_->SetBlockAccessibleName(curves::HighPassSlot, AccessibleName(context_.texts(), Role::Crossover, suffix_,
                                                                        context_.Text(std::string_view("SID_HPF"))));
    chart_->SetBlockAccessibleName(curves::LowPassSlot, AccessibleName(context_.texts(), Role::Crossover, suffix_,
                                                                       context_.Text(std::string_view("SID_LPF"))));
}

void EqEditor::Layout(const FormGeometry& /*g*/) {
    // The chart fills the page's chart area and the lower panel moves as a whole.
}

// ---- Refresh from the model -------------------------------------------------------------------------

void EqEditor::Refresh(bool deselect) {
    const LUnitControl& model = context_.model();
    if (deselect) DeselectAllBands();
    for (int b = 0; b < bandCount_; ++b) ShowBandRow(b);
    const XoverParams xover = model.GetXover(ch_);
    for (Crossover* x : {&highPass_, &lowPass_}) {
        const QSignalBlocker quietSlider(x->slider);
        const QSignalBlocker quietSlope(x->slope);
        const int frequency = kFreqIndexRange.Clamp(x->highPass ? xover.highPassFrequency : xover.lowPassFrequency);
        const int slope = x->highPass ? xover.highPassType : xover.lowPassType;
        x->slider->setValue(frequency);
        x->text->setText(FromStd(FormatFrequency(frequency)));
        // A slope outside the list (from a file or unit) shows as bypassed.
        const bool bypassed = slope <= 0 || slope >= curves::kSlopeCount;
        if (!bypassed) x->slope->setCurrentIndex(slope - 1);
        x->bypass->setChecked(bypassed);
    }
    const bool eqBypassed = model.IsEqBypassed(ch_);
    bypass_->setChecked(eqBypassed);
    ShowBypassOverlay(*chart_, eqBypassed);

    curves::RefreshChannelCurves(plot(), ch_, model);
    ShowSelectedParameters();
    chart_->UpdateCurvePage();
}

void EqEditor::ShowNames() {
    for (const Overlay& o : overlays_) {
        o.toggle->setToolTip(context_.ChannelTitle(o.other));
        SetAccessibleName(o.toggle, context_, Role::CurveOverlay, context_.ChannelTitle(ch_), context_.ChannelTitle(o.other));
    }
}

void EqEditor::Shown() {
    // Brought up to date when the model changed this channel's curves elsewhere meanwhile
    // (its graphic EQ on the GEQ page, a linked channel, an undo).
    context_.curves().channel(ch_);
    plot().SumTotal(ch_);
    ShowSelectedParameters();
    RefreshOverlays();
}

// ---- Band selection ---------------------------------------------------------------------------------

void EqEditor::PressBandButton(int band) {
    for (int b = 0; b < bandCount_; ++b) bandButtons_[static_cast<std::size_t>(b)]->setChecked(b == band);
}

void EqEditor::ReleaseBandButtons() { PressBandButton(-1); }

void EqEditor::SelectBand(int band, bool focusPanel) {
    if (band < 0 || band >= bandCount_) return;
    PressBandButton(band);
    {
        const QSignalBlocker quiet(bands_);
        bands_->SetNowIndex(band);
    }
    ShowBand(band);
    plot().SumTotal(ch_);
    chart_->UpdateCurvePage();
    if (focusPanel) eqFreqText_->setFocus();
}

void EqEditor::DeselectAllBands() {
    ReleaseBandButtons();
    {
        const QSignalBlocker quiet(bands_);
        bands_->SetNowIndex(TMyPEQType8::kNoBand);
        bands_->SetNowIndex(-1);
    }
    ShowBandPanel(-1);
    plot().ShowBandParameters(0, 0, 0.0F, 0.0F, false);
    plot().SumTotal(ch_);
    chart_->UpdateCurvePage();
}

int EqEditor::SelectedBand() const {
    const int b = bands_->GetNowIndex();
    return b >= 0 && b < bandCount_ && bandButton(b)->isChecked() ? b : -1;
}

// The selected band's read-out, fill and panel after its curve was rebuilt; none without one.
void EqEditor::ShowSelectedParameters() {
    const int b = SelectedBand();
    if (b >= 0) {
        const PeqBand band = context_.model().GetPeqBand(ch_, b);
        plot().ShowBandParameters(band.type, b, static_cast<float>(GainStepsToDb(band.gain)),
                                  static_cast<float>(QIndexToQ(band.q)), true);
    } else {
        plot().ShowBandParameters(0, 0, 0.0F, 0.0F, false);
    }
    ShowBandPanel(b);
}

// ---- The one route of a band edit ---------------------------------------------------------------
//
// Every control that edits a band (band editor cells, panel sliders and keys, chart drag,
// double-click, wheel) builds the band's new value from the model's and hands it to EditBand,
// which applies the Q rule, writes it through the model's setter and then writes every view of
// the band from the model. Views are written with their signals blocked, so writing one never
// reaches back into an edit.

void EqEditor::EditBand(int b, PeqBand value, bool bypassed, Redraw redraw) {
    if (b < 0 || b >= bandCount_) return;
    LUnitControl& model = context_.model();
    const PeqBand stored = model.GetPeqBand(ch_, b);
    value.q = static_cast<std::uint8_t>(eq::QIndexAfterEdit(value.type, value.q, stored.type, stored.q));
    model.SetPeqBand(ch_, b, value, bypassed);
    if (!model.IsSendingSuppressed()) NotifyGroup();
    PressBandButton(b);
    {
        const QSignalBlocker quiet(bands_);
        bands_->SetNowIndex(b);
    }
    if (redraw == Redraw::Later) {
        pendingBand_ = b;
        tmBandRedraw_.start();
        return;
    }
    ShowBand(b);
    plot().SumTotal(ch_);
    chart_->UpdateCurvePage();
}

void EqEditor::BandRedrawTimer() {
    tmBandRedraw_.stop();
    if (pendingBand_ < 0 || pendingBand_ >= bandCount_) return;
    ShowBand(pendingBand_);
    plot().SumTotal(ch_);
    chart_->UpdateCurvePage();
}

// Every view of band b from the model: its band editor row, its chart slot and handle, and
// the panel and read-out when it is the selected band.
void EqEditor::ShowBand(int b) {
    ShowBandRow(b);
    const PeqBand band = context_.model().GetPeqBand(ch_, b);
    const bool bypassed = context_.model().IsPeqBandBypassed(ch_, b);
    const double gain = GainStepsToDb(band.gain);
    const double hz = FreqIndexToHz(band.frequency);
    const double q = QIndexToQ(band.q);
    if (bypassed) {
        plot().SetFilter(b, 0.0, hz, q, curves::FilterCode::Flat);
    } else {
        plot().SetFilter(b, gain, hz, q, curves::PeqCode(band.type));
    }
    plot().PlaceHandle(b, static_cast<float>(gain), curves::kHandlePeqBand);
    if (b == SelectedBand()) {
        plot().ShowBandParameters(band.type, b, static_cast<float>(gain), static_cast<float>(q), true);
        ShowBandPanel(b);
    }
}

void EqEditor::ShowBandRow(int b) {
    const PeqBand band = context_.model().GetPeqBand(ch_, b);
    const QSignalBlocker quiet(bands_);
    bands_->SetEqParamValue(b, FreqIndexToHz(band.frequency), band.q, GainStepsToDb(band.gain), band.type,
                            context_.model().IsPeqBandBypassed(ch_, b));
}

// ---- Band editor and panel --------------------------------------------------------------------------

void EqEditor::BandEditorChanged() {
    // What the user typed into a row: the row as it now reads.
    const int b = bands_->GetNowIndex();
    if (b < 0 || b >= bandCount_) return;
    EditBand(b, EditorBand(*bands_, b), bands_->GetBypassValue(b), Redraw::Now);
}

// The panel shows band b from the model; without a band (-1) its sliders are disabled and
// its boxes say that no band is selected.
void EqEditor::ShowBandPanel(int b) {
    const bool enabled = b >= 0 && b < bandCount_;
    const PeqBand band = enabled ? context_.model().GetPeqBand(ch_, b) : PeqBand{};
    for (QSlider* slider : {eqFreq_, eqBw_, eqGain_}) {
        const QSignalBlocker quiet(slider);
        slider->setEnabled(enabled);
    }
    if (enabled) {
        const QSignalBlocker quietFreq(eqFreq_);
        const QSignalBlocker quietQ(eqBw_);
        const QSignalBlocker quietGain(eqGain_);
        eqFreq_->setValue(kFreqIndexRange.Clamp(band.frequency));
        eqGain_->setValue(kEqGainRange.Clamp(band.gain));
        eqBw_->setValue(kQIndexRange.Clamp(band.q));
        eqFreqText_->setText(FromStd(FormatFrequency(eqFreq_->value())));
        eqGainText_->setText(FromStd(FormatEqGain(eqGain_->value())));
        eqBwText_->setText(FromStd(FormatQ(eqBw_->value())));
    } else {
        for (QLineEdit* text : {eqFreqText_, eqBwText_, eqGainText_}) text->setText(QStringLiteral("\u2014"));
    }
    for (QLineEdit* text : {eqFreqText_, eqBwText_, eqGainText_}) text->setEnabled(enabled);
    keyHelp_->setVisible(enabled);
    panelTitle_->setText(enabled ? context_.Text(std::string_view("SID_EQ_PARAM")) + QStringLiteral(" ") +
                                       QString::number(b + 1)
                                 : context_.Text(std::string_view("SID_EQ_PARAM")));
}

void EqEditor::PanelChanged(eq::PanelSlider which, int position) {
    const int b = SelectedBand();
    if (b < 0 || context_.model().IsSendingSuppressed()) return;
    // A burst of slider events within one pass of the event loop is one edit.
    PeqBand value = pendingPanel_ && pendingPanelBand_ == b ? *pendingPanel_ : context_.model().GetPeqBand(ch_, b);
    switch (which) {
    case eq::PanelSlider::Frequency: value.frequency = static_cast<std::uint16_t>(position); break;
    case eq::PanelSlider::Q:
        // Shelves and passes keep a Q of at most 3.0; the slider stops there.
        if (!eq::IsPeakLike(value.type) && position > eq::kShelfMaxQIndex) {
            const QSignalBlocker quiet(eqBw_);
            eqBw_->setValue(eq::kShelfMaxQIndex);
            position = eq::kShelfMaxQIndex;
        }
        value.q = static_cast<std::uint8_t>(position);
        break;
    case eq::PanelSlider::Gain: value.gain = static_cast<std::uint16_t>(position); break;
    }
    // The box follows at once; the curves once per burst of slider events.
    eqFreqText_->setText(FromStd(FormatFrequency(eqFreq_->value())));
    eqBwText_->setText(FromStd(FormatQ(eqBw_->value())));
    eqGainText_->setText(FromStd(FormatEqGain(eqGain_->value())));
    pendingPanel_ = value;
    pendingPanelBand_ = b;
    tmPanelEdit_.start();
}

void EqEditor::PanelEditTimer() {
    tmPanelEdit_.stop();
    const std::optional<PeqBand> value = std::exchange(pendingPanel_, std::nullopt);
    const int b = pendingPanelBand_;
    if (!value || b < 0 || b >= bandCount_) return;
    EditBand(b, *value, context_.model().IsPeqBandBypassed(ch_, b), Redraw::Now);
}

// ---- Chart mouse ------------------------------------------------------------------------------------

std::array<chart::HandleTarget, chart::kFirstPressTested + 1> EqEditor::HandleTargets() const {
    std::array<chart::HandleTarget, chart::kFirstPressTested + 1> targets{};
    for (int b = 0; b < bandCount_; ++b) {
        const auto gain = static_cast<float>(GainStepsToDb(context_.model().GetPeqBand(ch_, b).gain));
        targets[static_cast<std::size_t>(b)] = {true, chart_->GetBlockPos(b).x(), plot().HandleLevel(b, gain)};
    }
    for (int h : {curves::HighPassSlot, curves::LowPassSlot}) {
        targets[static_cast<std::size_t>(h)] = {true, chart_->GetBlockPos(h).x(), 0.0};
    }
    return targets;
}

// Control pixels to plot-page pixels: the chart reports where its plot page starts (the
// mouse and the handles are both in logical pixels, whatever the device pixel ratio).
QPoint EqEditor::ToPlot(int x, int y) const {
    const QRect r = chart_->PlotRect();
    return {x - r.left(), y - r.top()};
}

void EqEditor::ChartPressed(Qt::MouseButton button, int x, int y) {
    selectedHandle_ = -1;
    lastMove_ = {-1, -1};
    if (button != Qt::LeftButton) return;
    const QPoint p = ToPlot(x, y);
    const auto targets = HandleTargets();
    const chart::Range range{chart_->YMin(), chart_->YMax()};
    const int h = chart::PressedHandle(targets, bandCount_, p.x(), p.y(), chart_->GetPlotHeight(), range);
    if (h < 0) return;
    selectedHandle_ = h;
    if (h < bandCount_) {
        // The gain follows the pointer's vertical movement from here: a grab alone changes nothing.
        grabPy_ = p.y();
        grabTenths_ = context_.model().GetPeqBand(ch_, h).gain - kEqGainZero;
        SelectBand(h, true);
    }
}

void EqEditor::ChartMoved(int x, int y) {
    if (QPoint(x, y) == lastMove_) return;
    lastMove_ = {x, y};
    const QPoint p = ToPlot(x, y);
    ShowHover(p.x(), p.y());
    if (selectedHandle_ < 0) {
        const auto targets = HandleTargets();
        const chart::Range range{chart_->YMin(), chart_->YMax()};
        Qt::CursorShape shape = Qt::ArrowCursor;
        for (int h = chart::kFirstPressTested; h >= 0; --h) {
            if (chart::HandleHit(targets[static_cast<std::size_t>(h)], p.x(), p.y(), chart_->GetPlotHeight(), range, false)) {
                shape = Qt::CrossCursor;
                break;
            }
        }
        chart_->setCursor(shape);
        return;
    }
    if (selectedHandle_ < bandCount_) {
        DragBand(selectedHandle_, p.x(), p.y());
    } else if (selectedHandle_ == curves::HighPassSlot || selectedHandle_ == curves::LowPassSlot) {
        DragCrossover(selectedHandle_ == curves::HighPassSlot, p.x());
    }
}

void EqEditor::ShowHover(int px, int py) {
    const QRect r = chart_->PlotRect();
    if (px < 0 || py < 0 || px >= r.width() || py >= r.height()) {
        chart_->SetHoverText(QString());
        return;
    }
    const chart::PlotMapping& m = chart_->Mapping();
    double hz = chart::XToFrequency(m.PlotX(px), kFullScale, kTopHz);
    // Within the unit's range, the frequency a band dropped here would take.
    const int index = HzToFreqIndex(hz);
    if (kFreqIndexRange.Contains(index)) hz = FreqIndexToHz(index);
    const double level = m.PlotY(py);
    const QString value = plot().PhaseMode() ? QString::asprintf("%+.0f\u00B0", level * 10.0)
                                             : QString::asprintf("%+.1fdB", level);
    chart_->SetHoverText(FromStd(FormatFrequencyHz(hz)) + QStringLiteral("  ") + value);
}

void EqEditor::DragBand(int band, int px, int py) {
    const chart::DragPoint d = chart::DragAt(chart_->Mapping(), px, py, kFullScale, kTopHz);
    const chart::Range range{chart_->YMin(), chart_->YMax()};
    PeqBand value = context_.model().GetPeqBand(ch_, band);
    value.frequency = static_cast<std::uint16_t>(kFreqIndexRange.Clamp(HzToFreqIndex(d.frequency)));
    value.gain = static_cast<std::uint16_t>(
        kEqGainZero + eq::DragGainTenths(py, grabPy_, grabTenths_, chart_->GetPlotHeight(), range));
    EditBand(band, value, context_.model().IsPeqBandBypassed(ch_, band), Redraw::Later);
    eqFreqText_->setFocus();
}

void EqEditor::DragCrossover(bool highPass, int px) {
    Crossover& x = CrossoverOf(highPass);
    const chart::DragPoint d = chart::DragAt(chart_->Mapping(), px, 0, kFullScale, kTopHz);
    const int index = kFreqIndexRange.Clamp(HzToFreqIndex(d.frequency));
    {
        const QSignalBlocker quiet(x.slider);
        x.slider->setValue(index);
    }
    x.text->setText(FromStd(FormatFrequency(index)));
    const int slope = SlopeOf(x);
    pendingHighPass_ = highPass;
    tmHpLpCurve_.start();
    SendCrossover(x, index, slope);
    // A band stays current but loses its marking while a crossover moves.
    const int b = bands_->GetNowIndex();
    if (b != TMyPEQType8::kNoBand) {
        ReleaseBandButtons();
        const QSignalBlocker quiet(bands_);
        bands_->SetNowIndex(-1);
        ShowBandPanel(-1);
    }
    SetCrossoverTextColour(x, true);
}

void EqEditor::ChartReleased() {
    SetCrossoverTextColour(highPass_, false);
    SetCrossoverTextColour(lowPass_, false);
    selectedHandle_ = -1;
}

void EqEditor::ChartDoubleClicked(Qt::MouseButton button, int x, int y) {
    // Whatever the first click of the pair began ends here.
    selectedHandle_ = -1;
    lastMove_ = {-1, -1};
    if (button != Qt::LeftButton) return;
    const QPoint p = ToPlot(x, y);
    const chart::Range range{chart_->YMin(), chart_->YMax()};
    const int h = chart::PressedHandle(HandleTargets(), bandCount_, p.x(), p.y(), chart_->GetPlotHeight(), range);
    if (h < 0 || h >= bandCount_) return;
    SelectBand(h, true);
    PeqBand value = context_.model().GetPeqBand(ch_, h);
    value.gain = static_cast<std::uint16_t>(kEqGainZero);
    EditBand(h, value, context_.model().IsPeqBandBypassed(ch_, h), Redraw::Now);
}

void EqEditor::ChartWheel(int delta, int x, int y) {
    const int b = SelectedBand();
    if (delta == 0 || b < 0) return;
    const QPoint p = ToPlot(x, y);
    const auto targets = HandleTargets();
    const chart::Range range{chart_->YMin(), chart_->YMax()};
    if (!chart::HandleHit(targets[static_cast<std::size_t>(b)], p.x(), p.y(), chart_->GetPlotHeight(), range, false))
        return;
    PeqBand value = context_.model().GetPeqBand(ch_, b);
    int next = kQIndexRange.Clamp(value.q + (delta > 0 ? 1 : -1));
    if (!eq::IsPeakLike(value.type)) next = std::min(next, eq::kShelfMaxQIndex);
    if (next == value.q) return;
    value.q = static_cast<std::uint8_t>(next);
    EditBand(b, value, context_.model().IsPeqBandBypassed(ch_, b), Redraw::Now);
}

// ---- Crossovers -------------------------------------------------------------------------------------

int EqEditor::SlopeOf(const Crossover& x) const { return x.bypass->isChecked() ? 0 : x.slope->currentIndex() + 1; }

void EqEditor::SendCrossover(const Crossover& x, int position, int slope) {
    if (x.highPass) {
        context_.model().SetHighPass(ch_, position, slope);
    } else {
        context_.model().SetLowPass(ch_, position, slope);
    }
    if (!context_.model().IsSendingSuppressed()) NotifyGroup();
}

void EqEditor::CrossoverFrequencyChanged(Crossover& x, int position) {
    if (context_.model().IsSendingSuppressed()) return;
    x.text->setText(FromStd(FormatFrequency(position)));
    pendingHighPass_ = x.highPass;
    tmHpLpCurve_.start();
    SendCrossover(x, position, SlopeOf(x));
}

void EqEditor::CrossoverTyped(Crossover& x) {
    if (const std::optional<int> position = curves::ReadTypedFrequency(x.text->text().toStdString())) {
        const int index = kFreqIndexRange.Clamp(*position - curves::kBandFreqPositionMin);
        if (index != x.slider->value()) x.slider->setValue(index);  // its change writes the model
    }
    x.text->setText(FromStd(FormatFrequency(x.slider->value())));
}

void EqEditor::CrossoverSlopeChanged(Crossover& x) {
    const int slope = SlopeOf(x);
    const int slot = x.highPass ? curves::HighPassSlot : curves::LowPassSlot;
    plot().BuildCrossoverCurve(x.highPass, slope, FreqIndexToHz(x.slider->value()));
    plot().ShowBandParameters(x.highPass ? curves::kParamHighPass : curves::kParamLowPass, slot, 0.0F, 0.0F, true);
    plot().SumTotal(ch_);
    chart_->UpdateCurvePage();
    if (!context_.model().IsSendingSuppressed()) SendCrossover(x, x.slider->value(), slope);
}

void EqEditor::HpLpCurveTimer() {
    tmHpLpCurve_.stop();
    const Crossover& x = CrossoverOf(pendingHighPass_);
    const int slot = x.highPass ? curves::HighPassSlot : curves::LowPassSlot;
    plot().BuildCrossoverCurve(x.highPass, SlopeOf(x), FreqIndexToHz(x.slider->value()));
    plot().ShowBandParameters(x.highPass ? curves::kParamHighPass : curves::kParamLowPass, slot, 0.0F, 0.0F, true);
    plot().SumTotal(ch_);
    chart_->UpdateCurvePage();
}

void EqEditor::SetCrossoverTextColour(const Crossover& x, bool dragged) {
    SetEditTextColour(x.text, dragged ? kDraggedText : eqFreqText_->palette().color(QPalette::Text));
}

// ---- EQ bypass and reset ------------------------------------------------------------------------------

void EqEditor::EqBypassClicked() {
    LUnitControl& model = context_.model();
    const bool on = !model.IsEqBypassed(ch_);
    model.SetEqBypassed(ch_, on);
    bypass_->setChecked(on);
    ShowBypassOverlay(*chart_, on);
    chart_->update();
    if (!model.IsSendingSuppressed()) NotifyGroup();
}

void EqEditor::ResetClicked() {
    TfmPeqRst& dialog = context_.dialogs().Of<TfmPeqRst>(DialogId::PeqReset);
    dialog.SetTarget(ch_);
    const QMetaObject::Connection done = connect(&dialog, &TfmPeqRst::resetPeq, this, [this](int target) {
        if (target == ch_) ResetPeq();
    });
    context_.runner().Exec(dialog);
    disconnect(done);
}

void EqEditor::ResetPeq() {
    LUnitControl& model = context_.model();
    const bool send = !model.IsSendingSuppressed();
    std::optional<EditHistory::Step> step;  // one undo step
    if (context_.history() != nullptr) step.emplace(*context_.history());
    for (int b = bandCount_ - 1; b >= 0; --b) {
        model.ResetPeqBand(ch_, b);
        ShowBand(b);
    }
    ShowSelectedParameters();
    plot().SumTotal(ch_);
    chart_->UpdateCurvePage();
    if (send) NotifyGroup();
}

// ---- Views and overlays ---------------------------------------------------------------------------------

void EqEditor::ShowView(bool phase) {
    theme::SetTextColour(phase ? showPhase_ : showGain_, kViewChosen);
    theme::SetTextColour(phase ? showGain_ : showPhase_, kViewOther);
    if (plot().PhaseMode() == phase) return;
    plot().SetPhaseMode(phase);
    curves::RefreshChannelCurves(plot(), ch_, context_.model());
    chart_->SetNumHorzGrid(phase ? 7 : 11);
    chart_->SetYLabel(phase ? QStringLiteral("\u00B0") : QStringLiteral("dB"));
    chart_->SetYLabelScale(phase ? 10.0 : 1.0);
    chart_->SetYMax(18.0);
    chart_->SetYMin(-18.0);
    ShowSelectedParameters();
    chart_->UpdateCurvePage();
    context_.curves().MarkCurvesChanged(ch_);
    RefreshOverlays();
}

void EqEditor::RefreshOverlays() {
    ResponseCurves& curves = context_.curves();
    for (const Overlay& o : overlays_) {
        // A hidden overlay keeps its dirty mark: its copy is taken when it is switched on.
        if (!o.toggle->isChecked() || !curves.TakeOverlayDirty(ch_, o.other)) continue;
        const int slot = curves::kFirstOverlaySlot + SideIndex(o.other);
        plot().SetValues(slot, curves.MagnitudeTotal(o.other));
        plot().DrawSlot(slot, curves::TotalColour(o.other));
    }
    chart_->UpdateCurvePage();
}

void EqEditor::OverlayClicked(const Overlay& o) {
    ResponseCurves& curves = context_.curves();
    const int slot = curves::kFirstOverlaySlot + SideIndex(o.other);
    if (o.toggle->isChecked()) {
        // A copy made while the toggle was up may be stale; take the other total as it is now.
        if (curves.TakeOverlayDirty(ch_, o.other)) plot().SetValues(slot, curves.MagnitudeTotal(o.other));
        plot().DrawSlot(slot, curves::TotalColour(o.other));
    } else {
        plot().RemoveSlotCurve(slot);
    }
    chart_->UpdateCurvePage();
}

void EqEditor::NotifyGroup() {
    const unsigned others = context_.model().GroupChannels(ch_) & ~(1u << ch_);
    if (others != 0) context_.NotifyChannelsChanged(others);
}

}  // namespace merida

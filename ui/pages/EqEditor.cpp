/*
 * Builds one channel page's parametric EQ editor: the response chart with its view and overlay
 * buttons, the band editor table, the band panel, the crossovers, the chart gestures and the EQ
 * buttons. Every band edit passes through EditBand, which writes the model and then redraws each
 * view of the band from the model with signals blocked. Two zero-interval single-shot timers merge
 * bursts of events. bandRedraw_ draws the latest Redraw::Later band. rebuild_ runs one suppressed
 * Refresh when a group change reaches this channel. The curve plot lives in the shared curves
 * store, not here, so the destructor detaches the chart from it.
 */
#include "ui/pages/EqEditor.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <optional>

#include "controls/CurveColour.h"
#include "controls/ResponsePlot.h"
#include "controls/BandEditor.h"
#include "controls/Tag.h"
#include "curves/CurveAssembly.h"
#include "curves/PeqText.h"
#include "curves/Tables.h"
#include "model/UnitModel.h"
#include "ui/Accessibility.h"
#include "ui/DialogRunner.h"
#include "ui/EditHistory.h"
#include "ui/EditorContext.h"
#include "ui/EditorDialogs.h"
#include "ui/dialogs/EqResetDialog.h"
#include "ui/Theme.h"
#include "ui/pages/EqBandPanel.h"
#include "ui/pages/EqChartGestures.h"
#include "ui/pages/EqCrossovers.h"
#include "ui/pages/LevelStrip.h"
#include "ui/pages/Page.h"

namespace merida {

namespace {

using eq::MakeButton;
using eq::MakeCaption;

// Text colours of the chosen and the other view button (magnitude or phase).
const QColor kViewChosen{255, 255, 0};
const QColor kViewOther{192, 192, 192};

// Band editor rows as they read back: the band in the model's steps.
PeqBand EditorBand(const BandEditor& editor, int b) {
    // Reads one band editor row back into the model's units, clamping each field into its range.
    PeqBand band;
    // Gain is stored in tenths of a dB above kEqGainZero; for example -3.5 dB becomes kEqGainZero
    // - 35.
    band.gain = static_cast<std::uint16_t>(kEqGainZero + std::lround(editor.GetGainValue(b) * 10.0));
    band.frequency = static_cast<std::uint16_t>(kFreqIndexRange.Clamp(HzToFreqIndex(editor.GetFreqValue(b))));
    band.q = static_cast<std::uint8_t>(kQIndexRange.Clamp(QToQIndex(editor.GetQValue(b))));
    // The type is clamped to 0–255 so it fits the band's 8-bit field.
    band.type = static_cast<std::uint8_t>(std::clamp(editor.GetTypeValue(b), 0, 255));
    return band;
}

}  // namespace

// The band count depends on the channel, and every band loop and range check in this class uses
// it.
EqEditor::EqEditor(EditorContext& context, int ch, QWidget* upper, QFrame* chartArea, QWidget* lower, QObject* owner)
    : QObject(owner), context_(context), ch_(ch), bandCount_(PeqBandCount(ch)), suffix_(ChannelSuffix(ch)) {
    for (QTimer* t : {&bandRedraw_, &rebuild_}) {
        t->setSingleShot(true);
        t->setInterval(0);  // the next pass of the event loop: one redraw per burst
    }
    connect(&bandRedraw_, &QTimer::timeout, this, [this] {
        // Ignores a stale or unset pendingBand_ outside the channel's bands.
        if (pendingBand_ < 0 || pendingBand_ >= bandCount_) return;
        ShowBand(pendingBand_);
        plot().SumTotal(ch_);
        chart_->UpdateCurvePage();
    });
    connect(&rebuild_, &QTimer::timeout, this, [this] {
        // The refresh runs with sending suppressed, so the handlers it triggers do not write back
        // or notify the group again.
        SuppressSending guard(context_.model());
        Refresh(false);
    });
    connect(&context_, &EditorContext::channelsChanged, this, [this](unsigned channels) {
        // Channel ch_ is bit ch_ of the mask; for example channel 3 tests 0x8. Restarting the
        // timer turns several notifications in one pass into one Refresh.
        if ((channels & (1u << ch_)) != 0) rebuild_.start();
    });

    // Order matters: the gestures need both chart_ and crossovers_, and the crossovers and panel
    // need the band editor's lower panel already populated.
    BuildChart(upper, chartArea);
    BuildBandEditor(lower);
    panel_ = new EqBandPanel(context_, *this, lower);
    crossovers_ = new EqCrossovers(context_, *this, lower);
    gestures_ = new EqChartGestures(context_, *this, *crossovers_, *chart_);
    BuildButtons(lower);
}

EqEditor::~EqEditor() {
    // The plot outlives the chart it draws on.
    plot().SetChart(nullptr);
}

// The plot is looked up per call from the shared curves store by channel.
curves::Plot& EqEditor::plot() const { return context_.curves().plot(ch_); }

QPushButton* EqEditor::bandButton(int band) const { return panel_->button(band); }
QSlider* EqEditor::freqSlider() const { return panel_->slider(eq::PanelSlider::Frequency); }
QSlider* EqEditor::qSlider() const { return panel_->slider(eq::PanelSlider::Q); }
QSlider* EqEditor::gainSlider() const { return panel_->slider(eq::PanelSlider::Gain); }
QLineEdit* EqEditor::freqText() const { return panel_->freqText(); }
QLabel* EqEditor::keyHelp() const { return panel_->keyHelp(); }
int EqEditor::selectedHandle() const { return gestures_->selectedHandle(); }

// ---- Construction -------------------------------------------------------------------------------

void EqEditor::BuildChart(QWidget* upper, QFrame* chartArea) {
    // The chart is placed in the chart area's layout and given to the plot, which then draws on
    // it.
    chart_ = new ResponsePlot(chartArea);
    chart_->setObjectName(QStringLiteral("fftDraw") + suffix_);
    SetTag(chart_, ch_);
    chart_->ApplyEditorProperties();
    chartArea->layout()->addWidget(chart_);
    plot().SetChart(chart_);

    // The view and the overlays sit in the heading row, right of the channel's title.
    showGain_ = new QRadioButton(QStringLiteral("Mag"), upper);
    showGain_->setObjectName(QStringLiteral("rbShowGain") + suffix_);
    showPhase_ = new QRadioButton(QStringLiteral("Phase"), upper);
    showPhase_->setObjectName(QStringLiteral("rbShowPhase") + suffix_);
    viewGroup_ = new QButtonGroup(this);
    // View buttons sit at x 140 and 216, 76 pixels apart.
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
    // Overlays are offered only for the other channels of the same side, inputs or outputs; this
    // channel itself is skipped.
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
        // Overlay toggles start at x 310 and step 62 pixels each.
        x += 62;
        overlays_.push_back({c, toggle});
    }
    // Each lambda captures its Overlay by value, so it does not depend on the vector's storage.
    for (const Overlay& o : overlays_) connect(o.toggle, &QPushButton::clicked, this, [this, o] { OverlayClicked(o); });
}

void EqEditor::BuildBandEditor(QWidget* lower) {
    constexpr int kLeft = 128;
    constexpr int kTop = 24;
    constexpr int kWidth = 470;  // type lists wide enough for every type name
    constexpr int kHeight = 254;
    bands_ = new BandEditor(lower);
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
    connect(bands_, &BandEditor::changed, this, &EqEditor::BandEditorChanged);
    connect(bands_, &BandEditor::editMouseDown, this,
            [this](Qt::MouseButton, Qt::KeyboardModifiers, int, int) { SelectBand(bands_->GetNowIndex(), false); });
    connect(bands_, &BandEditor::peqTypeMouseWheel, this, [](QComboBox*, QWheelEvent*, bool* handled) {
        // Marks every wheel event on a type list as handled, so the wheel never changes a band
        // type.
        if (handled != nullptr) *handled = true;
    });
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
    // Show-all switches the chart's parameter display on or off according to the button's new
    // state.
    connect(showAll_, &QPushButton::clicked, this, [this](bool down) {
        chart_->SetParameterDisplay(down);
        chart_->update();
    });
    connect(reset_, &QPushButton::clicked, this, &EqEditor::ResetClicked);
    connect(bypass_, &QPushButton::clicked, this, &EqEditor::EqBypassClicked);
}

// ---- Captions -------------------------------------------------------------------------------

void EqEditor::Retranslate() {
    // Column captions are one string split on spaces; a caption beyond the words present is left
    // empty.
    const QStringList titles =
        context_.Text(std::string_view("SID_EQ_PARAM_TITLE")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (std::size_t i = 0; i < columnTitles_.size(); ++i) {
        columnTitles_[i]->setText(static_cast<qsizetype>(i) < titles.size() ? titles[static_cast<qsizetype>(i)] : QString());
    }
    for (int t = 0; t < BandEditor::kTypeCount; ++t) {
        bands_->SetEqTypeString(context_.Text(QStringLiteral("SID_EQ_TYPE%1").arg(t)), t);
    }
    bands_->SetBypassString(context_.Text(std::string_view("SID_EQ_BYPASS")));
    chart_->SetBypassedWord(context_.Text(std::string_view("SID_EQ_BYPASS")));
    bands_->ChangeLanguage();
    SetAccessibleName(bands_, context_, Role::Parameter, suffix_, context_.Text(std::string_view("SID_EQ_PARAM")));
    for (int b = 0; b < bandCount_; ++b) {
        const QString n = QString::number(b + 1);
        SetAccessibleName(bands_->FreqBox(b), context_, Role::PeqBandFrequency, suffix_, n);
        SetAccessibleName(bands_->QBox(b), context_, Role::PeqBandQ, suffix_, n);
        SetAccessibleName(bands_->GainBox(b), context_, Role::PeqBandGain, suffix_, n);
        SetAccessibleName(bands_->TypeList(b), context_, Role::PeqBandType, suffix_, n);
        SetAccessibleName(bands_->BypassButton(b), context_, Role::PeqBandBypass, suffix_, n);
    }
    panel_->Retranslate();
    crossovers_->Retranslate();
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
        // Chart handles are named for accessibility: bands numbered from 1, then the two crossover
        // slots by filter name.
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
    const UnitModel& model = context_.model();
    // Rows, crossovers and the bypass are written first; the read-out is shown after
    // RefreshChannelCurves so it matches the rebuilt curves.
    if (deselect) DeselectAllBands();
    for (int b = 0; b < bandCount_; ++b) ShowBandRow(b);
    crossovers_->Show(model.GetXover(ch_));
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

void EqEditor::SelectBand(int band, bool focusPanel) {
    // A band outside the channel's range is ignored.
    if (band < 0 || band >= bandCount_) return;
    panel_->PressButton(band);
    {
        // Blocked so that moving the editor's row does not emit changed and start an edit through
        // BandEditorChanged.
        const QSignalBlocker quiet(bands_);
        bands_->SetNowIndex(band);
    }
    ShowBand(band);
    plot().SumTotal(ch_);
    chart_->UpdateCurvePage();
    if (focusPanel) panel_->FocusFrequency();
}

void EqEditor::DeselectAllBands() {
    panel_->PressButton(-1);
    {
        const QSignalBlocker quiet(bands_);
        bands_->SetNowIndex(BandEditor::kNoBand);
        bands_->SetNowIndex(-1);
    }
    panel_->Show(-1);
    // Passing false hides the band read-out on the chart.
    plot().ShowBandParameters(0, 0, 0.0F, 0.0F, false);
    plot().SumTotal(ch_);
    chart_->UpdateCurvePage();
}

int EqEditor::SelectedBand() const {
    const int b = bands_->GetNowIndex();
    // A band counts as selected only when the editor row is in range and that band's panel button
    // is pressed; otherwise -1.
    return b >= 0 && b < bandCount_ && panel_->IsPressed(b) ? b : -1;
}

void EqEditor::UnmarkBand() {
    // Unlike DeselectAllBands, this neither redraws the chart nor touches the read-out; it only
    // clears the button, the row and the panel.
    if (bands_->GetNowIndex() == BandEditor::kNoBand) return;
    panel_->PressButton(-1);
    const QSignalBlocker quiet(bands_);
    bands_->SetNowIndex(-1);
    panel_->Show(-1);
}

// The selected band's read-out, fill and panel after its curve was rebuilt; none without one.
void EqEditor::ShowSelectedParameters() {
    const int b = SelectedBand();
    if (b >= 0) {
        const PeqBand band = context_.model().GetPeqBand(ch_, b);
        // The stored gain steps and Q index are converted to dB and Q for the read-out.
        plot().ShowBandParameters(band.type, b, static_cast<float>(GainStepsToDb(band.gain)),
                                  static_cast<float>(QIndexToQ(band.q)), true);
    } else {
        plot().ShowBandParameters(0, 0, 0.0F, 0.0F, false);
    }
    panel_->Show(b);
}

// ---- The one route of a band edit ---------------------------------------------------------------
//
// Every control that edits a band (band editor cells, panel sliders and keys, chart drag,
// double-click, wheel) builds the band's new value from the model's and hands it to EditBand,
// which applies the Q rule, writes it through the model's setter and then writes every view of
// the band from the model. Views are written with their signals blocked, so writing one never
// reaches back into an edit.

void EqEditor::EditBand(int b, PeqBand value, bool bypassed, Redraw redraw) {
    // Out-of-range bands are dropped before anything is written.
    if (b < 0 || b >= bandCount_) return;
    UnitModel& model = context_.model();
    const PeqBand stored = model.GetPeqBand(ch_, b);
    // The Q is decided from both the new and the stored type and Q, so the rule sees what changed.
    value.q = static_cast<std::uint8_t>(eq::QIndexAfterEdit(value.type, value.q, stored.type, stored.q));
    model.SetPeqBand(ch_, b, value, bypassed);
    if (!model.IsSendingSuppressed()) NotifyGroup();
    // An edited band becomes the selected one, both in the panel and in the editor row.
    panel_->PressButton(b);
    {
        const QSignalBlocker quiet(bands_);
        bands_->SetNowIndex(b);
    }
    // Later edits, such as drag bursts, leave drawing to the timer, which draws pendingBand_, the
    // band of the latest such edit; the model is already written.
    if (redraw == Redraw::Later) {
        pendingBand_ = b;
        bandRedraw_.start();
        return;
    }
    ShowBand(b);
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
    // A bypassed band is drawn flat at 0 dB, while its handle still sits at its stored gain.
    if (bypassed) {
        plot().SetFilter(b, 0.0, hz, q, curves::FilterCode::Flat);
    } else {
        plot().SetFilter(b, gain, hz, q, curves::PeqCode(band.type));
    }
    plot().PlaceHandle(b, static_cast<float>(gain), curves::kHandlePeqBand);
    // The panel and read-out follow only when this band is the selected one.
    if (b == SelectedBand()) {
        plot().ShowBandParameters(band.type, b, static_cast<float>(gain), static_cast<float>(q), true);
        panel_->Show(b);
    }
}

void EqEditor::ShowBandRow(int b) {
    const PeqBand band = context_.model().GetPeqBand(ch_, b);
    // Blocked so that writing the row does not come back as a user edit.
    const QSignalBlocker quiet(bands_);
    bands_->SetEqParamValue(b, FreqIndexToHz(band.frequency), band.q, GainStepsToDb(band.gain), band.type,
                            context_.model().IsPeqBandBypassed(ch_, b));
}

// ---- Band editor --------------------------------------------------------------------------

void EqEditor::BandEditorChanged() {
    // What the user typed into a row: the row as it now reads.
    const int b = bands_->GetNowIndex();
    if (b < 0 || b >= bandCount_) return;
    // A typed edit redraws at once rather than through the timer.
    EditBand(b, EditorBand(*bands_, b), bands_->GetBypassValue(b), Redraw::Now);
}

// ---- EQ bypass and reset ------------------------------------------------------------------------------

void EqEditor::EqBypassClicked() {
    UnitModel& model = context_.model();
    // The new state is the inverse of the model's, not the button's, so the button is written to
    // match the model.
    const bool on = !model.IsEqBypassed(ch_);
    model.SetEqBypassed(ch_, on);
    bypass_->setChecked(on);
    ShowBypassOverlay(*chart_, on);
    curves::RefreshEqBypass(plot(), ch_, model);
    chart_->UpdateCurvePage();
    if (!model.IsSendingSuppressed()) NotifyGroup();
}

void EqEditor::ResetClicked() {
    EqResetDialog& dialog = context_.dialogs().Of<EqResetDialog>(DialogId::PeqReset);
    dialog.SetTarget(ch_);
    // The dialog is shared, so the target is checked against this channel; the connection lasts
    // only for this Exec and is removed afterwards.
    const QMetaObject::Connection done = connect(&dialog, &EqResetDialog::resetPeq, this, [this](int target) {
        if (target == ch_) ResetPeq();
    });
    context_.runner().Exec(dialog);
    disconnect(done);
}

void EqEditor::ResetPeq() {
    UnitModel& model = context_.model();
    const bool send = !model.IsSendingSuppressed();
    // The step lives until the function returns, so all band resets form one undo step; with no
    // history there is none.
    std::optional<EditHistory::Step> step;  // one undo step
    if (context_.history() != nullptr) step.emplace(*context_.history());
    for (int b = bandCount_ - 1; b >= 0; --b) {
        model.ResetPeqBand(ch_, b);
        ShowBand(b);
    }
    ShowSelectedParameters();
    plot().SumTotal(ch_);
    chart_->UpdateCurvePage();
    // Whether to send is read before the resets, so the check is made once for the whole reset.
    if (send) NotifyGroup();
}

// ---- Views and overlays ---------------------------------------------------------------------------------

void EqEditor::ShowView(bool phase) {
    // Colours are set even when the mode is unchanged, so a click always shows the chosen view.
    theme::SetTextColour(phase ? showPhase_ : showGain_, kViewChosen);
    theme::SetTextColour(phase ? showGain_ : showPhase_, kViewOther);
    if (plot().PhaseMode() == phase) return;
    plot().SetPhaseMode(phase);
    curves::RefreshChannelCurves(plot(), ch_, context_.model());
    // Phase uses 7 grid lines and a ° label scaled by 10, magnitude 11 lines and dB; the axis
    // range is ±18 in both.
    chart_->SetNumHorzGrid(phase ? 7 : 11);
    chart_->SetYLabel(phase ? QStringLiteral("\u00B0") : QStringLiteral("dB"));
    chart_->SetYLabelScale(phase ? 10.0 : 1.0);
    chart_->SetYMax(18.0);
    chart_->SetYMin(-18.0);
    ShowSelectedParameters();
    chart_->UpdateCurvePage();
    // Marks this channel's curves as changed for the other channels' copies of them.
    context_.curves().MarkCurvesChanged(ch_);
    RefreshOverlays();
}

void EqEditor::RefreshOverlays() {
    ResponseCurves& curves = context_.curves();
    for (const Overlay& o : overlays_) {
        // A hidden overlay keeps its dirty mark: its copy is taken when it is switched on.
        if (!o.toggle->isChecked() || !curves.TakeOverlayDirty(ch_, o.other)) continue;
        // Each overlay has its own slot, one per channel of the side, starting at
        // kFirstOverlaySlot.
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
    // This channel is removed from its group mask; for example group 0b1011 for channel 1 notifies
    // 0b1001, and a lone channel notifies none.
    const unsigned others = context_.model().GroupChannels(ch_) & ~(1u << ch_);
    if (others != 0) context_.NotifyChannelsChanged(others);
}

}  // namespace merida

/*
 * Fits PEQ bands to a channel's loaded measurement and applies them. SetChannel picks the channel
 * and the band limit. Any change of an option runs OptionChanged, which drops the last result, so
 * Apply stays disabled until the next fit. Fit gathers the options, takes the channel's crossovers
 * and its fixed and current parts from the model, runs measure::Fit, and stores either result_ or
 * failure_. FormShow redraws every caption, enable state and report from those two. Apply copies
 * the bands, closes the dialog and sets them through ApplyFittedBands as one undo step.
 */
#include "ui/dialogs/FitDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStringList>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "curves/Tables.h"
#include "measure/ChannelPart.h"
#include "model/FilterImport.h"
#include "model/UnitModel.h"
#include "model/Scales.h"
#include "ui/Channels.h"
#include "ui/DialogRunner.h"
#include "ui/EditHistory.h"
#include "ui/EditorContext.h"
#include "ui/EditorDialogs.h"
#include "ui/Measurements.h"

namespace merida {

namespace {

// One entry per row of the smoothing box. Rows 0 and 1 get their captions in FormShow; the other
// rows are labelled from their value, such as "1/3" or "1/6".
constexpr std::array<int, 7> kSmoothing{measure::kAutoSmoothing, 0, 3, 6, 12, 24, 48};
// Rows of the target box, in the order the constructor adds them.
enum TargetKind { kFlat = 0, kTilt = 1, kFile = 2 };

QString FromStd(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// 2500 becomes "2.50 kHz" and 80 becomes "80.0 Hz". Values of 1000 and above are shown in kHz.
QString HzText(double hz) {
    return hz >= 1000.0 ? QString::asprintf("%.2f kHz", hz / 1000.0) : QString::asprintf("%.1f Hz", hz);
}

// Gives, in the current language, the reason one end of the fitted range lies where it does. A
// value not listed gives an empty string.
QString RangeWhy(const Texts& texts, measure::RangeEnd why) {
    using measure::RangeEnd;
    switch (why) {
    case RangeEnd::Default: return MeasureText(texts, MeasureSay::RangeDefault);
    case RangeEnd::Given: return MeasureText(texts, MeasureSay::RangeGiven);
    case RangeEnd::Measurement: return MeasureText(texts, MeasureSay::RangeMeasurement);
    case RangeEnd::Grid: return MeasureText(texts, MeasureSay::RangeGrid);
    case RangeEnd::RollOff: return MeasureText(texts, MeasureSay::RangeRollOff);
    case RangeEnd::Crossover: return MeasureText(texts, MeasureSay::RangeCrossover);
    case RangeEnd::TargetFile: return MeasureText(texts, MeasureSay::RangeTargetFile);
    }
    return {};
}

// The meaning of a and b depends on the kind. A short target gives two frequencies. Uncounted
// crossovers give the high-pass and low-pass frequencies. A band at the range end gives a band
// number and a frequency. PreampOver gives a single number.
QString WarningText(const Texts& texts, const measure::FitWarning& w) {
    using Kind = measure::FitWarning::Kind;
    switch (w.kind) {
    case Kind::TargetShort: return MeasureText(texts, MeasureSay::WarnTargetShort, HzText(w.a), HzText(w.b));
    case Kind::CrossoversNotCounted: {
        QStringList filters;
        // A zero frequency leaves that filter out: a = 80 and b = 0 give just "HPF 80.0 Hz".
        if (w.a > 0.0) filters << QStringLiteral("HPF ") + HzText(w.a);
        if (w.b > 0.0) filters << QStringLiteral("LPF ") + HzText(w.b);
        return MeasureText(texts, MeasureSay::WarnCrossovers, filters.join(QStringLiteral(", ")));
    }
    case Kind::BandAtRangeEnd:
        return MeasureText(texts, MeasureSay::WarnBandAtEnd, QString::number(static_cast<int>(w.a)), HzText(w.b));
    case Kind::PreampOver: return MeasureText(texts, MeasureSay::WarnPreamp, QString::asprintf("%.1f", w.a));
    }
    return {};
}

}  // namespace

// Refuses a bad channel, an empty list, or more bands than the channel has. A shorter list sets
// bands 0 to n-1 and leaves the others as they are. When there is a history, the step spans the
// whole loop and the notice, so all the bands undo together.
void ApplyFittedBands(EditorContext& context, int ch, std::span<const PeqBand> bands) {
    if (!IsChannel(ch) || bands.empty() || static_cast<int>(bands.size()) > PeqBandCount(ch)) return;
    UnitModel& model = context.model();
    std::optional<EditHistory::Step> step;  // one undo step
    if (context.history() != nullptr) step.emplace(*context.history());
    for (std::size_t b = 0; b < bands.size(); ++b) model.SetPeqBand(ch, static_cast<int>(b), bands[b], false);
    context.NotifyChannelsChanged(model.GroupChannels(ch));
}

FitDialog::FitDialog(EditorContext& context, QWidget* parent)
    : EditorDialog(context.texts(), QStringLiteral("FitDialog"), parent),
      context_(context),
      lbFile_(new QLabel(this)),
      lbBands_(new QLabel(this)),
      sbBands_(new QSpinBox(this)),
      lbRange_(new QLabel(this)),
      cbAutoRange_(new QCheckBox(this)),
      sbLow_(new QSpinBox(this)),
      sbHigh_(new QSpinBox(this)),
      lbTarget_(new QLabel(this)),
      cbTarget_(new QComboBox(this)),
      sbTilt_(new QDoubleSpinBox(this)),
      btnTargetFile_(new QPushButton(this)),
      lbTargetFile_(new QLabel(this)),
      lbMaxBoost_(new QLabel(this)),
      sbMaxBoost_(new QDoubleSpinBox(this)),
      lbBoostQ_(new QLabel(this)),
      sbBoostQ_(new QDoubleSpinBox(this)),
      lbSmoothing_(new QLabel(this)),
      cbSmoothing_(new QComboBox(this)),
      cbShelves_(new QCheckBox(this)),
      cbCrossovers_(new QCheckBox(this)),
      lbResult_(new QLabel(this)),
      lbDetails_(new QLabel(this)),
      lbProposed_(new QLabel(this)),
      mmBands_(new QPlainTextEdit(this)),
      btnFit_(new QPushButton(this)),
      btnApply_(new QPushButton(this)),
      btnClose_(new QPushButton(this)) {
    // Sets the object names of most widgets in one pass; the few left out are named one by one
    // below.
    const std::array<std::pair<QWidget*, const char*>, 21> names{{
        {lbFile_, "lbFile"}, {lbBands_, "lbBands"}, {sbBands_, "sbBands"}, {lbRange_, "lbRange"},
        {sbLow_, "sbLow"}, {sbHigh_, "sbHigh"}, {lbTarget_, "lbTarget"}, {cbTarget_, "cbTarget"},
        {sbTilt_, "sbTilt"}, {btnTargetFile_, "btnTargetFile"}, {lbTargetFile_, "lbTargetFile"},
        {lbMaxBoost_, "lbMaxBoost"}, {sbMaxBoost_, "sbMaxBoost"}, {lbSmoothing_, "lbSmoothing"},
        {cbSmoothing_, "cbSmoothing"}, {cbShelves_, "cbShelves"}, {cbCrossovers_, "cbCrossovers"},
        {lbResult_, "lbResult"}, {mmBands_, "mmBands"}, {btnFit_, "btnFit"}, {btnApply_, "btnApply"},
    }};
    for (const auto& [w, name] : names) w->setObjectName(QLatin1String(name));
    btnClose_->setObjectName(QStringLiteral("btnClose"));
    cbAutoRange_->setObjectName(QStringLiteral("cbAutoRange"));
    lbBoostQ_->setObjectName(QStringLiteral("lbBoostQ"));
    sbBoostQ_->setObjectName(QStringLiteral("sbBoostQ"));
    lbDetails_->setObjectName(QStringLiteral("lbDetails"));
    lbDetails_->setWordWrap(true);
    // The range is automatic by default, so FormShow disables the low and high boxes until this is
    // unchecked.
    cbAutoRange_->setChecked(true);
    lbBoostQ_->setBuddy(sbBoostQ_);
    // Boost Q is limited to kMinQ..kMaxQ, in half steps.
    sbBoostQ_->setRange(kMinQ, kMaxQ);
    sbBoostQ_->setDecimals(1);
    sbBoostQ_->setSingleStep(0.5);
    sbBoostQ_->setValue(measure::kDefaultMaxBoostQ);
    lbProposed_->setObjectName(QStringLiteral("lbProposed"));
    lbFile_->setWordWrap(true);
    lbResult_->setWordWrap(true);
    lbBands_->setBuddy(sbBands_);
    lbRange_->setBuddy(sbLow_);
    lbTarget_->setBuddy(cbTarget_);
    lbMaxBoost_->setBuddy(sbMaxBoost_);
    lbSmoothing_->setBuddy(cbSmoothing_);
    lbProposed_->setBuddy(mmBands_);
    // Both boxes take 10 Hz to 24 kHz, in 10 Hz steps.
    for (QSpinBox* s : {sbLow_, sbHigh_}) {
        s->setRange(10, 24000);
        s->setSuffix(QStringLiteral(" Hz"));
        s->setSingleStep(10);
    }
    sbLow_->setValue(static_cast<int>(measure::kDefaultLowHz));
    sbHigh_->setValue(static_cast<int>(measure::kDefaultHighHz));
    sbTilt_->setRange(-6.0, 6.0);
    sbTilt_->setDecimals(1);
    sbTilt_->setSingleStep(0.1);
    // Preselected -0.8, in the tilt unit, used once Tilt is chosen.
    sbTilt_->setValue(-0.8);
    sbMaxBoost_->setRange(0.0, 12.0);
    sbMaxBoost_->setDecimals(1);
    sbMaxBoost_->setSingleStep(0.5);
    sbMaxBoost_->setSuffix(QStringLiteral(" dB"));
    sbMaxBoost_->setValue(measure::kDefaultMaxBoostDb);
    // Three blank rows at kFlat, kTilt and kFile; FormShow fills in their captions in the current
    // language.
    for (int i = 0; i < 3; ++i) cbTarget_->addItem(QString());
    for (const int s : kSmoothing) cbSmoothing_->addItem(s <= 0 ? QString() : QStringLiteral("1/%1").arg(s));
    mmBands_->setReadOnly(true);
    mmBands_->setLineWrapMode(QPlainTextEdit::NoWrap);
    mmBands_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    const int line = mmBands_->fontMetrics().lineSpacing();
    mmBands_->setMinimumWidth(520);
    // Fixed to kOutputPeqBands lines, plus the frame and 12 px.
    mmBands_->setFixedHeight(line * kOutputPeqBands + 2 * mmBands_->frameWidth() + 12);

    auto* grid = new QGridLayout;
    grid->addWidget(lbBands_, 0, 0);
    grid->addWidget(sbBands_, 0, 1);
    grid->addWidget(lbRange_, 1, 0);
    grid->addWidget(sbLow_, 1, 1);
    grid->addWidget(sbHigh_, 1, 2);
    grid->addWidget(cbAutoRange_, 1, 3);
    grid->addWidget(lbTarget_, 2, 0);
    grid->addWidget(cbTarget_, 2, 1);
    grid->addWidget(sbTilt_, 2, 2);
    grid->addWidget(btnTargetFile_, 3, 1);
    grid->addWidget(lbTargetFile_, 3, 2);
    grid->addWidget(lbMaxBoost_, 4, 0);
    grid->addWidget(sbMaxBoost_, 4, 1);
    grid->addWidget(lbBoostQ_, 4, 2, Qt::AlignRight);
    grid->addWidget(sbBoostQ_, 4, 3);
    grid->addWidget(lbSmoothing_, 5, 0);
    grid->addWidget(cbSmoothing_, 5, 1);
    grid->addWidget(cbShelves_, 6, 0, 1, 4);
    grid->addWidget(cbCrossovers_, 7, 0, 1, 4);
    grid->setColumnStretch(4, 1);
    auto* fitRow = new QHBoxLayout;
    fitRow->addWidget(btnFit_);
    fitRow->addWidget(lbResult_, 1);
    btnFit_->setMinimumWidth(88);
    btnFit_->setAutoDefault(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(8);
    layout->addWidget(lbFile_);
    layout->addLayout(grid);
    layout->addLayout(fitRow);
    layout->addWidget(lbDetails_);
    layout->addWidget(lbProposed_);
    layout->addWidget(mmBands_);
    layout->addLayout(ButtonRow({btnApply_, btnClose_}));

    // Every option, including the checkboxes and both combo boxes, drops the last fit through
    // OptionChanged.
    for (QSpinBox* s : {sbBands_, sbLow_, sbHigh_}) connect(s, &QSpinBox::valueChanged, this, &FitDialog::OptionChanged);
    for (QDoubleSpinBox* s : {sbTilt_, sbMaxBoost_, sbBoostQ_})
        connect(s, &QDoubleSpinBox::valueChanged, this, &FitDialog::OptionChanged);
    for (QComboBox* c : {cbTarget_, cbSmoothing_})
        connect(c, &QComboBox::currentIndexChanged, this, &FitDialog::OptionChanged);
    for (QCheckBox* c : {cbAutoRange_, cbShelves_, cbCrossovers_})
        connect(c, &QCheckBox::toggled, this, &FitDialog::OptionChanged);
    connect(btnTargetFile_, &QPushButton::clicked, this, [this] {
        const QString name = context_.runner().OpenFileName(this, QStringLiteral("Target (*.txt *.frd *.csv);;All files (*)"));
        if (name.isEmpty()) return;
        // A refused target file is reported by name with the reason, and the earlier target stays
        // in use.
        if (const auto refused = SetTargetFile(name))
            context_.dialogs().Inform(MeasureText(texts_, MeasureSay::TargetRefused, QFileInfo(name).fileName(), *refused));
    });
    connect(btnFit_, &QPushButton::clicked, this, &FitDialog::btnFitClick);
    connect(btnApply_, &QPushButton::clicked, this, &FitDialog::btnApplyClick);
    connect(btnClose_, &QPushButton::clicked, this, &QDialog::reject);
}

// Refuses a value that is not a channel or a channel with no measurement, leaving ch_ unchanged.
// The band box is limited to 1 up to the channel's band count and set to the maximum with its
// signal blocked. As a result, OptionChanged runs once, after ch_ is set.
bool FitDialog::SetChannel(int ch) {
    if (!IsChannel(ch) || context_.measurements().Of(ch) == nullptr) return false;
    ch_ = ch;
    {
        const QSignalBlocker quiet(sbBands_);
        sbBands_->setRange(1, PeqBandCount(ch));
        sbBands_->setValue(PeqBandCount(ch));
    }
    OptionChanged();
    return true;
}

// A file that cannot be read leaves the target as it was and returns the reason. Selecting kFile
// already runs OptionChanged when the row changes. The explicit call covers the case where File
// was already selected and only the file changed.
std::optional<QString> FitDialog::SetTargetFile(const QString& path) {
    MeasurementFile file = ReadMeasurementFile(path);
    if (!file.measurement) return file.error;
    target_ = std::move(file.measurement);
    targetName_ = QFileInfo(path).fileName();
    cbTarget_->setCurrentIndex(kFile);
    OptionChanged();
    return std::nullopt;
}

// Clearing result_ disables Apply, so bands from a fit made with other options cannot be applied.
void FitDialog::OptionChanged() {
    result_.reset();
    failure_.clear();
    FormShow();
}

// Collects the widgets into FitOptions. On failure it sets error and returns nothing. On the Flat
// row, or any other row not handled here, o.target is left as FitOptions sets it.
std::optional<measure::FitOptions> FitDialog::Options(QString& error) const {
    measure::FitOptions o;
    o.bands = sbBands_->value();
    o.lowHz = sbLow_->value();
    o.highHz = sbHigh_->value();
    o.rangeGiven = !cbAutoRange_->isChecked();
    o.maxBoostDb = sbMaxBoost_->value();
    o.maxBoostQ = sbBoostQ_->value();
    // The row is clamped into the table, so no selection (-1) reads as row 0, the automatic
    // setting.
    o.smoothing = kSmoothing[static_cast<std::size_t>(std::clamp(cbSmoothing_->currentIndex(), 0, static_cast<int>(kSmoothing.size()) - 1))];
    o.shelves = cbShelves_->isChecked();
    switch (cbTarget_->currentIndex()) {
    case kTilt:
        o.target.kind = measure::Target::Kind::Tilt;
        o.target.tiltDbPerOctave = sbTilt_->value();
        break;
    case kFile:
        if (!target_) {
            error = MeasureText(texts_, MeasureSay::TargetMissing);
            return std::nullopt;
        }
        o.target.kind = measure::Target::Kind::Curve;
        o.target.curve = *target_;
        break;
    default: break;
    }
    // Written as "not greater" so that equal ends are refused too: 1000 to 1000 fails, and so does
    // 2000 to 1000.
    if (!(o.highHz > o.lowHz)) {
        error = MeasureText(texts_, MeasureSay::FitFailed, QStringLiteral("the range's low end must lie below its high end"));
        return std::nullopt;
    }
    return o;
}

void FitDialog::btnFitClick() {
    const Measurements::Entry* entry = context_.measurements().Of(ch_);
    if (entry == nullptr) return;
    QString error;
    const auto options = Options(error);
    if (!options) {
        result_.reset();
        // A bad option is shown as a failure and clears any earlier result.
        failure_ = error;
        FormShow();
        return;
    }
    // The channel's crossover frequencies, and the fixed and current parts handed to the fit, come
    // from the model; the crossover checkbox is passed through.
    const auto part = measure::TakeChannelPart(context_.model(), ch_, options->bands, cbCrossovers_->isChecked());
    measure::FitOptions o = *options;
    o.highPassHz = part.highPassHz;
    o.lowPassHz = part.lowPassHz;
    o.crossoversCounted = cbCrossovers_->isChecked();
    // The fit runs in this call, so a wait cursor is shown around it and restored before any
    // result is drawn.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    measure::FitResult r = measure::Fit(entry->measurement, o, part.fixed, part.current);
    QApplication::restoreOverrideCursor();
    if (!r.ok()) {
        result_.reset();
        failure_ = MeasureText(texts_, MeasureSay::FitFailed, FromStd(r.error));
    } else {
        // The chart levels the measurement over the range just fitted.
        context_.measurements().SetRange(r.lowHz, r.highHz);
        result_ = std::move(r);
        failure_.clear();
    }
    FormShow();
}

void FitDialog::btnApplyClick() {
    if (!result_) return;
    const std::vector<PeqBand> bands = result_->bands;
    // The bands and the channel are copied before done(), so the apply uses values taken while the
    // dialog was open.
    const int ch = ch_;
    done(QDialog::Accepted);
    ApplyFittedBands(context_, ch, bands);
}

// Refreshes every caption and enable state, then the result line. The line shows the failure if
// there is one, otherwise the fit's figures, otherwise the prompt. The bypass note is added to any
// of these.
void FitDialog::FormShow() {
    const QString channel = ChannelSuffix(ch_);
    // The title names the channel. The file line shows the measurement's name, form and frequency
    // span.
    setWindowTitle(MeasureText(texts_, MeasureSay::FitTitle, channel));
    if (const Measurements::Entry* e = context_.measurements().Of(ch_)) {
        const auto& m = e->measurement;
        lbFile_->setText(MeasureText(texts_, MeasureSay::FitFile, e->name,
                                     QStringLiteral("%1, %2 - %3").arg(QString::fromStdString(m.form)).arg(HzText(m.Low())).arg(HzText(m.High()))));
    }
    lbBands_->setText(MeasureText(texts_, MeasureSay::FitBands));
    lbRange_->setText(MeasureText(texts_, MeasureSay::FitRange));
    lbTarget_->setText(MeasureText(texts_, MeasureSay::FitTarget));
    cbTarget_->setItemText(kFlat, MeasureText(texts_, MeasureSay::TargetFlat));
    cbTarget_->setItemText(kTilt, MeasureText(texts_, MeasureSay::TargetTilt));
    cbTarget_->setItemText(kFile, MeasureText(texts_, MeasureSay::TargetFile));
    sbTilt_->setSuffix(MeasureText(texts_, MeasureSay::TiltUnit));
    // The tilt box and the target-file button are usable only while their row is chosen in the
    // target box.
    sbTilt_->setEnabled(cbTarget_->currentIndex() == kTilt);
    btnTargetFile_->setText(MeasureText(texts_, MeasureSay::ChooseFile));
    btnTargetFile_->setEnabled(cbTarget_->currentIndex() == kFile);
    lbTargetFile_->setText(targetName_);
    lbMaxBoost_->setText(MeasureText(texts_, MeasureSay::FitMaxBoost));
    lbSmoothing_->setText(MeasureText(texts_, MeasureSay::FitSmoothing));
    cbSmoothing_->setItemText(0, MeasureText(texts_, MeasureSay::SmoothingAuto));
    cbSmoothing_->setItemText(1, MeasureText(texts_, MeasureSay::SmoothingNone));
    cbAutoRange_->setText(MeasureText(texts_, MeasureSay::FitAutoRange));
    sbLow_->setEnabled(!cbAutoRange_->isChecked());
    sbHigh_->setEnabled(!cbAutoRange_->isChecked());
    lbBoostQ_->setText(MeasureText(texts_, MeasureSay::FitBoostQ));
    sbBoostQ_->setAccessibleName(lbBoostQ_->text());
    cbShelves_->setText(MeasureText(texts_, MeasureSay::FitShelves));
    cbCrossovers_->setText(MeasureText(texts_, MeasureSay::FitCrossovers));
    lbProposed_->setText(MeasureText(texts_, MeasureSay::ProposedBands));
    btnFit_->setText(MeasureText(texts_, MeasureSay::FitButton));
    btnApply_->setText(MeasureText(texts_, MeasureSay::ApplyButton));
    btnClose_->setText(MeasureText(texts_, MeasureSay::CloseButton));
    sbBands_->setAccessibleName(lbBands_->text());
    cbTarget_->setAccessibleName(lbTarget_->text());
    sbMaxBoost_->setAccessibleName(lbMaxBoost_->text());
    cbSmoothing_->setAccessibleName(lbSmoothing_->text());
    mmBands_->setAccessibleName(lbProposed_->text());
    btnTargetFile_->setAccessibleName(MeasureText(texts_, MeasureSay::TargetFile));
    sbLow_->setAccessibleName(MeasureText(texts_, MeasureSay::FitRange));
    sbHigh_->setAccessibleName(MeasureText(texts_, MeasureSay::FitRange));
    sbTilt_->setAccessibleName(MeasureText(texts_, MeasureSay::TargetTilt));
    btnApply_->setEnabled(result_.has_value());

    QString text;
    if (!failure_.isEmpty()) {
        text = failure_;
    } else if (result_) {
        // The second line shows how many of the proposed bands the fit needed, as
        // bandsNeeded/bands, for example 6/9.
        text = MeasureText(texts_, MeasureSay::FitResult, QString::asprintf("%.2f", result_->rmsBefore),
                           QString::asprintf("%.2f", result_->rmsAfter)) +
               QLatin1Char('\n') +
               MeasureText(texts_, MeasureSay::FitEq, QString::asprintf("%+.1f", result_->meanEqDb),
                           QString::asprintf("%+.1f", result_->highestBoostDb)) +
               QStringLiteral(", ") +
               MeasureText(texts_, MeasureSay::FitPreamp, QString::asprintf("%.1f", result_->preampDb),
                           QStringLiteral("%1/%2").arg(result_->bandsNeeded).arg(result_->bands.size()));
    } else {
        text = MeasureText(texts_, MeasureSay::FitPrompt);
    }
    if (context_.model().IsEqBypassed(ch_)) text += QLatin1Char('\n') + MeasureText(texts_, MeasureSay::EqBypassed, channel);
    lbResult_->setText(text);
    QStringList details;
    if (result_) {
        const auto& r = *result_;
        // Each end of the range used is shown with the reason, from RangeWhy, that it lies there.
        details << MeasureText(texts_, MeasureSay::FitRangeUsed,
                               QStringLiteral("%1 (%2)").arg(HzText(r.lowHz), RangeWhy(texts_, r.lowWhy)),
                               QStringLiteral("%1 (%2)").arg(HzText(r.highHz), RangeWhy(texts_, r.highWhy)));
        details << MeasureText(texts_, cbCrossovers_->isChecked() ? MeasureSay::AssumedBare : MeasureSay::AssumedThrough);
        if (!r.ignoredDips.empty()) {
            QStringList dips;
            // A dip is named by the geometric centre of its ends: 100 Hz and 400 Hz give 200 Hz.
            for (const auto& [lo, hi] : r.ignoredDips) dips << HzText(std::sqrt(lo * hi));
            details << MeasureText(texts_, MeasureSay::DipsIgnored, dips.join(QStringLiteral(", ")));
        }
        for (const auto& w : r.warnings) details << QStringLiteral("\u26A0 ") + WarningText(texts_, w);
    }
    lbDetails_->setText(details.join(QLatin1Char('\n')));
    // Details are empty only when there is no result, and then the label is hidden.
    lbDetails_->setVisible(!details.isEmpty());
    QString bands;
    if (result_) {
        // One numbered line per proposed band, counted from 1. trimmed() drops the last newline.
        for (std::size_t b = 0; b < result_->bands.size(); ++b)
            bands += QStringLiteral("Band %1: ").arg(b + 1) + FromStd(filters::DescribeBand(result_->bands[b])) + QLatin1Char('\n');
    }
    mmBands_->setPlainText(bands.trimmed());
}

}  // namespace merida

/*
 * Reads filter text files into a channel's PEQ and writes a channel's PEQ out as text. On import,
 * SetFile parses the bytes and refuses them unless some section maps onto the unit. The parsed
 * file is then kept, and each change of channel or section runs Remap, which rebuilds plan_ (or
 * error_) and redraws through FormShow. OK hands a copy of the plan to ApplyImportedBands once the
 * dialog has closed. On export the dialog shows ExportText for the chosen channel, and OK writes
 * it to a file the user names.
 */
#include "ui/dialogs/FilterFileDialog.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

#include "model/FileIo.h"
#include "model/FileName.h"
#include "ui/DialogRunner.h"
#include "ui/DialogTexts.h"
#include "ui/EditHistory.h"
#include "ui/EditorContext.h"
#include "ui/EditorDialogs.h"
#include "ui/Channels.h"

namespace merida {

// Does nothing unless ch is a channel and the plan has exactly that channel's band count. When
// there is a history, the step lives until the function returns, so the apply and the notice fall
// inside one undo step. With no history, the bands are set without a step.
void ApplyImportedBands(EditorContext& context, int ch, const filters::ImportPlan& plan) {
    if (!IsChannel(ch) || static_cast<int>(plan.bands.size()) != PeqBandCount(ch)) return;
    UnitModel& model = context.model();
    // One undo step; one command per band (the link keeps a queued frame of each band:
    // only a newer frame for the same channel and band replaces it).
    std::optional<EditHistory::Step> step;
    if (context.history() != nullptr) {
        step.emplace(*context.history(), DialogText(context.texts(), Say::ImportStep, QString::number(plan.filtersSet),
                                                    ChannelSuffix(ch)));
    }
    filters::Apply(model, ch, plan);
    // Every channel of ch's group is reported as changed, not only ch.
    context.NotifyChannelsChanged(model.GroupChannels(ch));
}

namespace {

// Takes the string's length explicitly, so text from the filter code is decoded as UTF-8 over its
// full size.
QString FromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Read-only, unwrapped and in the system fixed font, so the lines of a band report keep their
// columns aligned.
QPlainTextEdit* ReadOnlyText(const QString& name, QWidget* parent) {
    auto* edit = new QPlainTextEdit(parent);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    edit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    return edit;
}

}  // namespace

FilterFileDialog::FilterFileDialog(EditorContext& context, Mode mode, QWidget* parent)
    : EditorDialog(context.texts(), mode == Mode::Import ? QStringLiteral("ImportFiltersDialog") : QStringLiteral("ExportFiltersDialog"),
                parent),
      context_(context),
      mode_(mode),
      lbSummary_(new QLabel(this)),
      lbChannel_(new QLabel(this)),
      cbChannel_(new QComboBox(this)),
      lbSection_(new QLabel(this)),
      cbSection_(new QComboBox(this)),
      lbBands_(new QLabel(this)),
      mmBands_(ReadOnlyText(QStringLiteral("mmBands"), this)),
      lbNotes_(new QLabel(this)),
      mmNotes_(ReadOnlyText(QStringLiteral("mmNotes"), this)),
      btnOK_(new QPushButton(this)),
      btnCancel_(new QPushButton(this)) {
    lbSummary_->setObjectName(QStringLiteral("lbSummary"));
    lbSummary_->setWordWrap(true);
    lbChannel_->setObjectName(QStringLiteral("lbChannel"));
    cbChannel_->setObjectName(QStringLiteral("cbChannel"));
    lbSection_->setObjectName(QStringLiteral("lbSection"));
    cbSection_->setObjectName(QStringLiteral("cbSection"));
    lbBands_->setObjectName(QStringLiteral("lbBands"));
    lbNotes_->setObjectName(QStringLiteral("lbNotes"));
    btnOK_->setObjectName(QStringLiteral("btnOK"));
    btnCancel_->setObjectName(QStringLiteral("btnCancel"));
    lbChannel_->setBuddy(cbChannel_);
    lbSection_->setBuddy(cbSection_);
    lbBands_->setBuddy(mmBands_);
    lbNotes_->setBuddy(mmNotes_);
    // Each item carries its channel number as data. channel() reads that data, not the row.
    for (int ch = 0; ch < kChannelCount; ++ch) cbChannel_->addItem(ChannelSuffix(ch), ch);
    // Every band on view at once (9 on an output); the notes take the rest and scroll.
    const int line = mmBands_->fontMetrics().lineSpacing();
    mmBands_->setMinimumWidth(600);
    // Tall enough for kOutputPeqBands lines, plus the frame on both sides and 12 px of room.
    mmBands_->setFixedHeight(line * kOutputPeqBands + 2 * mmBands_->frameWidth() + 12);
    mmNotes_->setMinimumSize(600, line * 15);

    auto* choose = new QGridLayout;
    choose->addWidget(lbChannel_, 0, 0);
    choose->addWidget(cbChannel_, 0, 1);
    choose->addWidget(lbSection_, 0, 2);
    choose->addWidget(cbSection_, 0, 3);
    choose->setColumnStretch(4, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {btnOK_, btnCancel_}) {
        b->setMinimumWidth(96);
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(8);
    layout->addWidget(lbSummary_);
    layout->addLayout(choose);
    layout->addWidget(lbBands_);
    layout->addWidget(mmBands_);
    layout->addWidget(lbNotes_);
    layout->addWidget(mmNotes_, 1);
    layout->addLayout(buttons);
    if (mode_ == Mode::Export) {
        lbNotes_->hide();
        mmNotes_->hide();
        // Export has no notes, so the bands box grows by three lines to hold the exported text.
        mmBands_->setFixedHeight(line * (kOutputPeqBands + 3) + 2 * mmBands_->frameWidth() + 12);
    }
    // SetFile shows these again only when the file names sections.
    lbSection_->hide();
    cbSection_->hide();

    // On import, the file is remapped onto the new channel; on export, that channel's text is
    // reloaded.
    connect(cbChannel_, &QComboBox::currentIndexChanged, this, [this] {
        if (mode_ == Mode::Import)
            Remap();
        else
            ShowExport();
    });
    connect(cbSection_, &QComboBox::currentIndexChanged, this, [this] { Remap(); });
    connect(btnOK_, &QPushButton::clicked, this, &FilterFileDialog::btnOKClick);
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);
}

int FilterFileDialog::channel() const { return cbChannel_->currentData().toInt(); }

std::optional<QString> FilterFileDialog::SetFile(const QString& shownName, std::vector<std::uint8_t> bytes, int ch) {
    auto parsed = filters::Parse(bytes);
    if (!parsed.file) return FromUtf8(parsed.error);
    // A file none of whose sections has a filter the unit can take is refused before the
    // dialog opens; otherwise the first section that has one is offered.
    const auto& names = parsed.file->channelNames;
    int usable = -1;
    std::string error;
    // With no section names, the loop runs once with an empty name. With three names, it tries
    // them in order and stops at the first that maps. Trial maps use ch's default bands, or
    // channel 0's when ch is not a channel, and only the first refusal reason is kept.
    for (int k = 0; k < std::max<int>(1, static_cast<int>(names.size())) && usable < 0; ++k) {
        const auto section = names.empty() ? std::string{} : names[static_cast<std::size_t>(k)];
        const auto check = filters::Map(*parsed.file, filters::DefaultBands(IsChannel(ch) ? ch : 0), section);
        if (check.plan) usable = k;
        else if (error.empty()) error = check.error;
    }
    // A refused file leaves the dialog's earlier file, name and plan as they were.
    if (usable < 0) return FromUtf8(error);
    fileName_ = shownName;
    file_ = std::move(*parsed.file);
    {
        // Blocked so that clearing and refilling the box does not run Remap on a half-built list.
        // Remap runs once, after both boxes are set.
        const QSignalBlocker block(cbSection_);
        cbSection_->clear();
        for (const auto& name : file_->channelNames) cbSection_->addItem(FromUtf8(name));
        if (!file_->channelNames.empty()) cbSection_->setCurrentIndex(usable);
    }
    const bool sections = !file_->channelNames.empty();
    lbSection_->setVisible(sections);
    cbSection_->setVisible(sections);
    {
        const QSignalBlocker block(cbChannel_);
        cbChannel_->setCurrentIndex(IsChannel(ch) ? ch : 0);
    }
    Remap();
    return std::nullopt;
}

void FilterFileDialog::SetChannel(int ch) {
    {
        const QSignalBlocker block(cbChannel_);
        cbChannel_->setCurrentIndex(IsChannel(ch) ? ch : 0);
    }
    ShowExport();
}

// Maps the kept file onto the chosen channel and section. When that pair is refused, plan_ is
// empty and error_ holds the reason. FormShow then redraws everything from these two.
void FilterFileDialog::Remap() {
    if (!file_) return;
    const int ch = channel();
    const auto section = file_->channelNames.empty() ? std::string{} : cbSection_->currentText().toStdString();
    auto result = filters::Map(*file_, filters::DefaultBands(ch), section);
    plan_ = std::move(result.plan);
    error_ = FromUtf8(result.error);
    FormShow();
}

QString FilterFileDialog::ExportText() const {
    const int ch = channel();
    const QString title = ChannelSuffix(ch) + QStringLiteral(" PEQ (merida-editor)");
    // Built from the model's current image and titled with the channel name, so it reflects what
    // the editor holds at the moment it is called.
    return FromUtf8(filters::ExportChannel(context_.model().image(), ch, title.toStdString()));
}

void FilterFileDialog::ShowExport() { mmBands_->setPlainText(ExportText()); }

// On export, sets the summary and the channel's text, then stops. On import, shows the plan;
// without a plan, it shows the refusal reason, clears both boxes and disables OK.
void FilterFileDialog::FormShow() {
    const int ch = channel();
    const bool import = mode_ == Mode::Import;
    setWindowTitle(DialogText(texts_, import ? Say::ImportFiltersTitle : Say::ExportFiltersTitle, fileName_));
    lbChannel_->setText(DialogText(texts_, Say::FilterChannel));
    lbSection_->setText(DialogText(texts_, Say::FilterFileSection));
    lbBands_->setText(DialogText(texts_, import ? Say::ImportBands : Say::ExportText));
    lbNotes_->setText(DialogText(texts_, Say::ImportNotes));
    cbChannel_->setAccessibleName(DialogText(texts_, Say::FilterChannel));
    cbSection_->setAccessibleName(DialogText(texts_, Say::FilterFileSection));
    mmBands_->setAccessibleName(lbBands_->text());
    mmNotes_->setAccessibleName(lbNotes_->text());
    btnOK_->setText(DialogText(texts_, import ? Say::ImportApply : Say::ExportSave));
    btnCancel_->setText(T("SID_EXIT_CANCEL"));
    if (!import) {
        lbSummary_->setText(DialogText(texts_, Say::ExportSummary, ChannelSuffix(ch)));
        ShowExport();
        return;
    }
    btnOK_->setEnabled(plan_.has_value());
    if (!plan_) {
        lbSummary_->setText(DialogText(texts_, Say::ImportRefused, fileName_, error_));
        mmBands_->clear();
        mmNotes_->clear();
        return;
    }
    lbSummary_->setText(DialogText(texts_, Say::ImportSummary, QString::number(plan_->filtersSet), ChannelSuffix(ch)));
    QString bands;
    QString notes;
    const auto report = filters::Report(*plan_);
    // The report's first bands.size() non-empty lines are the bands and the rest are notes. For
    // example, with 9 bands and a 12-line report, 9 lines go to the bands box and 3 to the notes.
    const QStringList lines = FromUtf8(report).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const auto bandLines = static_cast<qsizetype>(plan_->bands.size());
    bands = lines.mid(0, bandLines).join(QLatin1Char('\n'));
    notes = lines.mid(bandLines).join(QLatin1Char('\n'));
    mmBands_->setPlainText(bands);
    // When there is nothing beyond the band lines, a fixed no-notes text is shown instead.
    mmNotes_->setPlainText(notes.isEmpty() ? DialogText(texts_, Say::ImportNoNotes) : notes);
}

void FilterFileDialog::btnOKClick() {
    const int ch = channel();
    if (mode_ == Mode::Import) {
        if (!plan_) return;
        // The plan is copied before the dialog closes, so ApplyImportedBands works from its own
        // copy rather than from the dialog's member.
        const auto plan = *plan_;
        done(QDialog::Accepted);
        ApplyImportedBands(context_, ch, plan);
        return;
    }
    const QString chosen = context_.runner().SaveFileName(this, QStringLiteral("Filter text (*.txt)"));
    // An empty name means the user cancelled, and the dialog stays open.
    if (chosen.isEmpty()) return;
    const std::string name = WithExtension(chosen.toStdString(), "txt");
    const QByteArray text = ExportText().toUtf8();
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.constData()), static_cast<std::size_t>(text.size()));
    // On a failed write, the user is told and the dialog stays open for another try.
    if (WriteFileAtomic(name, bytes) != FileError::None) {
        context_.dialogs().Inform(DialogText(texts_, Say::ExportFailed, QString::fromStdString(name)));
        return;
    }
    done(QDialog::Accepted);
}

}  // namespace merida

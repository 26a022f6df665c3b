/*
 * Carries out the window's file and unit commands: preset files, filter text import and export,
 * measurements, band fitting, upload, download, factory reset and comparison. A download is
 * followed through session events: StartDownload creates a DownloadCheck, and OnSequenceFinished,
 * OnConnectionClosed, OnSearchFailed and TakeReadBack move its stage through Writing, Restarting,
 * Reconnecting and ReadingBack until FinishDownloadCheck reports how many differences the unit
 * shows against the file. A download lost while writing, or a preset store cut off (recorded by
 * OnStoreCutOff), is offered again by OfferWhatWasCutOff after the next full read, once the review
 * of the live settings has settled.
 */
#include "ui/window/FileCommands.h"

#include <QDialog>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <optional>

#include "curves/ControlRanges.h"
#include "model/FileIo.h"
#include "model/FileName.h"
#include "model/FilterImport.h"
#include "model/PresetFile.h"
#include "model/UnitFile.h"
#include "session/AnsiText.h"
#include "session/Session.h"
#include "ui/DialogRunner.h"
#include "ui/Channels.h"
#include "ui/DialogTexts.h"
#include "ui/EditHistory.h"
#include "ui/EditorContext.h"
#include "ui/EditorDialogs.h"
#include "ui/Measurements.h"
#include "ui/dialogs/FilterFileDialog.h"
#include "ui/dialogs/FitDialog.h"
#include "ui/dialogs/PresetsDialog.h"
#include "ui/window/MainWindow.h"
#include "ui/window/UnitReview.h"
#include "curves/ImageDiff.h"
#include <QStringList>

namespace merida {

namespace {

// Largest unit file read into memory; real ones are 28994 bytes.
constexpr std::size_t kMaxUnitFileBytes = 64 * 1024;

// The channel whose chart is on screen (a linked channel shows its group head's), or none.
std::optional<int> ChartShown(MainWindow& window) {
    // Only pages 0 to kChannelCount - 1 are channel pages; any other page has no chart, and
    // PageHead turns a linked channel into its group head.
    const int p = window.currentPage();
    if (p < 0 || p >= kChannelCount) return std::nullopt;
    return window.model().PageHead(p);
}

}  // namespace

FileCommands::FileCommands(EditorContext& context, MainWindow& window)
    : QObject(&window), context_(context), window_(window) {}

FileCommands::~FileCommands() = default;

void FileCommands::Open() {
    const QString name = context_.runner().OpenFileName(&window_, QStringLiteral("Preset (*.prs)"));
    if (name.isEmpty()) return;
    // The read is capped at the preset file size.
    FileBytes file = ReadWholeFile(name.toStdString(), kPresetFileSize);
    if (!file.ok()) {
        context_.dialogs().Inform(QStringLiteral("SID_INFO_ERROR_FILE"));
        return;
    }
    const QString shown = QFileInfo(name).fileName();
    const Texts& texts = context_.texts();
    // Values no control can hold (a damaged file) would reach the unit as they stand while
    // the window shows something else: offer to bring them within the controls first.
    if (Image preview = context_.model().image(); ApplyPresetFile(file.bytes, preview) == PresetFileError::None) {
        const std::vector<std::string> outside = ValuesOutsideTheControls(preview);
        if (!outside.empty()) {
            // The message gives how many values are outside and names the first of them.
            const QString what = DialogText(texts, Say::OpenOutOfRangeCount, QString::number(outside.size()),
                                             QString::fromStdString(outside.front()));
            if (!context_.dialogs().Ask(DialogText(texts, Say::OpenTitle), DialogText(texts, Say::OpenOutOfRange, shown, what),
                                        DialogText(texts, Say::OpenClamp)))
                return;
            // From here the clamped file takes the place of the one read, so the session or the
            // model gets the clamped values.
            const PresetFileBytes clamped = MakePresetFile(ClampedToTheControls(preview));
            file.bytes.assign(clamped.begin(), clamped.end());
        }
    }
    if (context_.session() != nullptr) {
        // On a live unit the file replaces what plays: ask first, and keep the step undoable.
        if (context_.HasAnswered() &&
            !context_.dialogs().Ask(DialogText(texts, Say::OpenTitle), DialogText(texts, Say::OpenQuestion, shown),
                                    DialogText(texts, Say::OpenConfirm)))
            return;
        // The image before playing is kept so the undo step can restore it, and the step is
        // recorded only when the session reports that it played the file.
        const Image before = context_.model().image();
        if (context_.session()->PlayPresetFile(file.bytes) && context_.HasAnswered())
            context_.history()->RecordAction(before, DialogText(texts, Say::OpenUndoStep, shown));
        return;
    }
    // Without a session the file is applied to the model alone.
    Image image = context_.model().image();
    if (ApplyPresetFile(file.bytes, image) != PresetFileError::None) {
        context_.dialogs().Inform(QStringLiteral("SID_INFO_ERROR_FILE"));
        return;
    }
    // The window's controls are rewritten from the replaced model.
    context_.model().ReplaceImage(image);
    window_.RefreshAllControls();
}

void FileCommands::Save() {
    const QString chosen = context_.runner().SaveFileName(&window_, QStringLiteral("Preset (*.prs)"));
    const std::string name = WithExtension(chosen.toStdString(), kPresetExtension);
    if (name.empty()) return;
    if (SavePresetFile(name, context_.model().image()) != PresetFileError::None) {
        context_.dialogs().Inform(QStringLiteral("SID_INFO_ERROR_FILE"));
    }
}

void FileCommands::ImportFilters() {
    const QString name = context_.runner().OpenFileName(&window_, QStringLiteral("Filter text (*.txt);;All files (*)"));
    if (name.isEmpty()) return;
    const QString shown = QFileInfo(name).fileName();
    // A file over the size limit gets the filter module's own message; other read errors get the
    // general description, and in both cases SetFile is never called.
    FileBytes file = ReadWholeFile(name.toStdString(), filters::kMaxFileBytes);
    std::optional<QString> refused;
    if (file.error == FileError::TooLarge)
        refused = QString::fromLatin1(filters::kTooLargeError.data(), static_cast<qsizetype>(filters::kTooLargeError.size()));
    else if (!file.ok())
        refused = QString::fromUtf8(Describe(file.error).data(), static_cast<qsizetype>(Describe(file.error).size()));
    auto* dialog = context_.dialogs().As<FilterFileDialog>(DialogId::ImportFilters);
    if (dialog == nullptr) return;
    // SetFile takes the bytes and returns a reason only when it refuses the file, so the dialog
    // opens only for a file it accepted.
    if (!refused) refused = dialog->SetFile(shown, std::move(file.bytes), window_.ShownChannel());
    if (refused) {
        context_.dialogs().Inform(DialogText(context_.texts(), Say::ImportRefused, shown, *refused));
        return;
    }
    context_.dialogs().Exec(DialogId::ImportFilters);
}

void FileCommands::ExportFilters() {
    auto* dialog = context_.dialogs().As<FilterFileDialog>(DialogId::ExportFilters);
    if (dialog == nullptr) return;
    // The channel is set on every run, so the export follows the channel currently shown.
    dialog->SetChannel(window_.ShownChannel());
    context_.dialogs().Exec(DialogId::ExportFilters);
}

void FileCommands::LoadMeasurement() {
    // Measurements belong to the channel whose chart is shown, so a linked channel's measurement
    // goes to its group head.
    const auto ch = ChartShown(window_);
    if (!ch) {
        context_.dialogs().Inform(MeasureText(context_.texts(), MeasureSay::NeedChannelPage));
        return;
    }
    const QString name =
        context_.runner().OpenFileName(&window_, QStringLiteral("Measurement (*.txt *.frd *.csv);;All files (*)"));
    if (name.isEmpty()) return;
    const QString shown = QFileInfo(name).fileName();
    MeasurementFile file = ReadMeasurementFile(name);
    if (!file.measurement) {
        context_.dialogs().Inform(MeasureText(context_.texts(), MeasureSay::Refused, shown, file.error));
        return;
    }
    context_.measurements().Load(*ch, std::move(*file.measurement), shown);
}

void FileCommands::FitBands() {
    const auto ch = ChartShown(window_);
    if (!ch) {
        context_.dialogs().Inform(MeasureText(context_.texts(), MeasureSay::NeedChannelPage));
        return;
    }
    auto* dialog = context_.dialogs().As<FitDialog>(DialogId::Fit);
    if (dialog == nullptr) return;
    // The dialog refuses a channel it cannot fit, and the user is told the channel needs a
    // measurement.
    if (!dialog->SetChannel(*ch)) {
        context_.dialogs().Inform(MeasureText(context_.texts(), MeasureSay::NeedMeasurement, ChannelSuffix(*ch)));
        return;
    }
    context_.dialogs().Exec(DialogId::Fit);
}

void FileCommands::Upload() {
    if (!context_.dialogs().NeedUnit()) return;
    if (context_.session() != nullptr) context_.session()->StartUpload();
}

void FileCommands::Download() {
    if (!context_.dialogs().NeedUnit()) return;
    const QString name = context_.runner().OpenFileName(&window_, QStringLiteral("*.unt (*.unt)"));
    if (name.isEmpty()) return;
    // The cap keeps an oversized file from being read whole into memory.
    const FileBytes file = ReadWholeFile(name.toStdString(), kMaxUnitFileBytes);
    if (!file.ok()) {
        context_.dialogs().Inform(QStringLiteral("SID_INFO_ERROR_DOWNLAOD"));
        return;
    }
    // The parsed file is held on the heap so it can move into the DownloadCheck and be compared
    // after the unit restarts.
    auto written = std::make_unique<UnitFileData>();
    if (const UnitFileError error = ReadUnitFile(file.bytes, *written); error != UnitFileError::None) {
        context_.dialogs().Inform(QString::fromLatin1(MessageKey(error).data(), static_cast<qsizetype>(MessageKey(error).size())));
        return;
    }
    // The download erases every preset on the unit: ask first, naming the file, what it
    // holds and which way the data goes.
    const QString shownName = QFileInfo(name).fileName();
    const Texts& texts = context_.texts();
    QuestionDialog& question = context_.dialogs().Of<QuestionDialog>(DialogId::DownloadQuestion);
    question.SetMessage(DialogText(texts, Say::DownloadTitle),
                        DialogText(texts, Say::DownloadQuestion, shownName, QString::number(written->StoredCount())),
                        DialogText(texts, Say::DownloadConfirm));
    // Run through the runner directly, since the message was set on the instance just above.
    if (context_.runner().Exec(question) != QDialog::Accepted) return;
    StartDownload(shownName, file.bytes, std::move(written));
}

// The check is created only after the session accepts the download; it keeps the bytes for a later
// retry and the parsed data for the comparison.
bool FileCommands::StartDownload(const QString& shownName, std::vector<std::uint8_t> bytes, std::unique_ptr<UnitFileData> data) {
    Session* session = context_.session();
    if (session == nullptr || !session->StartDownload(bytes)) return false;
    downloadCheck_ = std::make_unique<DownloadCheck>();
    downloadCheck_->fileName = shownName;
    downloadCheck_->bytes = std::move(bytes);
    downloadCheck_->data = std::move(data);
    return true;
}

void FileCommands::OnSequenceFinished(SessionSequence sequence) {
    // The live settings are now what the unit stores.
    if (sequence == SessionSequence::PresetStore) {
        // The store is complete, so any earlier cut-off store no longer needs offering.
        context_.history()->MarkClean();
        cutOffStore_.reset();
    }
    // After a full read, an interrupted download or a cut-off store is offered, and this read then
    // advances no other stage.
    if (sequence == SessionSequence::ReadAll && ((downloadCheck_ && downloadCheck_->stage == DownloadCheck::Stage::Interrupted) || cutOffStore_)) {
        // Once the user has settled any differences of the live settings.
        window_.review().WhenSettled([this] { OfferWhatWasCutOff(); });
        return;
    }
    if (!downloadCheck_) return;
    DownloadCheck& check = *downloadCheck_;
    // The writing has finished; the unit is expected to drop the connection and restart next.
    if (sequence == SessionSequence::Download && check.stage == DownloadCheck::Stage::Writing) {
        check.stage = DownloadCheck::Stage::Restarting;
        return;
    }
    if (sequence != SessionSequence::ReadAll || check.stage != DownloadCheck::Stage::Reconnecting) return;
    // The read after reconnecting brought the preset flags: compare them, then read the
    // stored presets back when there are any.
    for (std::size_t k = 0; k < kPresetMemoryCount; ++k)
        if (check.data->IsStored(k) != context_.model().IsPresetInUse(static_cast<int>(k))) ++check.differences;
    // With presets on the unit and an upload under way, the check waits for TakeReadBack;
    // otherwise it ends with the flag comparison alone.
    if (context_.model().PresetsInUseCount() > 0 && context_.session() != nullptr && context_.session()->StartUpload()) {
        check.stage = DownloadCheck::Stage::ReadingBack;
        return;
    }
    FinishDownloadCheck();
}

void FileCommands::OnConnectionClosed() {
    if (!downloadCheck_) return;
    // Only a close while Restarting is the expected restart; a close in any other stage does not
    // start the reconnection.
    if (downloadCheck_->stage != DownloadCheck::Stage::Restarting) {
        // Lost while writing: the unit holds part of the file. Once it is read again the
        // window says what is missing and offers to write it again; its live settings are
        // no longer the editor's to compare.
        if (downloadCheck_->stage == DownloadCheck::Stage::Writing) {
            downloadCheck_->stage = DownloadCheck::Stage::Interrupted;
            window_.review().Forget();
        }
        return;
    }
    downloadCheck_->stage = DownloadCheck::Stage::Reconnecting;
    // The unit restarts after the download; look for it again once it has had a moment.
    QTimer::singleShot(kReconnectPauseMs, this, [this] {
        // The timer re-checks everything, so nothing is started if the check has ended, a
        // connection exists or a search is already running.
        if (context_.session() != nullptr && downloadCheck_ && !context_.IsOnline() && !context_.session()->IsSearching()) context_.session()->ConnectClick();
    });
}

void FileCommands::OnSearchFailed() {
    if (!downloadCheck_ || downloadCheck_->stage != DownloadCheck::Stage::Reconnecting) return;
    // Each failed search counts; when the count reaches kReconnectTries the check is dropped and
    // the user told the unit did not come back.
    if (++downloadCheck_->searches >= kReconnectTries) {
        downloadCheck_.reset();
        context_.dialogs().Inform(DialogText(context_.texts(), Say::DownloadNotBack));
        return;
    }
    QTimer::singleShot(kReconnectPauseMs, this, [this] {
        // Later attempts scan rather than connect, under the same checks as the first.
        if (context_.session() != nullptr && downloadCheck_ && !context_.IsOnline() && !context_.session()->IsSearching()) context_.session()->ScanClick();
    });
}

bool FileCommands::TakeReadBack(std::span<const std::uint8_t> unitFile) {
    // A false result tells the caller the file was not taken by the download check.
    if (!downloadCheck_ || downloadCheck_->stage != DownloadCheck::Stage::ReadingBack) return false;
    DownloadCheck& check = *downloadCheck_;
    UnitFileData back;
    if (ReadUnitFile(unitFile, back) != UnitFileError::None) {
        // A read-back that cannot be parsed counts as one difference.
        ++check.differences;
    } else {
        // Byte 0 of the settings block is not the unit's to keep.
        if (!std::equal(check.data->settings.begin() + 1, check.data->settings.end(), back.settings.begin() + 1))
            ++check.differences;
        for (std::size_t k = 0; k < kPresetMemoryCount; ++k) {
            // Only presets stored on both sides are compared byte by byte; a preset present on one
            // side only was already counted with the flags.
            if (!check.data->IsStored(k) || !back.IsStored(k)) continue;
            const auto written = check.data->RecordImage(k);
            const auto read = back.RecordImage(k);
            // The first kUnitRecordImageBytes of each record image are compared.
            if (!written || !read ||
                !std::equal(written->begin(), written->begin() + kUnitRecordImageBytes, read->begin()))
                ++check.differences;
        }
    }
    FinishDownloadCheck();
    return true;
}

void FileCommands::FinishDownloadCheck() {
    // Moving the check out ends it here, so downloadCheck_ is already empty while the result is
    // shown.
    const std::unique_ptr<DownloadCheck> check = std::move(downloadCheck_);
    const Texts& texts = context_.texts();
    context_.dialogs().Inform(check->differences == 0
                         ? DialogText(texts, Say::DownloadVerified, check->fileName, QString::number(check->data->StoredCount()))
                         : DialogText(texts, Say::DownloadDiffers, check->fileName, QString::number(check->differences)));
}

// A later cut-off store replaces any earlier one; only the last is offered.
void FileCommands::OnStoreCutOff(int number, const QString& name) { cutOffStore_ = CutOffStore{number, name}; }

namespace {

// "U02, U05–U20": the user presets whose bits are set.
QString PresetRanges(std::uint32_t bits) {
    QStringList parts;
    // Bit n - 1 stands for preset n, and a run of set bits is joined into one range, e.g. bits 1,
    // 4, 5 and 6 give preset 2 alone and presets 5 to 7 as one range.
    for (int n = 1; n <= kPresetCount; ++n) {
        if ((bits & (1u << (n - 1))) == 0) continue;
        int last = n;
        while (last < kPresetCount && (bits & (1u << last)) != 0) ++last;
        const QString first = QString::fromStdString(PresetLabel(n));
        parts << (last == n ? first : first + QChar(0x2013) + QString::fromStdString(PresetLabel(last)));
        // The loop continues after the run's end; a run reaching kPresetCount stops there.
        n = last;
    }
    return parts.join(QStringLiteral(", "));
}

}  // namespace

void FileCommands::OfferWhatWasCutOff() {
    const Texts& texts = context_.texts();
    if (downloadCheck_ && downloadCheck_->stage == DownloadCheck::Stage::Interrupted) {
        // Whatever a store was cut off meanwhile, the file replaces it.
        cutOffStore_.reset();
        const std::unique_ptr<DownloadCheck> cut = std::move(downloadCheck_);
        const Session* session = context_.session();
        const Session::DownloadState state = session != nullptr ? session->LastDownload() : Session::DownloadState{};
        // The presets meant to be written but not yet written; when none remain, the message says
        // the cut came while writing the settings.
        const std::uint32_t missing = state.toWrite & ~state.written;
        const QString what = missing != 0 ? DialogText(texts, Say::DownloadCutPresets, PresetRanges(missing))
                                          : DialogText(texts, Say::DownloadCutSettings);
        context_.dialogs().AskLater(DialogText(texts, Say::DownloadCutTitle), DialogText(texts, Say::DownloadCut, cut->fileName, what),
                                    DialogText(texts, Say::DownloadAgain), DialogText(texts, Say::NotNow),
                                    [this, name = cut->fileName, bytes = cut->bytes]() mutable {
                                        auto data = std::make_unique<UnitFileData>();
                                        if (ReadUnitFile(bytes, *data) != UnitFileError::None) return;
                                        StartDownload(name, std::move(bytes), std::move(data));
                                    });
        return;
    }
    // exchange takes the store and clears it in one step, so each cut-off store is offered once.
    if (const std::optional<CutOffStore> store = std::exchange(cutOffStore_, std::nullopt)) {
        const QString memory = QString::fromStdString(PresetLabel(store->number));
        context_.dialogs().AskLater(DialogText(texts, Say::StoreCutTitle), DialogText(texts, Say::StoreCut, store->name.trimmed(), memory),
                                    DialogText(texts, Say::StoreAgain), DialogText(texts, Say::NotNow), [this, store = *store] {
                                        if (Session* session = context_.session(); session != nullptr && context_.IsOnline())
                                            session->StorePreset(store.number - 1, store.name.toStdString());
                                    });
    }
}

void FileCommands::FactoryDefault() {
    if (!context_.dialogs().NeedUnit()) return;
    // The reset is sent only when the question is accepted and a session exists.
    if (context_.dialogs().Exec(DialogId::Factory) == QDialog::Accepted && context_.session() != nullptr) context_.session()->ResetToFactory();
}

}  // namespace merida

namespace merida {

// ---- Editor and unit ------------------------------------------------------------------------------

void FileCommands::CompareWithUnit() {
    // Comparing needs a unit; the comparison itself belongs to the review.
    if (!context_.dialogs().NeedUnit()) return;
    window_.review().Compare();
}

}  // namespace merida

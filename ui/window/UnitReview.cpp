#include "ui/window/UnitReview.h"

#include <map>

#include "curves/ImageDiff.h"
#include "model/UnitModel.h"
#include "session/AnsiText.h"
#include "session/Session.h"
#include "ui/Channels.h"
#include "ui/DialogRunner.h"
#include "ui/DialogTexts.h"
#include "ui/EditHistory.h"
#include "ui/EditorContext.h"
#include "ui/EditorDialogs.h"
#include "ui/UnitText.h"
#include "ui/dialogs/DifferencesDialog.h"
#include "ui/window/MainWindow.h"

namespace merida {

UnitReview::UnitReview(EditorContext& context, MainWindow& window) : QObject(&window), context_(context), window_(window) {}

UnitReview::~UnitReview() = default;

void UnitReview::Compare() {
    Session* session = context_.session();
    if (session == nullptr || session->SequenceRunning() || Pending()) return;
    editor_ = std::make_unique<Image>(context_.model().image());
    why_ = Why::Asked;
    session->RereadUnit();
}

void UnitReview::ReadBegins() {
    if (Pending() || !(linkLost_ || editedOffline_)) return;
    why_ = editedOffline_ ? Why::EditedOffline : Why::LinkLost;
    linkLost_ = editedOffline_ = false;
    editor_ = std::make_unique<Image>(context_.model().image());
}

void UnitReview::WhenSettled(std::function<void()> next) {
    if (!Pending()) {
        next();
        return;
    }
    whenSettled_.push_back(std::move(next));
}

void UnitReview::Settled() {
    for (auto& next : std::exchange(whenSettled_, {})) next();
}

void UnitReview::ConnectionClosed() {
    if (!editor_ || unit_) return;
    // The read did not end: what it brought so far is not the unit's whole state, and the
    // editor's settings are what the user had.
    context_.model().ReplaceImage(*editor_);
    window_.ShowModel();
    editor_.reset();
    linkLost_ = true;
}

void UnitReview::ReadFinished() {
    if (!editor_ || unit_) return;
    unit_ = std::make_unique<Image>(context_.model().image());
    // Until the user chooses, the window shows the editor's settings.
    context_.model().ReplaceImage(*editor_);
    window_.ShowModel();
    Ask();
}

void UnitReview::UnitChanged(const Image& unit) {
    if (Pending()) return;
    editor_ = std::make_unique<Image>(context_.model().image());
    unit_ = std::make_unique<Image>(unit);
    why_ = Why::Changed;
    Ask();
}

void UnitReview::Ask() {
    const Texts& texts = context_.texts();
    const auto diffs = DiffImages(*editor_, *unit_, DiffScope::LiveImage, [](ByteView name) { return EscapedName(name); });
    if (diffs.empty()) {
        editor_.reset();
        unit_.reset();
        // Only a comparison the user asked for, or one after a lost link, says so.
        if (why_ == Why::Asked || why_ == Why::LinkLost) context_.dialogs().Inform(DialogText(texts, Say::CompareSame));
        Settled();
        return;
    }
    // One group per channel, in channel order, under its name as the editor has it; the
    // unit-wide settings last.
    std::map<int, DifferencesDialog::Group> groups;
    for (const Difference& d : diffs) {
        const int ch = d.param.ch >= 0 && d.param.ch < kChannelCount ? d.param.ch : kChannelCount;
        DifferencesDialog::Group& group = groups[ch];
        QString setting = QString::fromStdString(d.parameter);
        if (ch < kChannelCount) {
            const QString suffix = ChannelSuffix(ch);
            if (group.heading.isEmpty()) {
                const QString name = UnitTextToQString(context_.model().GetNameText(ch)).trimmed();
                group.heading = name.isEmpty() || name == suffix ? suffix : suffix + QLatin1Char(' ') + name;
            }
            if (setting.startsWith(suffix + QLatin1Char(' '))) setting.remove(0, suffix.size() + 1);
        } else if (group.heading.isEmpty()) {
            group.heading = DialogText(texts, Say::CompareUnitWide);
        }
        group.rows.push_back({setting, QString::fromStdString(d.from), QString::fromStdString(d.to)});
    }
    std::vector<DifferencesDialog::Group> list;
    for (auto& [ch, group] : groups) list.push_back(std::move(group));
    const Say summary = why_ == Why::EditedOffline ? Say::CompareOffline : why_ == Why::Changed ? Say::CompareChanged : Say::CompareDiffers;
    auto& dialog = context_.dialogs().Of<DifferencesDialog>(DialogId::Differences);
    dialog.SetDifferences(DialogText(texts, summary, QString::number(diffs.size())), list);
    QObject::disconnect(&dialog, nullptr, this, nullptr);
    QObject::connect(&dialog, &DifferencesDialog::sendEditorChosen, this, [this] { SendEditor(); });
    QObject::connect(&dialog, &DifferencesDialog::takeUnitChosen, this, [this] { TakeUnit(); });
    // Modal to the user only: this may run inside the session's reply handling.
    dialog.setWindowModality(Qt::ApplicationModal);
    context_.runner().Show(dialog);
}

void UnitReview::SendEditor() {
    if (!editor_ || !unit_) return;
    const std::unique_ptr<Image> editor = std::move(editor_);
    const std::unique_ptr<Image> unit = std::move(unit_);
    // The unit holds its settings: what differs from them is sent, as edits would be.
    {
        SuppressSending quiet(context_.model());
        context_.model().ReplaceImage(*unit);
    }
    if (EditHistory* history = context_.history()) history->ApplyImage(*editor);
    Settled();
}

void UnitReview::TakeUnit() {
    if (!editor_ || !unit_) return;
    const std::unique_ptr<Image> editor = std::move(editor_);
    const std::unique_ptr<Image> unit = std::move(unit_);
    context_.model().ReplaceImage(*unit);
    window_.ShowModel();
    // One step back to the editor's settings (undoing it sends them to the unit).
    if (EditHistory* history = context_.history())
        history->RecordAction(*editor, DialogText(context_.texts(), Say::CompareTakeUnit));
    Settled();
}

}  // namespace merida

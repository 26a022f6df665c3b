/*
 * Keeps one dialog per DialogId, either made up front or made by its factory the first time Get
 * asks for it. Modal runs and non-blocking shows both go through the context's DialogRunner.
 * Inform queues message keys behind the information box: the box's finished signal, connected
 * once, pulls the next key, and when the queue runs dry the callbacks collected by AfterMessages
 * run. AskLater shows the question box without blocking and runs its callback only when the user
 * accepts. NameOf and ByName map between ids and the short names in kNames.
 */
#include "ui/EditorDialogs.h"

#include <QDialog>
#include <utility>

#include "ui/DialogRunner.h"
#include "ui/EditorContext.h"

namespace merida {

namespace {

// Indexed by DialogId, so the order must follow the enum: 28 names for 28 ids. For example,
// TestTone is index 20, which is "testtone".
constexpr std::array<const char*, static_cast<std::size_t>(DialogId::Count)> kNames{
    "information", "exit",  "peqreset",    "about",      "hiddata", "memo",     "codes-chinese", "codes",
    "connect",     "network", "process",   "download",   "link",    "copy",     "lock",          "unlock",
    "store",       "recall",  "storename", "factory",    "testtone", "channelname", "namelist",  "importfilters",
    "exportfilters", "fit", "question", "differences"};

}  // namespace

// An id at or past Count is ignored. Registering the same id again replaces the earlier pointer.
void EditorDialogs::Register(DialogId id, QDialog* dialog) {
    const auto i = static_cast<std::size_t>(id);
    if (i < dialogs_.size()) dialogs_[i] = dialog;
}

void EditorDialogs::Register(DialogId id, Factory make) {
    const auto i = static_cast<std::size_t>(id);
    if (i < factories_.size()) factories_[i] = std::move(make);
}

QDialog* EditorDialogs::Get(DialogId id) const {
    const auto i = static_cast<std::size_t>(id);
    if (i >= dialogs_.size()) return nullptr;
    // The factory is moved out and cleared before it is called, so it runs at most once. If the
    // dialog it made is destroyed later, the QPointer turns null and Get returns nullptr instead
    // of making another.
    if (dialogs_[i].isNull() && factories_[i]) dialogs_[i] = std::exchange(factories_[i], Factory{})();
    return dialogs_[i].data();
}

// Each Get call runs any factory not yet used, so afterwards every registered dialog exists.
void EditorDialogs::MakeAll() const {
    for (std::size_t i = 0; i < kCount; ++i) Get(static_cast<DialogId>(i));
}

int EditorDialogs::Exec(DialogId id) {
    QDialog* dialog = Get(id);
    return dialog != nullptr ? context_.runner().Exec(*dialog) : QDialog::Rejected;
}

void EditorDialogs::Close(DialogId id) {
    const auto i = static_cast<std::size_t>(id);
    if (i >= dialogs_.size()) return;
    // Reads the slot directly, so a dialog that was never made stays unmade. done emits finished,
    // so closing the information box this way also brings up the next queued message.
    if (QDialog* dialog = dialogs_[i].data(); dialog != nullptr && dialog->isVisible()) dialog->done(QDialog::Accepted);
}

void EditorDialogs::Inform(const QString& key) {
    QDialog* box = Get(DialogId::Information);
    // When the Information slot holds no KeyedMessage, the key is dropped and not queued.
    if (dynamic_cast<KeyedMessage*>(box) == nullptr) return;
    // Connected only once, so each close shows exactly one next message. A second connection would
    // skip keys.
    if (!messageHooked_) {
        messageHooked_ = true;
        QObject::connect(box, &QDialog::finished, box, [this] { ShowNextMessage(); });
    }
    messages_.push_back(key);
    // Example: three Inform calls while the box is hidden. The first key shows at once, and the
    // other two show one after each close.
    if (!box->isVisible()) ShowNextMessage();
}

void EditorDialogs::AfterMessages(std::function<void()> next) {
    // Does not call Get, so a box that was never made is not made here. With no box on screen,
    // next runs immediately.
    const QDialog* box = dialogs_[static_cast<std::size_t>(DialogId::Information)].data();
    if (box == nullptr || !box->isVisible()) {
        next();
        return;
    }
    afterMessages_.push_back(std::move(next));
}

void EditorDialogs::ShowNextMessage() {
    QDialog* box = Get(DialogId::Information);
    if (messages_.empty()) {
        // The list is emptied before its callbacks run, so a callback that adds another one lands
        // in the fresh list instead of the loop being walked.
        for (auto& next : std::exchange(afterMessages_, {})) next();
        return;
    }
    dynamic_cast<KeyedMessage*>(box)->SetMessageKey(messages_.front());
    messages_.pop_front();
    // Application-modal but shown through Show, so the caller returns at once while the window's
    // input stays blocked.
    box->setWindowModality(Qt::ApplicationModal);
    context_.runner().Show(*box);
}

bool EditorDialogs::Ask(const QString& title, const QString& message, const QString& okText, const QString& cancelText) {
    auto* question = dynamic_cast<QuestionBox*>(Get(DialogId::Question));
    if (question == nullptr) return false;
    question->SetMessage(title, message, okText, cancelText);
    return Exec(DialogId::Question) == QDialog::Accepted;
}

void EditorDialogs::AskLater(const QString& title, const QString& message, const QString& okText,
                             const QString& cancelText, std::function<void()> confirmed) {
    QDialog* dialog = Get(DialogId::Question);
    auto* question = dynamic_cast<QuestionBox*>(dialog);
    if (question == nullptr) return;
    question->SetMessage(title, message, okText, cancelText);
    // The single-shot connection goes away after the first finished signal, so a callback sees
    // only its own question's answer and never a later one.
    QObject::connect(
        dialog, &QDialog::finished, dialog,
        [confirmed = std::move(confirmed)](int result) {
            if (result == QDialog::Accepted) confirmed();
        },
        Qt::SingleShotConnection);
    dialog->setWindowModality(Qt::ApplicationModal);
    context_.runner().Show(*dialog);
}

bool EditorDialogs::NeedUnit() {
    if (context_.HasAnswered()) return true;
    Inform(QStringLiteral("SID_INFO_CON_FIRST"));
    return false;
}

QString EditorDialogs::NameOf(DialogId id) {
    const auto i = static_cast<std::size_t>(id);
    return i < kNames.size() ? QLatin1String(kNames[i]) : QString();
}

// Linear search with an exact, case-sensitive comparison.
std::optional<DialogId> EditorDialogs::ByName(QStringView name) {
    for (std::size_t i = 0; i < kNames.size(); ++i)
        if (name == QLatin1String(kNames[i])) return static_cast<DialogId>(i);
    return std::nullopt;
}

}  // namespace merida

#pragma once
// The window's dialogs: a registry filled once by the window's catalogue, each dialog
// created once and reused, reached by its DialogId. Nothing is found by object name: a
// dialog that is not registered makes Exec and Close do nothing, Get and As return nullptr.
// The registry sits below the dialogs themselves (it includes none of them), so a page or a
// dialog reaches another dialog through it without an include running upwards.

#include <QPointer>
#include <QString>
#include <QStringView>
#include <array>
#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

class QDialog;

namespace merida {

class EditorContext;

enum class DialogId : std::size_t {
    // The common dialogs.
    Information,       // InformationDialog: a message by language key
    Exit,              // QuitDialog
    PeqReset,          // EqResetDialog: the reset confirmation
    About,             // AboutDialog
    HidData,           // TrafficLogDialog: the traffic log
    Memo,              // MemoDialog
    CodeTable,         // CodeTableDialog in Chinese
    CodeTableEnglish,  // CodeTableDialog in English
    Network,           // ConnectDialog: the connection search
    NetworkSetup,      // NetworkSetupDialog
    Process,           // ProgressDialog: transfer progress
    DownloadQuestion,  // QuestionDialog: File > Download's confirmation
    // The feature dialogs the menus, the preset bar, the block diagram and the session open.
    Link,             // LinkDialog
    Copy,             // CopyDialog
    LockSetup,        // LockDialog
    Unlock,           // UnlockDialog
    StorePreset,      // StorePresetDialog
    RecallPreset,     // RecallPresetDialog
    StoreName,        // PresetNameDialog
    Factory,          // FactoryResetQuestion
    TestTone,         // TestToneDialog
    ChannelNameEdit,  // ChannelNameDialog
    NameList,         // ChannelNamesDialog
    ImportFilters,    // FilterFileDialog
    ExportFilters,    // FilterFileDialog
    Fit,              // FitDialog: PEQ bands fitted to a measurement
    Question,         // QuestionDialog: the window's yes/no questions (Ask)
    Differences,      // DifferencesDialog: editor and unit differ, which to keep
    Count,
};

// A dialog that shows the text of a language key (the information box).
class KeyedMessage {
public:
    virtual ~KeyedMessage() = default;
    virtual void SetMessageKey(const QString& key) = 0;
};

// A question with a confirming button and Cancel (Ask).
class QuestionBox {
public:
    virtual ~QuestionBox() = default;
    // cancelText empty: the usual Cancel.
    virtual void SetMessage(const QString& title, const QString& message, const QString& okText,
                            const QString& cancelText = {}) = 0;
};

class EditorDialogs {
public:
    explicit EditorDialogs(EditorContext& context) : context_(context) {}

    // A dialog made already, or one made when it is first asked for (most dialogs are
    // never opened in a session; making them all would cost the start-up a third).
    using Factory = std::function<QDialog*()>;
    void Register(DialogId id, QDialog* dialog);
    void Register(DialogId id, Factory make);
    // nullptr while none is registered; a registered one is made now if it was not yet.
    QDialog* Get(DialogId id) const;
    // Makes every registered dialog (a walk over all of them).
    void MakeAll() const;
    template <typename T>
    T* As(DialogId id) const {
        return qobject_cast<T*>(Get(id));
    }
    // A dialog the catalogue always registers, by its type.
    template <typename T>
    T& Of(DialogId id) const {
        T* dialog = As<T>(id);
        Q_ASSERT(dialog != nullptr);
        return *dialog;
    }
    // Runs it modally through the runner; QDialog::Rejected when none is registered.
    int Exec(DialogId id);
    // Closes it (accepted) when it is on screen; one never made is not made for this.
    void Close(DialogId id);

    // The information box with the text of key. It blocks the window's input but not the
    // caller: the call returns at once, so it may come from inside the session's reply
    // handling. A message that comes while the box is open waits until it is closed, and
    // the messages are shown one after another in the order they came.
    void Inform(const QString& key);
    // Runs next once the box is closed and no message waits (at once when none is shown).
    void AfterMessages(std::function<void()> next);
    // The question box: true when the user confirmed. Cancel is the default button.
    bool Ask(const QString& title, const QString& message, const QString& okText, const QString& cancelText = {});
    // The same question without waiting for the answer (it may come from inside the
    // session's reply handling): confirmed runs once the user has confirmed it.
    void AskLater(const QString& title, const QString& message, const QString& okText, const QString& cancelText,
                  std::function<void()> confirmed);
    // Whether a unit has answered; when none has, says that one must be connected
    // ("No device connected !!") and returns false.
    bool NeedUnit();

    // The short name a dialog goes by outside the program ("store", "testtone", ...: the
    // editor's --screenshot-of dialog:NAME) and back.
    static QString NameOf(DialogId id);
    static std::optional<DialogId> ByName(QStringView name);

private:
    void ShowNextMessage();

    EditorContext& context_;
    std::deque<QString> messages_;  // waiting behind the one on screen
    std::vector<std::function<void()>> afterMessages_;
    bool messageHooked_ = false;
    static constexpr std::size_t kCount = static_cast<std::size_t>(DialogId::Count);
    mutable std::array<QPointer<QDialog>, kCount> dialogs_{};
    mutable std::array<Factory, kCount> factories_{};
};

}  // namespace merida

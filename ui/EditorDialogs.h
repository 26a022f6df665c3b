#pragma once
// The window's dialogs, each created once and reused, reached by type (the common ones)
// or by DialogId (the feature dialogs, which their features register). Nothing is found
// by name: a feature dialog that is not registered makes Exec and Close do nothing.

#include <QPointer>
#include <array>
#include <cstddef>

class QDialog;
class QWidget;

namespace merida {

class EditorContext;
class TfmAbout;
class TfmExit;
class TfmHidData;
class TfmInformation;
class TfmMemo;
class TfmNetwork;
class TfmNetworkSetup;
class TfmPeqRst;
class TfmProcess;
class TfmQuestion;
class TfmRs232Code;

// The feature dialogs the menus, the preset bar, the block diagram and the session open.
enum class DialogId : std::size_t {
    Link,          // TfmLinkSel
    Copy,          // TfmCopy
    LockSetup,     // TfmLockSetup
    Unlock,        // TfmLockPassWord
    StorePreset,   // TfmStorePreset
    RecallPreset,  // TfmRecallPreset
    StoreName,     // TfmStoreName
    Factory,       // TfmFactory
    TestTone,      // TfmTest
    ChannelNameEdit,  // TfmChannelName
    NameList,      // TfmChNameList
    ImportFilters,  // TfmFilterFile
    ExportFilters,  // TfmFilterFile
    Count,
};

class EditorDialogs {
public:
    // Creates the common dialogs as children of parent, in the order the program has always
    // created them.
    EditorDialogs(EditorContext& context, QWidget* parent);

    TfmInformation& information() { return *information_; }
    TfmExit& exit() { return *exit_; }
    TfmPeqRst& peqReset() { return *peqReset_; }
    TfmAbout& about() { return *about_; }
    TfmHidData& hidData() { return *hidData_; }
    TfmMemo& memo() { return *memo_; }
    // The code table in Chinese and in English.
    TfmRs232Code& codeTable() { return *codeTable_; }
    TfmRs232Code& codeTableEnglish() { return *codeTableEnglish_; }
    TfmNetwork& network() { return *network_; }
    TfmNetworkSetup& networkSetup() { return *networkSetup_; }
    TfmProcess& process() { return *process_; }
    // File > Download's confirmation.
    TfmQuestion& downloadQuestion() { return *downloadQuestion_; }

    // ---- Feature dialogs ---------------------------------------------------------------------
    void Register(DialogId id, QDialog* dialog);
    // nullptr while the feature has registered none.
    QDialog* Get(DialogId id) const;
    template <typename T>
    T* As(DialogId id) const {
        return qobject_cast<T*>(Get(id));
    }
    // Runs it modally through the runner; QDialog::Rejected when none is registered.
    int Exec(DialogId id);
    // Closes it (accepted) when it is on screen.
    void Close(DialogId id);

    // The information box with the text of key, modal.
    void Inform(const QString& key);

private:
    EditorContext& context_;
    TfmHidData* hidData_;
    TfmPeqRst* peqReset_;
    TfmAbout* about_;
    TfmRs232Code* codeTable_;
    TfmRs232Code* codeTableEnglish_;
    TfmNetwork* network_;
    TfmProcess* process_;
    TfmInformation* information_;
    TfmExit* exit_;
    TfmMemo* memo_;
    TfmNetworkSetup* networkSetup_;
    TfmQuestion* downloadQuestion_;
    std::array<QPointer<QDialog>, static_cast<std::size_t>(DialogId::Count)> features_{};
};

}  // namespace merida

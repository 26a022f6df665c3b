/*
 * Tells the editor's dialog registry how to obtain each dialog the window uses, under its
 * DialogId. Some are made on the spot, parented to the window; the rest are registered as factory
 * lambdas that make the dialog on first request. The lambdas capture the context by pointer and
 * the parent, and read the texts when they run rather than holding the texts reference taken here.
 * Several ids share one class set up differently, and the command code later fetches some of them
 * by id to fill them in before running them.
 */
#include "ui/window/DialogCatalogue.h"

#include "ui/EditorContext.h"
#include "ui/EditorDialogs.h"
#include "ui/dialogs/AboutDialog.h"
#include "ui/dialogs/ChannelNameDialog.h"
#include "ui/dialogs/QuitDialog.h"
#include "ui/dialogs/FilterFileDialog.h"
#include "ui/dialogs/FitDialog.h"
#include "ui/dialogs/TrafficLogDialog.h"
#include "ui/dialogs/DifferencesDialog.h"
#include "ui/dialogs/InformationDialog.h"
#include "ui/dialogs/LinkCopyDialog.h"
#include "ui/dialogs/UnlockDialog.h"
#include "ui/dialogs/LockDialog.h"
#include "ui/dialogs/MemoDialog.h"
#include "ui/dialogs/ConnectDialog.h"
#include "ui/dialogs/NetworkSetupDialog.h"
#include "ui/dialogs/EqResetDialog.h"
#include "ui/dialogs/PresetsDialog.h"
#include "ui/dialogs/ProgressDialog.h"
#include "ui/dialogs/CodeTableDialog.h"
#include "ui/dialogs/TestToneDialog.h"

namespace merida {

void RegisterDialogs(EditorContext& context, EditorDialogs& dialogs, QWidget* parent) {
    // This texts reference serves only the dialogs made immediately below.
    const Texts& texts = context.texts();
    // The dialogs the window wires at start-up or the session may need at any moment are
    // made now, in the order the program has always made them; the others (most are never
    // opened in a session) when first asked for.
    dialogs.Register(DialogId::HidData, new TrafficLogDialog(texts, parent));
    dialogs.Register(DialogId::PeqReset, new EqResetDialog(texts, parent));
    // A factory: nothing is built until the About dialog is first asked for.
    dialogs.Register(DialogId::About, [c = &context, parent]() -> QDialog* {
        return new AboutDialog(c->texts(), parent);
    });
    // The same dialog class serves two ids, told apart only by the document language passed in.
    dialogs.Register(DialogId::CodeTable, [c = &context, parent]() -> QDialog* {
        return new CodeTableDialog(c->texts(), DocLanguage::Chinese, parent);
    });
    dialogs.Register(DialogId::CodeTableEnglish, [c = &context, parent]() -> QDialog* {
        return new CodeTableDialog(c->texts(), DocLanguage::English, parent);
    });
    dialogs.Register(DialogId::Network, new ConnectDialog(texts, parent));
    dialogs.Register(DialogId::Process, new ProgressDialog(texts, parent));
    dialogs.Register(DialogId::Information, new InformationDialog(texts, parent));
    dialogs.Register(DialogId::Exit, new QuitDialog(texts, parent));
    dialogs.Register(DialogId::Memo, [c = &context, parent]() -> QDialog* {
        return new MemoDialog(c->texts(), parent);
    });
    dialogs.Register(DialogId::NetworkSetup, [c = &context, parent]() -> QDialog* {
        return new NetworkSetupDialog(*c, parent);
    });
    // A QuestionDialog with its own object name and text keys; the download command fetches it by
    // id and replaces its message with the file's details before running it.
    dialogs.Register(DialogId::DownloadQuestion, [c = &context, parent]() -> QDialog* {
        return new QuestionDialog(c->texts(), QStringLiteral("DownloadQuestion"), "SID_INFO_TITLE", "SID_DOWNLOAD", parent);
    });
    // Link and Copy take the whole context, not just the texts.
    dialogs.Register(DialogId::Link, [c = &context, parent]() -> QDialog* {
        return new LinkDialog(*c, parent);
    });
    dialogs.Register(DialogId::Copy, [c = &context, parent]() -> QDialog* {
        return new CopyDialog(*c, parent);
    });
    dialogs.Register(DialogId::LockSetup, [c = &context, parent]() -> QDialog* {
        return new LockDialog(*c, parent);
    });
    dialogs.Register(DialogId::Unlock, new UnlockDialog(context, parent));
    // Store and recall share one list dialog class, chosen by Mode.
    dialogs.Register(DialogId::StorePreset, [c = &context, parent]() -> QDialog* {
        return new PresetListDialog(*c, PresetListDialog::Mode::Store, parent);
    });
    dialogs.Register(DialogId::RecallPreset, [c = &context, parent]() -> QDialog* {
        return new PresetListDialog(*c, PresetListDialog::Mode::Recall, parent);
    });
    dialogs.Register(DialogId::StoreName, [c = &context, parent]() -> QDialog* {
        return new PresetNameDialog(*c, parent);
    });
    // The factory-reset question is another QuestionDialog; the reset runs only when it is
    // accepted.
    dialogs.Register(DialogId::Factory, [c = &context, parent]() -> QDialog* {
        return new QuestionDialog(c->texts(), QStringLiteral("FactoryResetQuestion"), "SID_INFO_TITLE", "SID_FACTORY_DEFAULT", parent);
    });
    dialogs.Register(DialogId::TestTone, [c = &context, parent]() -> QDialog* {
        return new TestToneDialog(*c, parent);
    });
    dialogs.Register(DialogId::ChannelNameEdit, [c = &context, parent]() -> QDialog* {
        return new ChannelNameDialog(*c, parent);
    });
    dialogs.Register(DialogId::NameList, [c = &context, parent]() -> QDialog* {
        return new ChannelNamesDialog(*c, parent);
    });
    // Import and export share the filter file dialog class; the commands fill in the file or the
    // channel before each run.
    dialogs.Register(DialogId::ImportFilters, [c = &context, parent]() -> QDialog* {
        return new FilterFileDialog(*c, FilterFileDialog::Mode::Import, parent);
    });
    dialogs.Register(DialogId::ExportFilters, [c = &context, parent]() -> QDialog* {
        return new FilterFileDialog(*c, FilterFileDialog::Mode::Export, parent);
    });
    // The fit command hands this dialog a channel and opens it only if the dialog accepts that
    // channel.
    dialogs.Register(DialogId::Fit, [c = &context, parent]() -> QDialog* {
        return new FitDialog(*c, parent);
    });
    dialogs.Register(DialogId::Differences, [c = &context, parent]() -> QDialog* {
        return new DifferencesDialog(c->texts(), parent);
    });
    // A general QuestionDialog made now, the last registration; its two text keys are the same.
    dialogs.Register(DialogId::Question, new QuestionDialog(texts, QStringLiteral("QuestionDialog"), "SID_INFO_TITLE", "SID_INFO_TITLE", parent));
}

}  // namespace merida

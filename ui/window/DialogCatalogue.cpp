#include "ui/window/DialogCatalogue.h"

#include "ui/EditorContext.h"
#include "ui/EditorDialogs.h"
#include "ui/dialogs/TfmAbout.h"
#include "ui/dialogs/TfmChannelName.h"
#include "ui/dialogs/TfmExit.h"
#include "ui/dialogs/TfmFilterFile.h"
#include "ui/dialogs/TfmFit.h"
#include "ui/dialogs/TfmHidData.h"
#include "ui/dialogs/TfmInformation.h"
#include "ui/dialogs/TfmLinkCopy.h"
#include "ui/dialogs/TfmLockPassWord.h"
#include "ui/dialogs/TfmLockSetup.h"
#include "ui/dialogs/TfmMemo.h"
#include "ui/dialogs/TfmNetwork.h"
#include "ui/dialogs/TfmNetworkSetup.h"
#include "ui/dialogs/TfmPeqRst.h"
#include "ui/dialogs/TfmPresets.h"
#include "ui/dialogs/TfmProcess.h"
#include "ui/dialogs/TfmRs232Code.h"
#include "ui/dialogs/TfmTest.h"

namespace merida {

void RegisterDialogs(EditorContext& context, EditorDialogs& dialogs, QWidget* parent) {
    const Texts& texts = context.texts();
    // The dialogs the window wires at start-up or the session may need at any moment are
    // made now, in the order the program has always made them; the others (most are never
    // opened in a session) when first asked for.
    dialogs.Register(DialogId::HidData, new TfmHidData(texts, parent));
    dialogs.Register(DialogId::PeqReset, new TfmPeqRst(texts, parent));
    dialogs.Register(DialogId::About, [c = &context, parent]() -> QDialog* {
        return new TfmAbout(c->texts(), parent);
    });
    dialogs.Register(DialogId::CodeTable, [c = &context, parent]() -> QDialog* {
        return new TfmRs232Code(c->texts(), DocLanguage::Chinese, parent);
    });
    dialogs.Register(DialogId::CodeTableEnglish, [c = &context, parent]() -> QDialog* {
        return new TfmRs232Code(c->texts(), DocLanguage::English, parent);
    });
    dialogs.Register(DialogId::Network, new TfmNetwork(texts, parent));
    dialogs.Register(DialogId::Process, new TfmProcess(texts, parent));
    dialogs.Register(DialogId::Information, new TfmInformation(texts, parent));
    dialogs.Register(DialogId::Exit, new TfmExit(texts, parent));
    dialogs.Register(DialogId::Memo, [c = &context, parent]() -> QDialog* {
        return new TfmMemo(c->texts(), parent);
    });
    dialogs.Register(DialogId::NetworkSetup, new TfmNetworkSetup(context, parent));
    dialogs.Register(DialogId::DownloadQuestion, [c = &context, parent]() -> QDialog* {
        return new TfmQuestion(c->texts(), QStringLiteral("TfmDownloadQuestion"), "SID_INFO_TITLE", "SID_DOWNLOAD", parent);
    });
    dialogs.Register(DialogId::Link, [c = &context, parent]() -> QDialog* {
        return new TfmLinkSel(*c, parent);
    });
    dialogs.Register(DialogId::Copy, [c = &context, parent]() -> QDialog* {
        return new TfmCopy(*c, parent);
    });
    dialogs.Register(DialogId::LockSetup, [c = &context, parent]() -> QDialog* {
        return new TfmLockSetup(*c, parent);
    });
    dialogs.Register(DialogId::Unlock, new TfmLockPassWord(context, parent));
    dialogs.Register(DialogId::StorePreset, [c = &context, parent]() -> QDialog* {
        return new TfmPresetList(*c, TfmPresetList::Mode::Store, parent);
    });
    dialogs.Register(DialogId::RecallPreset, [c = &context, parent]() -> QDialog* {
        return new TfmPresetList(*c, TfmPresetList::Mode::Recall, parent);
    });
    dialogs.Register(DialogId::StoreName, [c = &context, parent]() -> QDialog* {
        return new TfmStoreName(*c, parent);
    });
    dialogs.Register(DialogId::Factory, [c = &context, parent]() -> QDialog* {
        return new TfmQuestion(c->texts(), QStringLiteral("TfmFactory"), "SID_INFO_TITLE", "SID_FACTORY_DEFAULT", parent);
    });
    dialogs.Register(DialogId::TestTone, [c = &context, parent]() -> QDialog* {
        return new TfmTest(*c, parent);
    });
    dialogs.Register(DialogId::ChannelNameEdit, [c = &context, parent]() -> QDialog* {
        return new TfmChannelName(*c, parent);
    });
    dialogs.Register(DialogId::NameList, [c = &context, parent]() -> QDialog* {
        return new TfmChNameList(*c, parent);
    });
    dialogs.Register(DialogId::ImportFilters, [c = &context, parent]() -> QDialog* {
        return new TfmFilterFile(*c, TfmFilterFile::Mode::Import, parent);
    });
    dialogs.Register(DialogId::ExportFilters, [c = &context, parent]() -> QDialog* {
        return new TfmFilterFile(*c, TfmFilterFile::Mode::Export, parent);
    });
    dialogs.Register(DialogId::Fit, [c = &context, parent]() -> QDialog* {
        return new TfmFit(*c, parent);
    });
    dialogs.Register(DialogId::Question, new TfmQuestion(texts, QStringLiteral("TfmQuestion"), "SID_INFO_TITLE", "SID_INFO_TITLE", parent));
}

}  // namespace merida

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
    // In the order the program has always created them (their stacking order).
    dialogs.Register(DialogId::HidData, new TfmHidData(texts, parent));
    dialogs.Register(DialogId::PeqReset, new TfmPeqRst(texts, parent));
    dialogs.Register(DialogId::About, new TfmAbout(texts, parent));
    dialogs.Register(DialogId::CodeTable, new TfmRs232Code(texts, DocLanguage::Chinese, parent));
    dialogs.Register(DialogId::CodeTableEnglish, new TfmRs232Code(texts, DocLanguage::English, parent));
    dialogs.Register(DialogId::Network, new TfmNetwork(texts, parent));
    dialogs.Register(DialogId::Process, new TfmProcess(texts, parent));
    dialogs.Register(DialogId::Information, new TfmInformation(texts, parent));
    dialogs.Register(DialogId::Exit, new TfmExit(texts, parent));
    dialogs.Register(DialogId::Memo, new TfmMemo(texts, parent));
    dialogs.Register(DialogId::NetworkSetup, new TfmNetworkSetup(context, parent));
    dialogs.Register(DialogId::DownloadQuestion, new TfmQuestion(texts, QStringLiteral("TfmDownloadQuestion"),
                                                                 "SID_INFO_TITLE", "SID_DOWNLOAD", parent));
    dialogs.Register(DialogId::Link, new TfmLinkSel(context, parent));
    dialogs.Register(DialogId::Copy, new TfmCopy(context, parent));
    dialogs.Register(DialogId::LockSetup, new TfmLockSetup(context, parent));
    dialogs.Register(DialogId::Unlock, new TfmLockPassWord(context, parent));
    dialogs.Register(DialogId::StorePreset, new TfmPresetList(context, TfmPresetList::Mode::Store, parent));
    dialogs.Register(DialogId::RecallPreset, new TfmPresetList(context, TfmPresetList::Mode::Recall, parent));
    dialogs.Register(DialogId::StoreName, new TfmStoreName(context, parent));
    dialogs.Register(DialogId::Factory, new TfmQuestion(texts, QStringLiteral("TfmFactory"), "SID_INFO_TITLE",
                                                        "SID_FACTORY_DEFAULT", parent));
    dialogs.Register(DialogId::TestTone, new TfmTest(context, parent));
    dialogs.Register(DialogId::ChannelNameEdit, new TfmChannelName(context, parent));
    dialogs.Register(DialogId::NameList, new TfmChNameList(context, parent));
    dialogs.Register(DialogId::ImportFilters, new TfmFilterFile(context, TfmFilterFile::Mode::Import, parent));
    dialogs.Register(DialogId::ExportFilters, new TfmFilterFile(context, TfmFilterFile::Mode::Export, parent));
    dialogs.Register(DialogId::Fit, new TfmFit(context, parent));
    dialogs.Register(DialogId::Question, new TfmQuestion(texts, QStringLiteral("TfmQuestion"), "SID_INFO_TITLE", "SID_INFO_TITLE", parent));
}

}  // namespace merida

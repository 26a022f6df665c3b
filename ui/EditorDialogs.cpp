#include "ui/EditorDialogs.h"

#include "ui/DialogRunner.h"
#include "ui/EditorContext.h"
#include "ui/TfmAbout.h"
#include "ui/TfmExit.h"
#include "ui/TfmHidData.h"
#include "ui/TfmInformation.h"
#include "ui/TfmChannelName.h"
#include "ui/TfmFilterFile.h"
#include "ui/TfmLinkCopy.h"
#include "ui/TfmLockPassWord.h"
#include "ui/TfmLockSetup.h"
#include "ui/TfmMemo.h"
#include "ui/TfmNetwork.h"
#include "ui/TfmNetworkSetup.h"
#include "ui/TfmPeqRst.h"
#include "ui/TfmPresets.h"
#include "ui/TfmProcess.h"
#include "ui/TfmRs232Code.h"
#include "ui/TfmTest.h"

namespace merida {

EditorDialogs::EditorDialogs(EditorContext& context, QWidget* parent)
    : context_(context),
      hidData_(new TfmHidData(context.texts(), parent)),
      peqReset_(new TfmPeqRst(context.texts(), parent)),
      about_(new TfmAbout(context.texts(), parent)),
      codeTable_(new TfmRs232Code(context.texts(), DocLanguage::Chinese, parent)),
      codeTableEnglish_(new TfmRs232Code(context.texts(), DocLanguage::English, parent)),
      network_(new TfmNetwork(context.texts(), parent)),
      process_(new TfmProcess(context.texts(), parent)),
      information_(new TfmInformation(context.texts(), parent)),
      exit_(new TfmExit(context.texts(), parent)),
      memo_(new TfmMemo(context.texts(), parent)),
      networkSetup_(new TfmNetworkSetup(context, parent)),
      downloadQuestion_(new TfmQuestion(context.texts(), QStringLiteral("TfmDownloadQuestion"), "SID_INFO_TITLE",
                                        "SID_DOWNLOAD", parent)) {
    Register(DialogId::Link, new TfmLinkSel(context, parent));
    Register(DialogId::Copy, new TfmCopy(context, parent));
    Register(DialogId::LockSetup, new TfmLockSetup(context, parent));
    Register(DialogId::Unlock, new TfmLockPassWord(context, parent));
    Register(DialogId::StorePreset, new TfmPresetList(context, TfmPresetList::Mode::Store, parent));
    Register(DialogId::RecallPreset, new TfmPresetList(context, TfmPresetList::Mode::Recall, parent));
    Register(DialogId::StoreName, new TfmStoreName(context, parent));
    Register(DialogId::Factory,
             new TfmQuestion(context.texts(), QStringLiteral("TfmFactory"), "SID_INFO_TITLE", "SID_FACTORY_DEFAULT", parent));
    Register(DialogId::TestTone, new TfmTest(context, parent));
    Register(DialogId::ChannelNameEdit, new TfmChannelName(context, parent));
    Register(DialogId::NameList, new TfmChNameList(context, parent));
    Register(DialogId::ImportFilters, new TfmFilterFile(context, TfmFilterFile::Mode::Import, parent));
    Register(DialogId::ExportFilters, new TfmFilterFile(context, TfmFilterFile::Mode::Export, parent));
}

void EditorDialogs::Register(DialogId id, QDialog* dialog) {
    const auto i = static_cast<std::size_t>(id);
    if (i < features_.size()) features_[i] = dialog;
}

QDialog* EditorDialogs::Get(DialogId id) const {
    const auto i = static_cast<std::size_t>(id);
    return i < features_.size() ? features_[i].data() : nullptr;
}

int EditorDialogs::Exec(DialogId id) {
    QDialog* dialog = Get(id);
    return dialog != nullptr ? context_.runner().Exec(*dialog) : QDialog::Rejected;
}

void EditorDialogs::Close(DialogId id) {
    if (QDialog* dialog = Get(id); dialog != nullptr && dialog->isVisible()) dialog->done(QDialog::Accepted);
}

void EditorDialogs::Inform(const QString& key) {
    information_->SetMessageKey(key);
    context_.runner().Exec(*information_);
}

}  // namespace merida

#include "ui/dialogs/UnlockDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "session/Session.h"
#include "ui/EditorContext.h"
#include "ui/DialogTexts.h"
#include "ui/EditorDialogs.h"
#include "ui/UnitText.h"

namespace merida {

namespace {
// What the edit holds before the user types: sent as it stands when OK is pressed at once.
constexpr int kCodeLength = 4;
}  // namespace

UnlockDialog::UnlockDialog(EditorContext& context, QWidget* parent)
    : EditorDialog(context.texts(), QStringLiteral("UnlockDialog"), parent),
      context_(context),
      lblLockPassword_(new QLabel(this)),
      edName_(new QLineEdit(this)),
      btnOK_(new QPushButton(this)),
      bnCancel_(new QPushButton(this)) {
    lblLockPassword_->setObjectName(QStringLiteral("lblLockPassword"));
    edName_->setObjectName(QStringLiteral("edName"));
    edName_->setEchoMode(QLineEdit::Password);
    edName_->setMaxLength(kCodeLength);
    edName_->setValidator(new UnitTextLimit(kCodeLength, edName_));  // four bytes on the wire
    lblLockPassword_->setBuddy(edName_);
    btnOK_->setObjectName(QStringLiteral("btnOK"));
    bnCancel_->setObjectName(QStringLiteral("bnCancel"));
    for (QPushButton* b : {btnOK_, bnCancel_}) {
        b->setMinimumWidth(88);
        b->setAutoDefault(false);
    }
    auto* row = new QHBoxLayout;
    row->addWidget(lblLockPassword_);
    row->addWidget(edName_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK_);
    buttons->addWidget(bnCancel_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 14);
    layout->setSpacing(16);
    layout->addLayout(row);
    layout->addLayout(buttons);
    // Enter in the edit acts as OK.
    connect(edName_, &QLineEdit::returnPressed, this, &UnlockDialog::RzBmpButton1Click);
    connect(btnOK_, &QPushButton::clicked, this, &UnlockDialog::RzBmpButton1Click);
    connect(bnCancel_, &QPushButton::clicked, this, &UnlockDialog::bnCancelClick);
}

void UnlockDialog::FormShow() {
    setWindowTitle(T("SID_UNLOCK_TITLE"));
    lblLockPassword_->setText(T("SID_UNLOCK_PASSWORD"));
    edName_->setAccessibleName(lblLockPassword_->text());
    btnOK_->setText(T("SID_EXIT_OK"));
    bnCancel_->setText(T("SID_EXIT_CANCEL"));
    ResetEdit();
}

void UnlockDialog::ResetEdit() {
    // Empty: a prefilled placeholder would be sent as a code when OK is pressed at once.
    edName_->clear();
    edName_->setFocus();
    edName_->selectAll();
}

void UnlockDialog::RzBmpButton1Click() {
    const QString code = edName_->text();
    if (code.isEmpty()) {
        edName_->setFocus();
        return;
    }
    if (!FitsUnitText(code)) {
        // The unit would receive '?' for what was typed: a code nobody can have set.
        const QString lacking = LackingUnitText(code);
        context_.dialogs().Inform(DialogText(texts_, Say::CodeNotInCodePage, lacking));
        ResetEdit();
        return;
    }
    if (Session* session = context_.session()) session->SubmitUnlockCode(code.toStdString());
}

void UnlockDialog::hideEvent(QHideEvent* event) {
    // The code typed last is not kept once the prompt has gone.
    edName_->clear();
    EditorDialog::hideEvent(event);
}

void UnlockDialog::bnCancelClick() {
    if (Session* session = context_.session()) {
        session->CancelUnlock();  // closes the prompt through the presenter
    }
    if (isVisible()) done(QDialog::Rejected);
}

void UnlockDialog::ShowUnlockResult(UnlockOutcome outcome) {
    switch (outcome) {
        case UnlockOutcome::Accepted: break;  // the session closes the prompt
        case UnlockOutcome::Refused:
            context_.dialogs().Inform(QStringLiteral("Password Error!!"));
            ResetEdit();
            break;
        case UnlockOutcome::TimedOut:
            // The session cancels right after: the prompt closes and the link goes.
            context_.dialogs().Inform(QStringLiteral("Check Time Out!"));
            break;
    }
}

}  // namespace merida

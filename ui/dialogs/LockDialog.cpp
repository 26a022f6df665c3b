/*
 * Asks for a lock code of up to four characters twice and hands it to the session. OK refuses an
 * empty code, two codes that differ, or characters the unit's text cannot hold, each with a
 * message and emptied fields; a code that passes is sent once and OK stays disabled until the next
 * show. The fields are emptied on every show, refusal and hide.
 */
#include "ui/dialogs/LockDialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "session/Session.h"
#include "ui/DialogTexts.h"
#include "ui/EditorContext.h"
#include "ui/EditorDialogs.h"
#include "ui/UnitText.h"

namespace merida {

namespace {
constexpr int kCodeLength = 4;
}

LockDialog::LockDialog(EditorContext& context, QWidget* parent)
    : EditorDialog(context.texts(), QStringLiteral("LockDialog"), parent),
      context_(context),
      lblLockPassword_(new QLabel(this)),
      edName_(new QLineEdit(this)),
      lblRepeat_(new QLabel(this)),
      edRepeat_(new QLineEdit(this)),
      btnOK_(new QPushButton(this)),
      btnExit_(new QPushButton(this)) {
    RemoveBorderIcons();
    lblLockPassword_->setObjectName(QStringLiteral("lblLockPassword"));
    edName_->setObjectName(QStringLiteral("edName"));
    lblRepeat_->setObjectName(QStringLiteral("lblRepeat"));
    edRepeat_->setObjectName(QStringLiteral("edRepeat"));
    for (QLineEdit* e : {edName_, edRepeat_}) {
        e->setEchoMode(QLineEdit::Password);
        e->setMaxLength(kCodeLength);
        e->setValidator(new UnitTextLimit(kCodeLength, e));  // four bytes on the wire
        e->setMinimumWidth(120);
    }
    lblLockPassword_->setBuddy(edName_);
    lblRepeat_->setBuddy(edRepeat_);
    btnOK_->setObjectName(QStringLiteral("btnOK"));
    btnExit_->setObjectName(QStringLiteral("btnExit"));
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->addWidget(lblLockPassword_, 0, 0);
    grid->addWidget(edName_, 0, 1);
    grid->addWidget(lblRepeat_, 1, 0);
    grid->addWidget(edRepeat_, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {btnOK_, btnExit_}) {
        b->setMinimumWidth(88);
        // Neither button becomes default on focus; Enter in the fields is handled by the
        // returnPressed connections below.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 14);
    layout->setSpacing(16);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    // Enter in the first field moves on to the repetition; Enter there acts as OK.
    connect(edName_, &QLineEdit::returnPressed, this, [this] {
        edRepeat_->setFocus();
        edRepeat_->selectAll();
    });
    connect(edRepeat_, &QLineEdit::returnPressed, this, &LockDialog::btnOKClick);
    connect(btnOK_, &QPushButton::clicked, this, &LockDialog::btnOKClick);
    connect(btnExit_, &QPushButton::clicked, this, &QDialog::reject);
}

void LockDialog::FormShow() {
    setWindowTitle(T("SID_LOCK_TITLE"));
    lblLockPassword_->setText(T("SID_LOCK_PASSWORD"));
    lblRepeat_->setText(DialogText(texts_, Say::LockRepeat));
    edName_->setAccessibleName(lblLockPassword_->text());
    edRepeat_->setAccessibleName(lblRepeat_->text());
    btnOK_->setText(T("SID_EXIT_OK"));
    btnExit_->setText(T("SID_EXIT_CANCEL"));
    // OK is disabled once a code is sent; each show enables it again.
    btnOK_->setEnabled(true);
    edName_->clear();
    edRepeat_->clear();
    edName_->setFocus();
}

// The typed code is cleared whenever the dialog hides, however it was closed.
void LockDialog::hideEvent(QHideEvent* event) {
    edName_->clear();
    edRepeat_->clear();
    EditorDialog::hideEvent(event);
}

// Both fields are cleared, so after any refusal the code has to be typed twice again.
void LockDialog::Refuse(const QString& message) {
    context_.dialogs().Inform(message);
    edName_->clear();
    edRepeat_->clear();
    edName_->setFocus();
}

// Enter in the repeat field reaches this even while OK is disabled, hence the guard below.
void LockDialog::btnOKClick() {
    if (!btnOK_->isEnabled()) return;  // the code went out; the dialog closes shortly
    const QString code = edName_->text();
    // Checks run in order: empty, then mismatch, then unsupported characters; two empty fields are
    // reported as empty.
    if (code.isEmpty()) return Refuse(DialogText(texts_, Say::LockCodeEmpty));
    if (code != edRepeat_->text()) return Refuse(DialogText(texts_, Say::LockCodesDiffer));
    if (!FitsUnitText(code)) {
        const QString lacking = LackingUnitText(code);
        return Refuse(DialogText(texts_, Say::CodeNotInCodePage, lacking));
    }
    // The fields are emptied before sending, so the code does not stay in the widgets while the
    // dialog waits to close.
    edName_->clear();
    edRepeat_->clear();
    btnOK_->setEnabled(false);
    if (Session* session = context_.session()) {
        // The session closes the dialog 100 ms later, then the link.
        session->LockUnit(code.toStdString());
    } else {
        // Without a session nothing is sent and the dialog closes at once as accepted.
        done(QDialog::Accepted);
    }
}

}  // namespace merida

/*
 * Confirmation for resetting an EQ. OK turns the stored target into a PEQ reset or a graphic EQ
 * reset signal, and Cancel rejects. The captions come from the language table on each show.
 */
#include "ui/dialogs/EqResetDialog.h"

#include <QLabel>
#include <QPushButton>

namespace merida {

EqResetDialog::EqResetDialog(const Texts& texts, QWidget* parent)
    : EditorDialog(texts, QStringLiteral("EqResetDialog"), parent),
      lbReset_(new QLabel(this)),
      btnOK_(new QPushButton(this)),
      btnCancel_(new QPushButton(this)) {
    lbReset_->setObjectName(QStringLiteral("lbReset"));
    btnOK_->setObjectName(QStringLiteral("btnOK"));
    btnCancel_->setObjectName(QStringLiteral("btnCancel"));
    LayOutQuestion(lbReset_, {btnOK_, btnCancel_});
    connect(btnOK_, &QPushButton::clicked, this, [this] {
        hide();
        // Target 13 emits resetGeq(1) and target 5 emits resetPeq(5). A negative target emits
        // nothing, though the dialog is still accepted.
        if (target_ >= 12) {
            emit resetGeq(target_ - 12);
        } else if (target_ >= 0) {
            emit resetPeq(target_);
        }
        accept();
    });
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);
}

void EqResetDialog::FormShow() {
    setWindowTitle(T("SID_PEQRST"));
    lbReset_->setText(T("SID_PEQRST_RESET"));
    btnOK_->setText(T("SID_PEQRST_OK"));
    btnCancel_->setText(T("SID_PEQRST_CANCEL"));
}

}  // namespace merida

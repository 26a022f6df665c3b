/*
 * Confirms an equaliser reset. OK hides the dialog, emits resetGeq or resetPeq depending on
 * target_, then accepts. Cancel only rejects. Captions come from the language table on each show.
 */
#include "ui/dialogs/TfmPeqRst.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace merida {

TfmPeqRst::TfmPeqRst(const Texts& texts, QWidget* parent)
    : TfmDialog(texts, QStringLiteral("TfmPeqRst"), parent),
      lbReset_(new QLabel(this)),
      btnOK_(new QPushButton(this)),
      btnCancel_(new QPushButton(this)) {
    lbReset_->setObjectName(QStringLiteral("lbReset"));
    lbReset_->setAlignment(Qt::AlignCenter);
    lbReset_->setMinimumWidth(240);
    btnOK_->setObjectName(QStringLiteral("btnOK"));
    btnCancel_->setObjectName(QStringLiteral("btnCancel"));
    // Cancel is the default button, so pressing Enter does not reset.
    btnCancel_->setDefault(true);
    for (QPushButton* b : {btnOK_, btnCancel_}) b->setMinimumWidth(88);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK_);
    buttons->addWidget(btnCancel_);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 14);
    layout->setSpacing(16);
    layout->addWidget(lbReset_);
    layout->addLayout(buttons);
    connect(btnOK_, &QPushButton::clicked, this, [this] {
        // The dialog is hidden before the reset signal, so it is already gone while the handlers
        // run.
        hide();
        // 12 and above selects a GEQ, numbered from 0: target_ 13 emits resetGeq(1). 0..11 emits
        // resetPeq(target_). A negative target_ emits nothing but still accepts.
        if (target_ >= 12) {
            emit resetGeq(target_ - 12);
        } else if (target_ >= 0) {
            emit resetPeq(target_);
        }
        accept();
    });
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);
}

void TfmPeqRst::FormShow() {
    setWindowTitle(T("SID_PEQRST"));
    lbReset_->setText(T("SID_PEQRST_RESET"));
    btnOK_->setText(T("SID_PEQRST_OK"));
    btnCancel_->setText(T("SID_PEQRST_CANCEL"));
}

}  // namespace merida

#include "ui/dialogs/TfmExit.h"

#include <QLabel>
#include <QPushButton>

namespace merida {

TfmExit::TfmExit(const Texts& texts, QWidget* parent)
    : TfmDialog(texts, QStringLiteral("TfmExit"), parent),
      lbExit_(new QLabel(this)),
      btnOK_(new QPushButton(this)),
      btnCancel_(new QPushButton(this)) {
    lbExit_->setObjectName(QStringLiteral("lbExit"));
    btnOK_->setObjectName(QStringLiteral("btnOK"));
    btnCancel_->setObjectName(QStringLiteral("btnCancel"));
    LayOutQuestion(lbExit_, {btnOK_, btnCancel_});
    connect(btnOK_, &QPushButton::clicked, this, [this] {
        hide();
        setResult(QDialog::Accepted);
        emit confirmed();
    });
    connect(btnCancel_, &QPushButton::clicked, this, [this] {
        reject();
        emit cancelled();
    });
}

void TfmExit::FormShow() {
    setWindowTitle(T("SID_INFO_TITLE"));
    lbExit_->setText(T("SID_EXIT_QUIT"));
    btnOK_->setText(T("SID_EXIT_OK"));
    btnCancel_->setText(T("SID_EXIT_CANCEL"));
}

}  // namespace merida

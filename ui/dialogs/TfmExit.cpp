/*
 * Asks for exit confirmation with its own layout: a centred question, a note that stays hidden
 * while empty, and centred OK and Cancel buttons. OK hides the dialog, marks it Accepted and emits
 * confirmed. Cancel rejects and emits cancelled. FormShow takes the captions from the language
 * table on every show.
 */
#include "ui/dialogs/TfmExit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace merida {

TfmExit::TfmExit(const Texts& texts, QWidget* parent)
    : TfmDialog(texts, QStringLiteral("TfmExit"), parent),
      lbExit_(new QLabel(this)),
      lbNote_(new QLabel(this)),
      btnOK_(new QPushButton(this)),
      btnCancel_(new QPushButton(this)) {
    lbExit_->setObjectName(QStringLiteral("lbExit"));
    lbExit_->setAlignment(Qt::AlignCenter);
    lbExit_->setMinimumWidth(240);
    btnOK_->setObjectName(QStringLiteral("btnOK"));
    btnCancel_->setObjectName(QStringLiteral("btnCancel"));
    // Cancel is the default button, so pressing Enter does not confirm quitting.
    btnCancel_->setDefault(true);
    for (QPushButton* b : {btnOK_, btnCancel_}) b->setMinimumWidth(88);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK_);
    buttons->addWidget(btnCancel_);
    // Stretches on both sides centre the pair of buttons.
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 14);
    layout->setSpacing(16);
    layout->addWidget(lbExit_);
    lbNote_->setObjectName(QStringLiteral("lbNote"));
    lbNote_->setWordWrap(true);
    lbNote_->setMaximumWidth(420);
    // The note stays hidden until SetNote is given non-empty text.
    lbNote_->hide();
    layout->addWidget(lbNote_);
    layout->addLayout(buttons);
    connect(btnOK_, &QPushButton::clicked, this, [this] {
        // The result is set directly instead of calling accept(), so QDialog's accepted signal is
        // not emitted; listeners use confirmed.
        hide();
        setResult(QDialog::Accepted);
        emit confirmed();
    });
    connect(btnCancel_, &QPushButton::clicked, this, [this] {
        // reject() closes the dialog with Rejected before cancelled is emitted.
        reject();
        emit cancelled();
    });
}

void TfmExit::SetNote(const QString& note) {
    lbNote_->setText(note);
    lbNote_->setVisible(!note.isEmpty());
    // The size is recomputed so the dialog fits with or without the note.
    adjustSize();
}

void TfmExit::FormShow() {
    setWindowTitle(T("SID_INFO_TITLE"));
    lbExit_->setText(T("SID_EXIT_QUIT"));
    btnOK_->setText(T("SID_EXIT_OK"));
    btnCancel_->setText(T("SID_EXIT_CANCEL"));
}

}  // namespace merida

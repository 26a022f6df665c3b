/*
 * Asks whether to quit, using the shared question layout, with an optional note placed under the
 * question. OK hides the dialog, marks it Accepted and emits confirmed. Cancel rejects and then
 * emits cancelled. Captions are reread from the language table on every show.
 */
#include "ui/dialogs/QuitDialog.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace merida {

QuitDialog::QuitDialog(const Texts& texts, QWidget* parent)
    : EditorDialog(texts, QStringLiteral("QuitDialog"), parent),
      lbExit_(new QLabel(this)),
      lbNote_(new QLabel(this)),
      btnOK_(new QPushButton(this)),
      btnCancel_(new QPushButton(this)) {
    lbExit_->setObjectName(QStringLiteral("lbExit"));
    btnOK_->setObjectName(QStringLiteral("btnOK"));
    btnCancel_->setObjectName(QStringLiteral("btnCancel"));
    LayOutQuestion(lbExit_, {btnOK_, btnCancel_});
    // Under the question: what closing would leave behind (unstored changes), when anything.
    lbNote_->setObjectName(QStringLiteral("lbNote"));
    lbNote_->setWordWrap(true);
    lbNote_->setMaximumWidth(420);
    lbNote_->hide();
    // Index 1 is the slot right after the first item in the column. The note is laid out only when
    // the dialog's layout is a QVBoxLayout.
    if (auto* column = qobject_cast<QVBoxLayout*>(layout())) column->insertWidget(1, lbNote_);
    connect(btnOK_, &QPushButton::clicked, this, [this] {
        // The result is set by hand instead of calling accept(), so QDialog's accepted signal is
        // not emitted; listeners rely on confirmed.
        hide();
        setResult(QDialog::Accepted);
        emit confirmed();
    });
    connect(btnCancel_, &QPushButton::clicked, this, [this] {
        reject();
        emit cancelled();
    });
}

void QuitDialog::SetNote(const QString& note) {
    lbNote_->setText(note);
    lbNote_->setVisible(!note.isEmpty());
    // The dialog grows or shrinks to fit the note as it appears or disappears.
    adjustSize();
}

void QuitDialog::FormShow() {
    setWindowTitle(T("SID_INFO_TITLE"));
    lbExit_->setText(T("SID_EXIT_QUIT"));
    btnOK_->setText(T("SID_EXIT_OK"));
    btnCancel_->setText(T("SID_EXIT_CANCEL"));
}

}  // namespace merida

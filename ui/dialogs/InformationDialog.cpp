/*
 * Builds the information box: a centred, word-wrapped message label above a centred OK button that
 * accepts the dialog. The message is chosen by key from the language table, while the title and
 * the button caption are set in FormShow, so they follow the language in force when the box is
 * shown.
 */
#include "ui/dialogs/InformationDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace merida {

InformationDialog::InformationDialog(const Texts& texts, QWidget* parent)
    : EditorDialog(texts, QStringLiteral("InformationDialog"), parent),
      lbMessage_(new QLabel(this)),
      btnOK_(new QPushButton(this)) {
    lbMessage_->setObjectName(QStringLiteral("lbMessage"));
    lbMessage_->setAlignment(Qt::AlignCenter);
    lbMessage_->setWordWrap(true);
    lbMessage_->setMinimumWidth(260);
    btnOK_->setObjectName(QStringLiteral("btnOK"));
    // OK is the default button, so Enter closes the box as well.
    btnOK_->setDefault(true);
    btnOK_->setMinimumWidth(88);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK_);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 14);
    layout->setSpacing(16);
    layout->addWidget(lbMessage_);
    layout->addLayout(buttons);
    connect(btnOK_, &QPushButton::clicked, this, &QDialog::accept);
}

// The text is looked up once, when the key is set; FormShow does not refresh it.
void InformationDialog::SetMessageKey(const QString& key) { lbMessage_->setText(texts_.LookupText(key)); }

QString InformationDialog::Message() const { return lbMessage_->text(); }

void InformationDialog::FormShow() {
    setWindowTitle(T("SID_INFO_TITLE"));
    btnOK_->setText(T("SID_EXIT_OK"));
}

}  // namespace merida

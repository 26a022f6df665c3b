/*
 * Builds a non-modal text window: a plain-text area with an always-visible vertical scroll bar
 * above a right-aligned Clear button. Callers add text through AddLine, and the Clear button is
 * wired straight to the text area's clear slot, so no dialog code runs when it is pressed.
 */
#include "ui/dialogs/MemoDialog.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace merida {

MemoDialog::MemoDialog(const Texts& texts, QWidget* parent)
    : EditorDialog(texts, QStringLiteral("MemoDialog"), parent), memo_(new QPlainTextEdit(this)) {
    setWindowTitle(QStringLiteral("Message List"));
    setModal(false);
    resize(480, 360);
    memo_->setObjectName(QStringLiteral("Memo"));
    memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The area opens holding the word "Memo"; appended lines follow it until Clear is pressed.
    memo_->setPlainText(QStringLiteral("Memo"));
    auto* bnClearMemo = new QPushButton(QStringLiteral("Clear"), this);
    bnClearMemo->setObjectName(QStringLiteral("bnClearMemo"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bnClearMemo);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(memo_);
    layout->addLayout(buttons);
    connect(bnClearMemo, &QPushButton::clicked, memo_, &QPlainTextEdit::clear);
}

// Each call adds the text as a new paragraph at the end.
void MemoDialog::AddLine(const QString& line) { memo_->appendPlainText(line); }

}  // namespace merida

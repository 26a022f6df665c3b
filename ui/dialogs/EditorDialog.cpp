/*
 * Shared plumbing for the editor's dialogs. The constructor stores the text table and the object
 * name. Every show refreshes the captions through FormShow first. Two layout helpers build a
 * right-aligned button row and the message-above-buttons layout of a question.
 */
#include "ui/dialogs/EditorDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace merida {

EditorDialog::EditorDialog(const Texts& texts, const QString& name, QWidget* parent) : QDialog(parent), texts_(texts) {
    setObjectName(name);
}

void EditorDialog::showEvent(QShowEvent* event) {
    // FormShow runs before QDialog's own show handling, so the captions are in place before the
    // first paint.
    FormShow();
    QDialog::showEvent(event);
}

void EditorDialog::RemoveBorderIcons() {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
}

QHBoxLayout* EditorDialog::ButtonRow(std::initializer_list<QPushButton*> buttons) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (QPushButton* b : buttons) {
        b->setMinimumWidth(88);
        // Off, so focus alone never makes a button take the Enter key.
        b->setAutoDefault(false);
        row->addWidget(b);
    }
    return row;
}

void EditorDialog::LayOutQuestion(QLabel* message, std::initializer_list<QPushButton*> buttons, int minWidth) {
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    message->setMinimumWidth(minWidth);
    auto* row = ButtonRow(buttons);
    row->addStretch();
    if (buttons.size() > 0) {
        QPushButton* safe = *(buttons.end() - 1);
        safe->setDefault(true);
        safe->setAutoDefault(true);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 14);
    layout->setSpacing(16);
    layout->addWidget(message);
    layout->addLayout(row);
}

}  // namespace merida

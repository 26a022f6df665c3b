/*
 * Implements the two dialog runners. ModalDialogRunner hands dialogs and file choosers to Qt's
 * blocking calls. ScriptedDialogRunner never blocks: it logs each shown window's objectName, runs
 * a registered answer and serves one scripted file name per chooser.
 */
#include "ui/DialogRunner.h"

#include <QFileDialog>
#include <algorithm>
#include <utility>

namespace merida {

int ModalDialogRunner::Exec(QDialog& dialog) { return dialog.exec(); }

void ModalDialogRunner::Show(QWidget& window) {
    window.show();
    window.raise();
    window.activateWindow();
}

QString ModalDialogRunner::OpenFileName(QWidget* parent, const QString& filter) {
    return QFileDialog::getOpenFileName(parent, QString(), QString(), filter);
}

QString ModalDialogRunner::SaveFileName(QWidget* parent, const QString& filter) {
    return QFileDialog::getSaveFileName(parent, QString(), QString(), filter);
}

int ScriptedDialogRunner::Exec(QDialog& dialog) {
    shown_.push_back(dialog.objectName());
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    if (auto it = answers_.find(dialog.objectName()); it != answers_.end()) {
        // Copied because the answer may call SetAnswer or ClearAnswer for its own name, which
        // would destroy the stored function while it runs.
        Answer answer = it->second;  // the answer may replace itself
        answer(dialog);
    }
    // The result is preset to Rejected, so a missing answer or one that does nothing yields
    // Rejected. A dialog still visible was never closed and also counts as rejected, whatever its
    // result.
    return dialog.isVisible() ? QDialog::Rejected : dialog.result();
}

void ScriptedDialogRunner::Show(QWidget& window) {
    shown_.push_back(window.objectName());
    window.show();
}

QString ScriptedDialogRunner::OpenFileName(QWidget* /*parent*/, const QString& /*filter*/) {
    shown_.push_back(QStringLiteral("OpenDialog"));
    // exchange returns the name and clears it, so each name answers one chooser only; the next
    // chooser returns empty, which reads as a cancel.
    return std::exchange(nextFileName_, QString());
}

QString ScriptedDialogRunner::SaveFileName(QWidget* /*parent*/, const QString& /*filter*/) {
    shown_.push_back(QStringLiteral("SaveDialog"));
    return std::exchange(nextFileName_, QString());
}

int ScriptedDialogRunner::Count(const QString& dialogName) const {
    return static_cast<int>(std::count(shown_.begin(), shown_.end(), dialogName));
}

}  // namespace merida

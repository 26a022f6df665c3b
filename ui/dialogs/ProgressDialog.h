#pragma once
// The progress dialog of the multi-step transfers: a bar and one status line. Fixed size,
// on top, without border icons; it cannot be closed by the user (the sequence closes it).

#include "ui/dialogs/EditorDialog.h"

class QLabel;
class QProgressBar;

namespace merida {

class ProgressDialog : public EditorDialog {
    Q_OBJECT
public:
    ProgressDialog(const Texts& texts, QWidget* parent);
    // Status text by language key; an empty key clears it. The text follows the language
    // the next time the dialog is shown.
    void SetStatusKey(const QString& key);
    QString StatusText() const;
    // A position above the maximum shows the maximum; a negative maximum keeps the old one.
    void SetProgress(int position, int maximum);
    int Position() const;
    int Maximum() const;

protected:
    void FormShow() override;
    void reject() override {}  // Escape does not end a transfer

private:
    QProgressBar* progressBar_;
    QLabel* statusBar_;
    QString statusKey_;
};

}  // namespace merida

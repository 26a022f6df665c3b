#pragma once
// The exit confirmation. OK tells the main window to send the disconnect notice and close
// for good; Cancel closes the confirmation and the program keeps running.

#include "ui/dialogs/EditorDialog.h"

class QLabel;
class QPushButton;

namespace merida {

class QuitDialog : public EditorDialog {
    Q_OBJECT
public:
    QuitDialog(const Texts& texts, QWidget* parent);
    // A line under the question (the unit's settings not stored in a preset); empty: none.
    void SetNote(const QString& note);

signals:
    void confirmed();  // btnOKClick
    void cancelled();  // btnExitClick

protected:
    void FormShow() override;

private:
    QLabel* lbExit_;
    QLabel* lbNote_;
    QPushButton* btnOK_;
    QPushButton* btnCancel_;
};

}  // namespace merida

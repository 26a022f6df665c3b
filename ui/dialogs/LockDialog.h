#pragma once
// The lock dialog: a new code locks the unit and ends the connection (the session sends
// the code and the disconnect notice, closes this dialog 100 ms later and the link 300 ms
// after that). The code is typed twice, masked, and never prefilled: a mistyped code the
// user cannot see would lock them out of their own unit. The fields are emptied whenever
// the dialog closes, so the code is not kept.

#include "ui/dialogs/EditorDialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace merida {

class EditorContext;

class LockDialog final : public EditorDialog {
    Q_OBJECT
public:
    LockDialog(EditorContext& context, QWidget* parent);
    void btnOKClick();

protected:
    void FormShow() override;
    void hideEvent(QHideEvent* event) override;

private:
    void Refuse(const QString& message);

    EditorContext& context_;
    QLabel* lblLockPassword_;
    QLineEdit* edName_;
    QLabel* lblRepeat_;
    QLineEdit* edRepeat_;
    QPushButton* btnOK_;
    QPushButton* btnExit_;
};

}  // namespace merida

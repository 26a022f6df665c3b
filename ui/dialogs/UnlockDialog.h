#pragma once
// The unlock prompt: shown when the unit reports itself locked at connection; the code the
// user types goes to the unit, which verifies it. The session tells the prompt what came
// of it (accepted: the session closes it; refused: "Password Error!!" and the prompt stays;
// no answer: "Check Time Out!", then the session disconnects).

#include "session/SessionView.h"
#include "ui/dialogs/EditorDialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace merida {

class EditorContext;

// What the unlock prompt is told of the code the user gave.
class UnlockPrompt {
public:
    virtual ~UnlockPrompt() = default;
    virtual void ShowUnlockResult(UnlockOutcome outcome) = 0;
};

class UnlockDialog final : public EditorDialog, public UnlockPrompt {
    Q_OBJECT
public:
    UnlockDialog(EditorContext& context, QWidget* parent);

    void ShowUnlockResult(UnlockOutcome outcome) override;
    // btnOK (RzBmpButton1Click): the typed code to the unit.
    void RzBmpButton1Click();
    // bnCancel: no code; the session disconnects.
    void bnCancelClick();

protected:
    void FormShow() override;
    void reject() override { bnCancelClick(); }  // Escape is Cancel
    void hideEvent(QHideEvent* event) override;

private:
    void ResetEdit();

    EditorContext& context_;
    QLabel* lblLockPassword_;
    QLineEdit* edName_;
    QPushButton* btnOK_;
    QPushButton* bnCancel_;
};

}  // namespace merida

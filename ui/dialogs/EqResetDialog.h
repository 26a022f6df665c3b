#pragma once
// The EQ reset confirmation. The caller sets the target before showing it: a channel
// number 0-11 resets that channel's PEQ, 12-15 the graphic EQ of input (target - 12).

#include "ui/dialogs/EditorDialog.h"

class QLabel;
class QPushButton;

namespace merida {

class EqResetDialog : public EditorDialog {
    Q_OBJECT
public:
    EqResetDialog(const Texts& texts, QWidget* parent);
    void SetTarget(int target) { target_ = target; }
    int Target() const { return target_; }

signals:
    void resetPeq(int ch);
    void resetGeq(int input);

protected:
    void FormShow() override;

private:
    QLabel* lbReset_;
    QPushButton* btnOK_;
    QPushButton* btnCancel_;
    int target_ = 0;
};

}  // namespace merida

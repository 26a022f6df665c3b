#pragma once
// The memo window: a free text list ("Message List") with a Clear button.

#include "ui/dialogs/TfmDialog.h"

class QPlainTextEdit;

namespace merida {

class TfmMemo : public TfmDialog {
    Q_OBJECT
public:
    TfmMemo(const Texts& texts, QWidget* parent);
    QPlainTextEdit& Memo() { return *memo_; }
    void AddLine(const QString& line);

private:
    QPlainTextEdit* memo_;
};

}  // namespace merida

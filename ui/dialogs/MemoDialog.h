#pragma once
// The memo window: a free text list ("Message List") with a Clear button.

#include "ui/dialogs/EditorDialog.h"

class QPlainTextEdit;

namespace merida {

class MemoDialog : public EditorDialog {
    Q_OBJECT
public:
    MemoDialog(const Texts& texts, QWidget* parent);
    QPlainTextEdit& Memo() { return *memo_; }
    void AddLine(const QString& line);

private:
    QPlainTextEdit* memo_;
};

}  // namespace merida

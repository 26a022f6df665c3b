#pragma once
// The information box: one message from the language table and an OK button. The caller
// sets the message (SetMessageKey) before showing it.

#include "ui/EditorDialogs.h"
#include "ui/dialogs/EditorDialog.h"

class QLabel;
class QPushButton;

namespace merida {

class InformationDialog : public EditorDialog, public KeyedMessage {
    Q_OBJECT
public:
    InformationDialog(const Texts& texts, QWidget* parent);
    // lbMessage := the text of key in the current language.
    void SetMessageKey(const QString& key) override;
    QString Message() const;

protected:
    void FormShow() override;

private:
    QLabel* lbMessage_;
    QPushButton* btnOK_;
};

}  // namespace merida

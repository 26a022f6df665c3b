#pragma once
// The information box: one message from the language table and an OK button. The caller
// sets the message (SetMessageKey) before showing it.

#include "ui/EditorDialogs.h"
#include "ui/dialogs/TfmDialog.h"

class QLabel;
class QPushButton;

namespace merida {

class TfmInformation : public TfmDialog, public KeyedMessage {
    Q_OBJECT
public:
    TfmInformation(const Texts& texts, QWidget* parent);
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

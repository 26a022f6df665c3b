#pragma once
// Base of the editor's dialogs: created once at start-up, hidden, and shown on demand.
// Each dialog reads its captions from the language table in its show step (FormShow), so
// it follows the current language without being rewritten.

#include <QDialog>
#include <QString>

#include "ui/Language.h"

namespace merida {

class TfmDialog : public QDialog {
    Q_OBJECT
public:
    TfmDialog(const Texts& texts, const QString& name, QWidget* parent);

protected:
    // Captions from the current language table; runs every time the dialog is shown.
    virtual void FormShow() {}
    QString T(const char* key) const { return texts_.LookupText(QString::fromLatin1(key)); }
    void showEvent(QShowEvent* event) override;
    // A dialog without border icons: no close box, no minimise or maximise.
    void RemoveBorderIcons();

    const Texts& texts_;
};

}  // namespace merida

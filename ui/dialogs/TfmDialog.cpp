/*
 * Base dialog that keeps the language table and sets the object name. showEvent runs the
 * subclass's FormShow before Qt's own show handling, so the captions are in place before the
 * dialog is first painted.
 */
#include "ui/dialogs/TfmDialog.h"

namespace merida {

TfmDialog::TfmDialog(const Texts& texts, const QString& name, QWidget* parent) : QDialog(parent), texts_(texts) {
    setObjectName(name);
}

void TfmDialog::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}

void TfmDialog::RemoveBorderIcons() {
    // This replaces every flag set before it; flags that must also apply have to be added
    // afterwards.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
}

}  // namespace merida

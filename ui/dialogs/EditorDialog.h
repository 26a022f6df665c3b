#pragma once
// Base of the editor's dialogs: created once at start-up, hidden, and shown on demand.
// Each dialog reads its captions from the language table in its show step (FormShow), so
// it follows the current language without being rewritten.

#include <QDialog>
#include <QString>
#include <initializer_list>

#include "ui/Language.h"

class QHBoxLayout;
class QLabel;
class QPushButton;

namespace merida {

class EditorDialog : public QDialog {
    Q_OBJECT
public:
    EditorDialog(const Texts& texts, const QString& name, QWidget* parent);

protected:
    // Captions from the current language table; runs every time the dialog is shown.
    virtual void FormShow() {}
    QString T(const char* key) const { return texts_.LookupText(QString::fromLatin1(key)); }
    void showEvent(QShowEvent* event) override;
    // A dialog without border icons: no close box, no minimise or maximise.
    void RemoveBorderIcons();
    // The buttons right-aligned in a row, each at least 88 px wide; none takes Enter by
    // itself (the caller names the default).
    static QHBoxLayout* ButtonRow(std::initializer_list<QPushButton*> buttons);
    // A question's layout: the message above its buttons, centred, the message at least
    // `minWidth` wide. The last button (the one that changes nothing) is the default, so a
    // slip of the Enter key does nothing.
    void LayOutQuestion(QLabel* message, std::initializer_list<QPushButton*> buttons, int minWidth = 240);

    const Texts& texts_;
};

}  // namespace merida

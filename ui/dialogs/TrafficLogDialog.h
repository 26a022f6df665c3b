#pragma once
// The traffic log: one line per frame the link in use writes or reads. Lines are
// collected only while the window is visible (the main window attaches the link's log
// sink when it is shown and detaches it when it is hidden).

#include "ui/dialogs/EditorDialog.h"

class QListWidget;

namespace merida {

class TrafficLogDialog : public EditorDialog {
    Q_OBJECT
public:
    TrafficLogDialog(const Texts& texts, QWidget* parent);
    // Appends a line and selects it, so that the list follows the newest line. Ignored
    // while the window is hidden.
    void LogTraffic(const QString& line);
    QStringList Lines() const;

signals:
    void visibilityChanged(bool visible);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QListWidget* hbHidData_;
};

}  // namespace merida

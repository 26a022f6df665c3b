#pragma once
// The connect dialog: shows the connection search that the session runs (status line,
// candidate k of n, progress) and offers a new search (Scanning), the network and ID
// settings (Set) and demo mode (Demo). Stays on top, centred, without border icons; it is
// closed by the session (unit found) or by Demo.

#include "ui/dialogs/EditorDialog.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace merida {

class ConnectDialog : public EditorDialog {
    Q_OBJECT
public:
    ConnectDialog(const Texts& texts, QWidget* parent);

    // lblScan: the text of key followed directly by suffix.
    void SetScanStatus(const QString& key, const QString& suffix);
    QString ScanStatus() const;
    void SetCounter(const QString& text);  // lblDeviceID
    QString Counter() const;
    // pbScan; maximum < 0 keeps the maximum.
    void SetProgress(int position, int maximum);
    int Position() const;
    int Maximum() const;
    void SetButtonsEnabled(bool enabled);
    bool ButtonsEnabled() const;

    // The lost link: what was lost and why (empty: the panel is hidden), and the automatic
    // reconnection's countdown with its Stop (empty: hidden). Close ends the search.
    void SetLost(const QString& message);
    void SetCountdown(const QString& text);
    QString Lost() const;
    QString Countdown() const;

signals:
    void closeClicked();  // bnClose
    void stopClicked();   // bnStopReconnect
    void scanClicked();   // btnOK
    void setClicked();    // btnId
    void demoClicked();   // btnExit

protected:
    void FormShow() override;
    void reject() override {}  // no way out but Demo or a unit

private:
    QComboBox* cbCOM_;
    QProgressBar* pbScan_;
    QLabel* lblScan_;
    QLabel* lblDeviceID_;
    QPushButton* btnOK_;
    QPushButton* btnId_;
    QPushButton* btnExit_;
    QLabel* lbLinkLost_;
    QLabel* lbReconnect_;
    QPushButton* bnStopReconnect_;
    QPushButton* bnClose_;
    QString statusKey_;
    QString statusSuffix_;
};

}  // namespace merida

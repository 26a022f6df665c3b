/*
 * Shows the state of the connection search that the session runs and passes the user's choices
 * back as signals; no button closes or changes the dialog itself. The session writes the status
 * line, counter, progress bar and button state through the setters and reads them back through the
 * matching getters. The lost-link panel and the reconnection countdown are each shown only while
 * their text is non-empty. The status line keeps its text key, so FormShow can look it up again in
 * the current language.
 */
#include "ui/dialogs/ConnectDialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/Accessibility.h"
#include "ui/DialogTexts.h"

namespace merida {

ConnectDialog::ConnectDialog(const Texts& texts, QWidget* parent)
    : EditorDialog(texts, QStringLiteral("ConnectDialog"), parent),
      cbCOM_(new QComboBox(this)),
      pbScan_(new QProgressBar(this)),
      lblScan_(new QLabel(this)),
      lblDeviceID_(new QLabel(this)),
      btnOK_(new QPushButton(this)),
      btnId_(new QPushButton(this)),
      btnExit_(new QPushButton(this)),
      lbLinkLost_(new QLabel(this)),
      lbReconnect_(new QLabel(this)),
      bnStopReconnect_(new QPushButton(this)),
      bnClose_(new QPushButton(this)) {
    lbLinkLost_->setObjectName(QStringLiteral("lbLinkLost"));
    lbLinkLost_->setWordWrap(true);
    lbReconnect_->setObjectName(QStringLiteral("lbReconnect"));
    bnStopReconnect_->setObjectName(QStringLiteral("bnStopReconnect"));
    bnClose_->setObjectName(QStringLiteral("bnClose"));
    // The lost-link panel and the countdown start hidden until SetLost or SetCountdown give them
    // text.
    for (QWidget* w : {static_cast<QWidget*>(lbLinkLost_), static_cast<QWidget*>(lbReconnect_),
                       static_cast<QWidget*>(bnStopReconnect_), static_cast<QWidget*>(bnClose_)})
        w->hide();
    RemoveBorderIcons();
    setWindowFlag(Qt::WindowStaysOnTopHint);
    cbCOM_->setObjectName(QStringLiteral("cbCOM"));
    // The port list stays hidden, but it still gets an accessible name in FormShow.
    cbCOM_->hide();
    pbScan_->setObjectName(QStringLiteral("pbScan"));
    pbScan_->setTextVisible(false);
    // A range of 0 to 1 at value 0 shows an empty bar rather than a busy indicator.
    pbScan_->setRange(0, 1);
    pbScan_->setValue(0);
    lblScan_->setObjectName(QStringLiteral("lblScan"));
    lblScan_->setMinimumHeight(lblScan_->fontMetrics().height() + 4);
    lblDeviceID_->setObjectName(QStringLiteral("lblDeviceID"));
    lblDeviceID_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblDeviceID_->setMinimumWidth(48);
    btnOK_->setObjectName(QStringLiteral("btnOK"));
    btnId_->setObjectName(QStringLiteral("btnId"));
    btnExit_->setObjectName(QStringLiteral("btnExit"));
    for (QPushButton* b : {btnOK_, btnId_, btnExit_}) {
        b->setMinimumWidth(96);
        // With autoDefault off, no button becomes the default, so Enter presses none of them.
        b->setAutoDefault(false);
    }

    auto* status = new QHBoxLayout;
    status->addWidget(lblScan_, 1);
    status->addWidget(lblDeviceID_);
    auto* reconnect = new QHBoxLayout;
    reconnect->addWidget(lbReconnect_, 1);
    reconnect->addWidget(bnStopReconnect_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnOK_);
    buttons->addStretch();
    buttons->addWidget(btnId_);
    buttons->addWidget(btnExit_);
    buttons->addWidget(bnClose_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 14);
    layout->setSpacing(12);
    layout->addWidget(lbLinkLost_);
    layout->addLayout(reconnect);
    layout->addLayout(status);
    layout->addWidget(pbScan_);
    layout->addSpacing(4);
    layout->addLayout(buttons);
    setMinimumWidth(420);

    connect(btnOK_, &QPushButton::clicked, this, &ConnectDialog::scanClicked);
    connect(btnId_, &QPushButton::clicked, this, &ConnectDialog::setClicked);
    connect(btnExit_, &QPushButton::clicked, this, &ConnectDialog::demoClicked);
    connect(bnStopReconnect_, &QPushButton::clicked, this, &ConnectDialog::stopClicked);
    connect(bnClose_, &QPushButton::clicked, this, &ConnectDialog::closeClicked);
}

void ConnectDialog::SetLost(const QString& message) {
    lbLinkLost_->setText(message);
    lbLinkLost_->setVisible(!message.isEmpty());
    bnClose_->setVisible(!message.isEmpty());
    // The button's text is set on every call, so it follows the current language.
    bnClose_->setText(DialogText(texts_, Say::Close));
}

void ConnectDialog::SetCountdown(const QString& text) {
    lbReconnect_->setText(text);
    lbReconnect_->setVisible(!text.isEmpty());
    bnStopReconnect_->setVisible(!text.isEmpty());
    bnStopReconnect_->setText(DialogText(texts_, Say::ReconnectStop));
}

// Visibility decides, not the stored text; isHidden is used rather than isVisible so the answer
// holds while the dialog itself is not shown.
QString ConnectDialog::Lost() const { return lbLinkLost_->isHidden() ? QString() : lbLinkLost_->text(); }

QString ConnectDialog::Countdown() const { return lbReconnect_->isHidden() ? QString() : lbReconnect_->text(); }

void ConnectDialog::SetScanStatus(const QString& key, const QString& suffix) {
    statusKey_ = key;
    statusSuffix_ = suffix;
    // An empty key leaves only the suffix.
    lblScan_->setText((key.isEmpty() ? QString() : texts_.LookupText(key)) + suffix);
}

QString ConnectDialog::ScanStatus() const { return lblScan_->text(); }
void ConnectDialog::SetCounter(const QString& text) { lblDeviceID_->setText(text); }
QString ConnectDialog::Counter() const { return lblDeviceID_->text(); }

void ConnectDialog::SetProgress(int position, int maximum) {
    // A maximum of 0 becomes 1, which keeps the bar from turning into a busy indicator, and the
    // position is then clamped to the range: SetProgress(7, 5) shows 5 of 5, and SetProgress(-2,
    // -1) shows 0 with the old maximum.
    if (maximum >= 0) pbScan_->setMaximum(std::max(maximum, 1));
    pbScan_->setValue(std::clamp(position, 0, pbScan_->maximum()));
}

int ConnectDialog::Position() const { return pbScan_->value(); }
int ConnectDialog::Maximum() const { return pbScan_->maximum(); }

void ConnectDialog::SetButtonsEnabled(bool enabled) {
    btnOK_->setEnabled(enabled);
    btnId_->setEnabled(enabled);
    btnExit_->setEnabled(enabled);
}

// One button stands for all three, since SetButtonsEnabled always sets them together.
bool ConnectDialog::ButtonsEnabled() const { return btnOK_->isEnabled(); }

void ConnectDialog::FormShow() {
    setWindowTitle(T("SID_CONNECT"));
    btnOK_->setText(T("SID_START_SCAN"));
    btnId_->setText(T("SID_SET"));
    btnExit_->setText(T("SID_DEMO"));
    bnClose_->setText(DialogText(texts_, Say::Close));
    bnStopReconnect_->setText(DialogText(texts_, Say::ReconnectStop));
    SetAccessibleName(cbCOM_, texts_, Role::SerialPort);
    // With no key stored, the label keeps whatever text it already has.
    if (!statusKey_.isEmpty()) lblScan_->setText(texts_.LookupText(statusKey_) + statusSuffix_);
}

}  // namespace merida

/*
 * Shows a fixed-size, always-on-top window with a progress bar and a one-line status label whose
 * text comes from a language key. SetStatusKey stores the key and shows its text at once. FormShow
 * runs on every show and looks the stored key up again, so the line follows a language change.
 * SetProgress can replace the bar's maximum and always clamps the position into the bar's range.
 */
#include "ui/dialogs/ProgressDialog.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <algorithm>

namespace merida {

ProgressDialog::ProgressDialog(const Texts& texts, QWidget* parent)
    : EditorDialog(texts, QStringLiteral("ProgressDialog"), parent),
      progressBar_(new QProgressBar(this)),
      statusBar_(new QLabel(QStringLiteral("download now"), this)) {
    // RemoveBorderIcons replaces all window flags, so it must run before the stay-on-top flag is
    // added, or that flag would be lost.
    RemoveBorderIcons();
    setWindowFlag(Qt::WindowStaysOnTopHint);
    progressBar_->setObjectName(QStringLiteral("ProgressBar"));
    // This range holds only until the first SetProgress call that passes a non-negative maximum.
    progressBar_->setRange(0, 29);
    progressBar_->setValue(0);
    progressBar_->setTextVisible(true);
    statusBar_->setObjectName(QStringLiteral("StatusBar"));
    statusBar_->setFrameShape(QFrame::StyledPanel);
    statusBar_->setContentsMargins(6, 2, 6, 2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 10);
    layout->setSpacing(12);
    layout->addWidget(progressBar_);
    layout->addWidget(statusBar_);
    setFixedSize(420, 110);
}

void ProgressDialog::SetStatusKey(const QString& key) {
    statusKey_ = key;
    // An empty key clears the line without a lookup.
    statusBar_->setText(key.isEmpty() ? QString() : texts_.LookupText(key));
}

QString ProgressDialog::StatusText() const { return statusBar_->text(); }

void ProgressDialog::SetProgress(int position, int maximum) {
    // A maximum of 0 is accepted and gives the range 0..0.
    if (maximum >= 0) progressBar_->setMaximum(maximum);
    // With maximum 29, position 35 shows 29 and position -3 shows 0.
    progressBar_->setValue(std::clamp(position, 0, progressBar_->maximum()));
}

int ProgressDialog::Position() const { return progressBar_->value(); }
int ProgressDialog::Maximum() const { return progressBar_->maximum(); }

void ProgressDialog::FormShow() {
    setWindowTitle(T("SID_PROCESS"));
    // With no stored key, the label keeps whatever text it holds, including the initial text from
    // the constructor.
    if (!statusKey_.isEmpty()) statusBar_->setText(texts_.LookupText(statusKey_));
}

}  // namespace merida

/*
 * Shows a non-modal list of traffic lines. LogTraffic adds lines only while the window is visible
 * and drops the oldest line once kMaxLines is reached. showEvent and hideEvent report visibility
 * through visibilityChanged, so the owner can start or stop the feed. The Clear button empties the
 * list.
 */
#include "ui/dialogs/TrafficLogDialog.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace merida {

namespace {
// A long session must not grow the list without bound.
constexpr int kMaxLines = 20000;
}  // namespace

TrafficLogDialog::TrafficLogDialog(const Texts& texts, QWidget* parent)
    : EditorDialog(texts, QStringLiteral("TrafficLogDialog"), parent), hbHidData_(new QListWidget(this)) {
    setWindowTitle(QStringLiteral("Hid Data"));
    setModal(false);
    resize(560, 420);
    hbHidData_->setObjectName(QStringLiteral("hbHidData"));
    // The style hint lets Qt pick another monospace font when this family is missing.
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setStyleHint(QFont::Monospace);
    hbHidData_->setFont(mono);
    // Uniform item sizes spare the list from measuring every one of up to 20000 rows.
    hbHidData_->setUniformItemSizes(true);
    auto* bnClear = new QPushButton(QStringLiteral("Clear"), this);
    bnClear->setObjectName(QStringLiteral("bnClear"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bnClear);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(hbHidData_);
    layout->addLayout(buttons);
    connect(bnClear, &QPushButton::clicked, hbHidData_, &QListWidget::clear);
}

void TrafficLogDialog::LogTraffic(const QString& line) {
    if (!isVisible()) return;
    // takeItem hands over ownership, so the oldest item is deleted here; the count then stays at
    // 20000.
    if (hbHidData_->count() >= kMaxLines) delete hbHidData_->takeItem(0);
    hbHidData_->addItem(line);
    // Selecting the last row also scrolls the list to the newest line.
    hbHidData_->setCurrentRow(hbHidData_->count() - 1);
}

QStringList TrafficLogDialog::Lines() const {
    QStringList lines;
    for (int i = 0; i < hbHidData_->count(); ++i) lines.append(hbHidData_->item(i)->text());
    return lines;
}

void TrafficLogDialog::showEvent(QShowEvent* event) {
    EditorDialog::showEvent(event);
    // Emitted after the base handling, once the window is actually shown.
    emit visibilityChanged(true);
}

void TrafficLogDialog::hideEvent(QHideEvent* event) {
    EditorDialog::hideEvent(event);
    emit visibilityChanged(false);
}

}  // namespace merida

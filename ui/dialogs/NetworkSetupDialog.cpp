/*
 * Edits the editor's unit ID and the unit's IPv4 address, with a manual or automatic address mode
 * kept in the editor context. The constructor builds four octet edits and the ID edit and routes
 * their events through eventFilter. PrepareForOpen sets what can be edited from the online state
 * and the mode. FormShow reloads the octets from the context and the texts on each showing.
 * Leaving an edit or pressing Enter in it clamps its value. bnSetClick reads every field again,
 * writes the ID and, where it applies, the address into the context, then accepts; bnExitClick
 * restores the ID text and rejects.
 */
#include "ui/dialogs/NetworkSetupDialog.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>
#include <optional>

#include "ui/Accessibility.h"
#include "ui/EditorContext.h"
#include "ui/EditorDialogs.h"

namespace merida {

namespace {

// Upper bound for the ID, used both when an edit is left and when Set is pressed.
constexpr int kMaxDialogId = 250;

// A decimal number, or none for anything else (empty, letters, a sign, blanks inside).
std::optional<int> ReadNumber(const QLineEdit* edit) {
    const QString text = edit->text().trimmed();
    // At most nine digits, so toInt cannot overflow an int: the largest value is 999,999,999.
    if (text.isEmpty() || text.size() > 9) return std::nullopt;
    for (QChar c : text) {
        // isDigit also accepts non-ASCII decimal digits, all of which lie above '9'; this test
        // leaves only ASCII 0-9.
        if (!c.isDigit() || c.unicode() > '9') return std::nullopt;
    }
    // Leading zeros are accepted: "007" reads as 7.
    return text.toInt();
}

void SetEditEnabled(QLineEdit* edit, bool enabled) {
    edit->setEnabled(enabled);
    // White while it can be edited, silver while it cannot.
    edit->setStyleSheet(enabled ? QStringLiteral("QLineEdit { background: white; color: black; }")
                                : QStringLiteral("QLineEdit { background: silver; color: #404040; }"));
}

}  // namespace

NetworkSetupDialog::NetworkSetupDialog(EditorContext& context, QWidget* parent)
    : EditorDialog(context.texts(), QStringLiteral("NetworkSetupDialog"), parent),
      context_(context),
      gbIpSetting_(new QGroupBox(this)),
      gbIdSetting_(new QGroupBox(this)),
      rbManualSetting_(new QRadioButton(gbIpSetting_)),
      rbAutoSetting_(new QRadioButton(gbIpSetting_)),
      edId_(new QLineEdit(gbIdSetting_)),
      lbMessage_(new QLabel(gbIdSetting_)),
      bnSet_(new QPushButton(this)),
      bnExit_(new QPushButton(this)) {
    gbIpSetting_->setObjectName(QStringLiteral("gbIpSetting"));
    gbIdSetting_->setObjectName(QStringLiteral("gbIdSetting"));
    rbManualSetting_->setObjectName(QStringLiteral("rbManualSetting"));
    rbAutoSetting_->setObjectName(QStringLiteral("rbAutoSetting"));
    rbManualSetting_->setChecked(true);
    edId_->setObjectName(QStringLiteral("edId"));
    lbMessage_->setObjectName(QStringLiteral("lbMessage"));
    bnSet_->setObjectName(QStringLiteral("bnSet"));
    bnExit_->setObjectName(QStringLiteral("bnExit"));

    // One validator serves all five edits and is parented to the dialog. It allows an empty field
    // and up to three digits, so values up to 999 can be typed; they are clamped later (an octet
    // to 255, the ID to 250).
    auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), this);
    auto* octets = new QHBoxLayout;
    for (int i = 0; i < 4; ++i) {
        auto* edit = new QLineEdit(gbIpSetting_);
        edit->setObjectName(QStringLiteral("edIp%1").arg(i + 1));
        edit->setMaxLength(3);
        edit->setValidator(digits);
        edit->setAlignment(Qt::AlignCenter);
        edit->setFixedWidth(48);
        // The dialog's eventFilter sees this edit's focus, mouse and key events.
        edit->installEventFilter(this);
        edIp_[static_cast<std::size_t>(i)] = edit;
        if (i > 0) octets->addWidget(new QLabel(QStringLiteral("."), gbIpSetting_));
        octets->addWidget(edit);
    }
    octets->addStretch();
    edId_->setMaxLength(3);
    edId_->setValidator(digits);
    edId_->setAlignment(Qt::AlignCenter);
    edId_->setFixedWidth(64);
    // The ID edit is filled here and by the restore paths in bnSetClick and bnExitClick; FormShow
    // does not reload it.
    edId_->setText(QString::number(context_.UnitId()));
    edId_->installEventFilter(this);

    auto* modes = new QHBoxLayout;
    modes->addWidget(rbManualSetting_);
    modes->addWidget(rbAutoSetting_);
    modes->addStretch();
    auto* ipLayout = new QVBoxLayout(gbIpSetting_);
    ipLayout->addLayout(modes);
    ipLayout->addLayout(octets);
    auto* idLayout = new QHBoxLayout(gbIdSetting_);
    idLayout->addWidget(lbMessage_);
    idLayout->addWidget(edId_);
    idLayout->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bnSet_);
    buttons->addWidget(bnExit_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->setSpacing(10);
    layout->addWidget(gbIpSetting_);
    layout->addWidget(gbIdSetting_);
    layout->addLayout(buttons);
    setMinimumWidth(360);

    // The radio buttons switch only the octet edits; the ID edit keeps its state (includeId is
    // false).
    connect(rbManualSetting_, &QRadioButton::clicked, this, [this] { SetEditsEnabled(true, false); });
    connect(rbAutoSetting_, &QRadioButton::clicked, this, [this] { SetEditsEnabled(false, false); });
    connect(bnSet_, &QPushButton::clicked, this, &NetworkSetupDialog::bnSetClick);
    connect(bnExit_, &QPushButton::clicked, this, &NetworkSetupDialog::bnExitClick);
}

void NetworkSetupDialog::SetEditsEnabled(bool enabled, bool includeId) {
    for (QLineEdit* edit : edIp_) SetEditEnabled(edit, enabled);
    if (includeId) SetEditEnabled(edId_, enabled);
}

// Example: offline with automatic mode checked, the octets and the ID edit are disabled and turn
// silver; offline in manual mode, all five are enabled.
void NetworkSetupDialog::PrepareForOpen(bool online) {
    gbIpSetting_->setEnabled(!online);
    rbManualSetting_->setEnabled(!online);
    rbAutoSetting_->setEnabled(!online);
    // While a unit is online, or in automatic mode, neither the address nor the ID can be
    // changed here.
    SetEditsEnabled(!rbAutoSetting_->isChecked() && !online, true);
}

void NetworkSetupDialog::FormShow() {
    // Reloaded on every showing, so octets typed and not applied in an earlier opening are
    // discarded.
    const std::array<int, 4> address = context_.network().octets;
    for (std::size_t i = 0; i < 4; ++i) edIp_[i]->setText(QString::number(address[i]));
    setWindowTitle(T("SID_SET_NETWORK"));
    rbManualSetting_->setText(T("SID_MANU_NETWORK"));
    rbAutoSetting_->setText(T("SID_AUTO_NETWORK"));
    gbIdSetting_->setTitle(T("SID_INPUT_ID"));
    gbIpSetting_->setTitle(T("SID_IP_ADDRESS"));
    lbMessage_->setText(T("SID_NUMBER"));
    bnSet_->setText(T("SID_SET"));
    bnExit_->setText(T("SID_EXIT"));
    for (std::size_t i = 0; i < edIp_.size(); ++i) {
        // Each octet's accessible name carries its position, 1 to 4.
        SetAccessibleName(edIp_[i], texts_, Role::AddressOctet, {}, QString::number(i + 1));
    }
    SetAccessibleName(edId_, texts_, Role::UnitIdEdit);
}

bool NetworkSetupDialog::eventFilter(QObject* watched, QEvent* event) {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    // Only line edits are handled here; every other watched object goes straight to the base
    // filter.
    if (edit == nullptr) return EditorDialog::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::MouseButtonRelease:
            // After the click has placed the caret, select the whole text.
            QTimer::singleShot(0, edit, &QLineEdit::selectAll);
            break;
        case QEvent::KeyPress: {
            // Enter in an edit only corrects its value: taken here, it never reaches the
            // dialog, which would press its default button and apply a half-typed
            // address or ID.
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Every other key falls through to the base filter, so typing still works.
            if (key != Qt::Key_Return && key != Qt::Key_Enter) break;
            Corrected(edit);
            return true;
        }
        case QEvent::FocusOut:
            // Unlike Enter, focus-out is corrected and then still passed on.
            Corrected(edit);
            break;
        default:
            break;
    }
    return EditorDialog::eventFilter(watched, event);
}

void NetworkSetupDialog::Corrected(QLineEdit* edit) {
    if (edit == edId_) {
        IdLeft();
    } else {
        OctetLeft(edit);
    }
}

void NetworkSetupDialog::OctetLeft(QLineEdit* edit) {
    // Only values of 256 or more change: "300" becomes "255". Empty or non-numeric text is left
    // for bnSetClick to reject.
    if (auto value = ReadNumber(edit); value && *value >= 256) edit->setText(QStringLiteral("255"));
    edit->selectAll();
}

void NetworkSetupDialog::IdLeft() {
    if (auto value = ReadNumber(edId_)) {
        // Both tests use the value read before either change, so at most one fires: "999" becomes
        // "250", and "0" or "000" becomes "1". Empty text is left unchanged.
        if (*value > kMaxDialogId) edId_->setText(QString::number(kMaxDialogId));
        if (*value <= 0) edId_->setText(QStringLiteral("1"));
    }
    edId_->selectAll();
}

void NetworkSetupDialog::bnSetClick() {
    const std::optional<int> id = ReadNumber(edId_);
    // The address counts only in manual mode while the context reports no unit has answered;
    // otherwise the octet fields are ignored, even if they are invalid.
    const bool addressApplies = rbManualSetting_->isChecked() && !context_.HasAnswered();
    std::array<int, 4> octets{};
    bool octetsValid = true;
    for (std::size_t i = 0; i < 4; ++i) {
        const std::optional<int> value = ReadNumber(edIp_[i]);
        if (!value) {
            octetsValid = false;
            break;
        }
        // Only the low 8 bits are kept: an octet left at 300 would become 44.
        octets[i] = *value & 0xFF;
    }
    // Text that is not a number applies nothing at all; the fields show the values in
    // use again.
    if (!id) {
        // A non-numeric ID stops everything, including the address; the field shows the stored ID
        // again.
        edId_->setText(QString::number(context_.UnitId()));
        context_.dialogs().Inform(QStringLiteral("SID_ID_NUMBER_ERROR"));
        return;
    }
    // Invalid octets restore all four fields from the context without a message, and the ID is not
    // applied either.
    if (addressApplies && !octetsValid) {
        const std::array<int, 4> stored = context_.network().octets;
        for (std::size_t i = 0; i < 4; ++i) edIp_[i]->setText(QString::number(stored[i]));
        return;
    }

    bool applied = false;
    // An out-of-range ID (0 or 251, for example) is reported, yet the address can still apply on
    // the same press. `applied` decides whether the dialog closes.
    if (*id <= 0 || *id > kMaxDialogId) {
        context_.dialogs().Inform(QStringLiteral("SID_ID_NUMBER_ERROR"));
        edId_->setText(QString::number(context_.UnitId()));
    } else {
        context_.SetUnitId(*id);
        applied = true;
    }
    if (addressApplies) {
        context_.SetAddress(octets);
        applied = true;
    }
    if (applied) {
        // The mode is written only when something was applied. In automatic mode the address never
        // applies, so the dialog closes only if the ID is valid.
        context_.SetAutomaticAddress(rbAutoSetting_->isChecked());
        accept();
    }
}

void NetworkSetupDialog::bnExitClick() {
    // The ID text is restored so the next opening shows the stored ID; the octets are reloaded by
    // FormShow anyway.
    edId_->setText(QString::number(context_.UnitId()));
    reject();
}

}  // namespace merida

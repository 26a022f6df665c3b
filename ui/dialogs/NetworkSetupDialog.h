#pragma once
// The network and ID settings: the unit ID (1-250 here) and the unit's IPv4 address or the
// automatic address mode. Nothing is sent to the unit; the settings take effect in the
// editor (the ID in every frame, the address for the next network attempt).

#include <QString>
#include <array>

#include "ui/dialogs/EditorDialog.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace merida {

class EditorContext;

class NetworkSetupDialog : public EditorDialog {
    Q_OBJECT
public:
    NetworkSetupDialog(EditorContext& context, QWidget* parent);

    // The opening step: with a unit online the address group is disabled; the edits are
    // enabled only in manual mode while no unit is online.
    void PrepareForOpen(bool online);
    // bnSet: applies a valid ID and, in manual mode before a unit has answered, the
    // address. Closes when something was applied. Input that is not a decimal number is
    // rejected: nothing is applied and the field shows its previous value again.
    void bnSetClick();
    void bnExitClick();

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Leaving an edit or Enter in it: corrects the value and selects the text.
    void Corrected(QLineEdit* edit);
    void OctetLeft(QLineEdit* edit);
    void IdLeft();
    void SetEditsEnabled(bool enabled, bool includeId);

    EditorContext& context_;
    QGroupBox* gbIpSetting_;
    QGroupBox* gbIdSetting_;
    QRadioButton* rbManualSetting_;
    QRadioButton* rbAutoSetting_;
    std::array<QLineEdit*, 4> edIp_{};
    QLineEdit* edId_;
    QLabel* lbMessage_;
    QPushButton* bnSet_;
    QPushButton* bnExit_;
};

}  // namespace merida

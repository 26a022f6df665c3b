#pragma once
// Channel names (at most 8 characters of the unit's code page): the single-name dialog the
// block diagram's name labels open, and the list of all twelve from the menu. Both end in
// EditorContext::SetChannelNameAndShow. Characters the code page lacks are refused with a
// message instead of reaching the unit as '?'.

#include <array>
#include <cstdint>
#include <optional>

#include "ui/dialogs/EditorDialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace merida {

class EditorContext;

class ChannelNameDialog final : public EditorDialog {
    Q_OBJECT
public:
    ChannelNameDialog(EditorContext& context, QWidget* parent);

    // lbMatrixChNameInAClick: the channel to rename and the label's text; kept until the
    // next call. ch outside 0-11 is ignored.
    void SetChannel(int ch, const QString& shownName);
    int channel() const { return channel_; }
    void btnOKClick();

protected:
    void FormShow() override;

private:
    EditorContext& context_;
    QLabel* lbChannelName_;
    QLabel* lbChannel_;
    QLineEdit* edName_;
    QPushButton* btnOK_;
    QPushButton* bnCancel_;
    int channel_ = 0;
};

class ChannelNamesDialog final : public EditorDialog {
    Q_OBJECT
public:
    ChannelNamesDialog(EditorContext& context, QWidget* parent);
    void btnOKClick();

protected:
    void FormShow() override;

private:
    EditorContext& context_;
    std::array<QLabel*, 12> labels_{};  // lbChNameListInA ...
    std::array<QLineEdit*, 12> edits_{};  // edMatrixChNameInA ...
    QPushButton* btnOK_;
    QPushButton* btnCancel_;
};

// A typed name as the unit stores it: the code page's bytes, cut to 8, padded with 0x00.
// nullopt when a character has no byte in the code page; `lacking` then names them.
std::optional<std::array<std::uint8_t, 8>> ChannelNameBytes(const QString& text, QString* lacking = nullptr);

}  // namespace merida

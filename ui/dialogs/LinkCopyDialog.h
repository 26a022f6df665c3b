#pragma once
// Channel linking and copying, inputs with inputs and outputs with outputs.
//
// LinkDialog holds one row per channel; the row of channel X has one toggle per channel X
// may follow (a lower channel of its kind that leads) and one for X on its own. Between
// showing and Set the rows are a draft; Set hands the link words they give to the session,
// which copies the leader's settings onto new followers, sends the changed words and reads
// the unit again. CopyDialog copies one channel's settings onto another once.

#include <QString>
#include <array>
#include <cstdint>

#include "ui/dialogs/EditorDialog.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QPushButton;

namespace merida {

class EditorContext;

class LinkDialog final : public EditorDialog {
    Q_OBJECT
public:
    LinkDialog(EditorContext& context, QWidget* parent);

    // The rows from the model's link words (after every load of the model).
    void ShowLinkState();
    // The toggle with which channel `follower` follows `leader` (follower itself: on its
    // own), named "rzbCLinkInA" / "rzb5LinkOut2"; nullptr when the row has none.
    QPushButton* Toggle(int follower, int leader) const;
    // The link words the rows give, channel 0-11.
    std::array<std::uint16_t, 12> WordsFromRows() const;
    bool changed() const { return changed_; }
    // What Set would do, in words: which channels take which leader's settings.
    QString Replacements() const;
    void bnSetClick();
    void bnExitClick();

protected:
    void FormShow() override;
    void reject() override { bnExitClick(); }

private:
    // Row rules: a toggle is enabled only while its leader leads; a row whose leader stops
    // leading becomes its own leader.
    void ApplyRowRules();
    void RowClick(int follower);
    void ShowReplacements();

    EditorContext& context_;
    // toggles_[follower][leader side index]; nullptr where the row has no such toggle.
    std::array<std::array<QPushButton*, 8>, 12> toggles_{};
    std::array<QButtonGroup*, 12> rows_{};
    std::array<QLabel*, 12> rowLabels_{};
    std::array<QLabel*, 2> headings_{};
    QLabel* lbReplaced_ = nullptr;
    QPushButton* bnSet_;
    QPushButton* bnExit_;
    bool changed_ = false;
};

class CopyDialog final : public EditorDialog {
    Q_OBJECT
public:
    CopyDialog(EditorContext& context, QWidget* parent);
    void bnInChCopyClick();
    void bnOutChCopyClick();

protected:
    void FormShow() override;

private:
    void Copy(int from, int to);

    EditorContext& context_;
    QLabel* lbIn_;
    QLabel* lbOut_;
    QComboBox* cbInSource_;
    QComboBox* cbInDestination_;
    QComboBox* cbOutSource_;
    QComboBox* cbOutDestination_;
    QPushButton* bnInChCopy_;
    QPushButton* bnOutChCopy_;
    QPushButton* bnExit_;
};

}  // namespace merida

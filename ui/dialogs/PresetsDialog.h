#pragma once
// Preset memories on the unit: the store and recall lists, the name dialog that a list row
// opens, and the yes/no question the factory reset (and the unit file download) asks.
//
// The lists keep their rows between openings: every read of the unit sets them (the
// session presenter forwards the names), and storing sets the stored row.

#include <array>

#include "ui/EditorDialogs.h"
#include "ui/dialogs/EditorDialog.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace merida {

class EditorContext;

// StorePresetDialog (rows U01-U20) and RecallPresetDialog (rows F00, U01-U20).
class PresetListDialog final : public EditorDialog {
    Q_OBJECT
public:
    enum class Mode { Store, Recall };
    PresetListDialog(EditorContext& context, Mode mode, QWidget* parent);

    Mode mode() const { return mode_; }
    // SetPresetListName: the row of preset `number` (0 = F00, 1-20 = U01-U20); a number the
    // list has no row for is ignored.
    void SetPresetListName(int number, const QString& name);
    QString PresetListName(int number) const;
    int RowCount() const;
    // vledPresetNameSelectCell: opens the name dialog for list row `row` (0-based below the
    // column titles). Out of range: nothing.
    void SelectRow(int row);
    // Whether memory `number` holds a preset (F00 always does; U01-U20 as the unit's preset
    // flags say).
    bool HoldsPreset(int number) const;

protected:
    void FormShow() override;

private:
    int NumberOfRow(int row) const { return mode_ == Mode::Store ? row + 1 : row; }
    // The name column of a row: the name, or "(empty)" greyed for a memory without preset.
    void ShowRow(int row);

    EditorContext& context_;
    Mode mode_;
    QLabel* lPresetSelect_;
    QTableWidget* vledPresetName_;
    QPushButton* bnCancel_;
};

// PresetNameDialog: the chosen row's name, editable when storing, shown when recalling.
class PresetNameDialog final : public EditorDialog {
    Q_OBJECT
public:
    PresetNameDialog(EditorContext& context, QWidget* parent);

    // Prepares the dialog for a row: `index` is the store index (0-19) or the recall number
    // (0-20), `label` the row's label ("U05"), `name` its 14 characters.
    void Open(PresetListDialog::Mode mode, int index, const QString& label, const QString& name);
    PresetListDialog::Mode mode() const { return mode_; }
    int index() const { return index_; }
    void btnOKClick();

protected:
    void FormShow() override;

private:
    EditorContext& context_;
    QLabel* lTitle_;
    QLabel* lbName_;
    QLineEdit* edName_;
    QPushButton* btnOK_;
    QPushButton* bnCancel_;
    PresetListDialog::Mode mode_ = PresetListDialog::Mode::Store;
    int index_ = 0;
    QString label_;  // "U05"
    QString name_;   // the row's name, unpadded
};

// A question with OK and Cancel: FactoryResetQuestion ("Really reset to Factory Default?") and the
// unit file download's confirmation. The caller reads Exec's result.
class QuestionDialog final : public EditorDialog, public QuestionBox {
    Q_OBJECT
public:
    // titleKey and messageKey are language keys; SetMessage overrides them with ready text.
    QuestionDialog(const Texts& texts, const QString& name, const char* titleKey, const char* messageKey, QWidget* parent);
    void SetMessage(const QString& title, const QString& message, const QString& okText,
                    const QString& cancelText = {}) override;
    QString Message() const;

protected:
    void FormShow() override;

private:
    const char* titleKey_;
    const char* messageKey_;
    QString title_, message_, okText_, cancelText_;
    QLabel* lbMessage_;
    QPushButton* btnOK_;
    QPushButton* bnCancel_;
};

}  // namespace merida

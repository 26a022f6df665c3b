#pragma once
// Parametric filter text files (File > Import filters..., Export filters...).
//
// Import: the file is read and mapped onto a channel's PEQ bands before anything changes;
// the dialog shows the bands that will be set and every approximation, and only OK sets
// them (ApplyImportedBands). A refused file never reaches the dialog.
// Export: the dialog shows the text of the chosen channel's bands; OK asks where to save it.

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "model/FilterImport.h"
#include "ui/dialogs/EditorDialog.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace merida {

class EditorContext;

// Sets the plan's bands on channel ch (and its link group) through the model, one command
// per band, then has the window show them. One step, so it can be undone as one.
void ApplyImportedBands(EditorContext& context, int ch, const filters::ImportPlan& plan);

class FilterFileDialog final : public EditorDialog {
    Q_OBJECT
public:
    enum class Mode { Import, Export };
    FilterFileDialog(EditorContext& context, Mode mode, QWidget* parent);

    // Import: the file to map, shown as shownName, onto channel ch. Returns the reason when
    // the file is refused (nothing else happens), nothing when the dialog is ready.
    std::optional<QString> SetFile(const QString& shownName, std::vector<std::uint8_t> bytes, int ch);
    // Export: the channel first offered.
    void SetChannel(int ch);

    int channel() const;
    // Import: the current plan (nothing while the chosen section is refused).
    const std::optional<filters::ImportPlan>& plan() const { return plan_; }
    // Export: the text that OK saves.
    QString ExportText() const;
    void btnOKClick();

protected:
    void FormShow() override;

private:
    void Remap();
    void ShowExport();

    EditorContext& context_;
    Mode mode_;
    QLabel* lbSummary_;
    QLabel* lbChannel_;
    QComboBox* cbChannel_;
    QLabel* lbSection_;
    QComboBox* cbSection_;
    QLabel* lbBands_;
    QPlainTextEdit* mmBands_;
    QLabel* lbNotes_;
    QPlainTextEdit* mmNotes_;
    QPushButton* btnOK_;
    QPushButton* btnCancel_;
    QString fileName_;
    std::optional<filters::ParsedFile> file_;
    std::optional<filters::ImportPlan> plan_;
    QString error_;
};

}  // namespace merida

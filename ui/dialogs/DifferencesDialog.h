#pragma once
// Where the editor and the unit differ, and the user's choice between them: the editor's
// settings sent to the unit, or the unit's taken into the editor. The list holds every
// difference, one group per channel under the channel's name, and scrolls. There is no
// third way out (Escape does nothing): until the user chooses, the window shows the
// editor's values while the unit keeps its own.

#include <QStringList>
#include <vector>

#include "ui/dialogs/EditorDialog.h"

class QLabel;
class QPushButton;
class QTreeWidget;

namespace merida {

class DifferencesDialog final : public EditorDialog {
    Q_OBJECT
public:
    // One row of the list: what differs, the editor's value, the unit's.
    struct Row {
        QString setting, editor, unit;
    };
    struct Group {
        QString heading;  // "Out6 Delay1": the channel and its name ("Unit" for the rest)
        std::vector<Row> rows;
    };

    DifferencesDialog(const Texts& texts, QWidget* parent);
    // summary: the line above the list ("The unit differs from the editor in 3 place(s):").
    void SetDifferences(const QString& summary, const std::vector<Group>& groups);
    QString Summary() const;
    // Every row as shown, "heading / setting: editor, unit", for tests and the accessible tree.
    QStringList Lines() const;

signals:
    void sendEditorChosen();
    void takeUnitChosen();

protected:
    void FormShow() override;
    void reject() override {}

private:
    QLabel* lbSummary_;
    QTreeWidget* list_;
    QPushButton* btnSend_;
    QPushButton* btnTake_;
};

}  // namespace merida

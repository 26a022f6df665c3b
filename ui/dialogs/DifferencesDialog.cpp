/*
 * Lists the settings where the editor and the unit differ, grouped under bold headings, and lets
 * the user choose which side wins. SetDifferences fills the summary and the tree, and Lines
 * flattens the tree back into text. Either button accepts the dialog and then emits its own
 * signal, so the choice is known from the signal, not from the dialog's result.
 */
#include "ui/dialogs/DifferencesDialog.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ui/DialogTexts.h"

namespace merida {

DifferencesDialog::DifferencesDialog(const Texts& texts, QWidget* parent)
    : EditorDialog(texts, QStringLiteral("DifferencesDialog"), parent),
      lbSummary_(new QLabel(this)),
      list_(new QTreeWidget(this)),
      btnSend_(new QPushButton(this)),
      btnTake_(new QPushButton(this)) {
    RemoveBorderIcons();
    lbSummary_->setObjectName(QStringLiteral("lbSummary"));
    lbSummary_->setWordWrap(true);
    list_->setObjectName(QStringLiteral("lvDifferences"));
    list_->setColumnCount(3);
    list_->setRootIsDecorated(false);
    list_->setItemsExpandable(false);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->header()->setStretchLastSection(false);
    // The setting column takes the spare width, while the editor and unit columns fit their
    // contents.
    list_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    list_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    list_->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    list_->setMinimumSize(520, 260);
    btnSend_->setObjectName(QStringLiteral("btnSendEditor"));
    btnTake_->setObjectName(QStringLiteral("btnTakeUnit"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->addWidget(lbSummary_);
    layout->addWidget(list_, 1);
    layout->addLayout(ButtonRow({btnSend_, btnTake_}));
    connect(btnSend_, &QPushButton::clicked, this, [this] {
        // The dialog is accepted before the signal, so a receiver finds it already closed.
        done(QDialog::Accepted);
        emit sendEditorChosen();
    });
    connect(btnTake_, &QPushButton::clicked, this, [this] {
        done(QDialog::Accepted);
        emit takeUnitChosen();
    });
}

void DifferencesDialog::SetDifferences(const QString& summary, const std::vector<Group>& groups) {
    lbSummary_->setText(summary);
    // Earlier content is cleared, so each call replaces the list; an empty groups vector leaves
    // only the summary.
    list_->clear();
    for (const Group& g : groups) {
        auto* heading = new QTreeWidgetItem(list_, {g.heading});
        // A heading spans all three columns and carries no editor or unit values.
        heading->setFirstColumnSpanned(true);
        QFont bold = heading->font(0);
        bold.setBold(true);
        heading->setFont(0, bold);
        for (const Row& r : g.rows) new QTreeWidgetItem(heading, {r.setting, r.editor, r.unit});
    }
    // The user cannot collapse or expand items, so all rows are opened here.
    list_->expandAll();
}

QString DifferencesDialog::Summary() const { return lbSummary_->text(); }

QStringList DifferencesDialog::Lines() const {
    QStringList lines;
    for (int g = 0; g < list_->topLevelItemCount(); ++g) {
        const QTreeWidgetItem* heading = list_->topLevelItem(g);
        for (int r = 0; r < heading->childCount(); ++r) {
            const QTreeWidgetItem* row = heading->child(r);
            // Each row becomes one line with its heading first: heading Delay with row Ch 1, 2 ms,
            // 0 ms gives "Delay / Ch 1: 2 ms, 0 ms".
            lines << QStringLiteral("%1 / %2: %3, %4").arg(heading->text(0), row->text(0), row->text(1), row->text(2));
        }
    }
    return lines;
}

void DifferencesDialog::FormShow() {
    setWindowTitle(DialogText(texts_, Say::CompareTitle));
    list_->setHeaderLabels({DialogText(texts_, Say::CompareSetting), DialogText(texts_, Say::CompareEditor),
                            DialogText(texts_, Say::CompareUnit)});
    list_->setAccessibleName(DialogText(texts_, Say::CompareTitle));
    btnSend_->setText(DialogText(texts_, Say::CompareSendEditor));
    btnTake_->setText(DialogText(texts_, Say::CompareTakeUnit));
    // Enter keeps what the unit holds: a slip changes nothing on the unit.
    btnTake_->setDefault(true);
    btnTake_->setFocus();
}

}  // namespace merida

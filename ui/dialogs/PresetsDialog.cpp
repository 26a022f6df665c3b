/*
 * Manages the unit's preset memories: a store list, a recall list, the name dialog a row opens,
 * and an OK/Cancel question. A row click or activation reaches SelectRow, which checks the row,
 * fills the shared name dialog through Open and runs it modally. The name dialog's OK checks the
 * name, asks before overwriting, closes itself and the list, then calls the session. Without a
 * session, a stored name is written into both lists directly. Each list keeps a row's padded name
 * in the item's UserRole and shows either that name or a greyed empty marker, as HoldsPreset
 * decides. Store rows are numbers 1-20 (row + 1) and recall rows are numbers 0-20.
 */
#include "ui/dialogs/PresetsDialog.h"

#include <algorithm>

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "session/Session.h"
#include "ui/DialogTexts.h"
#include "ui/EditorContext.h"
#include "ui/EditorDialogs.h"
#include "ui/UnitText.h"

namespace merida {

namespace {

// Names are padded or cut to this length for display and storage; the name edit's maximum length
// and unit-text limit use it too.
constexpr int kNameLength = 14;
// User memories: the store list has this many rows, and the recall list has one more for F00.
constexpr int kUserPresets = 20;
const QString kDefaultName = QStringLiteral("Default Preset");

// Examples: 0 gives "F00", 5 gives "U05", 20 gives "U20".
QString RowLabel(int number) {
    return number == 0 ? QStringLiteral("F00") : QStringLiteral("U%1").arg(number, 2, 10, QLatin1Char('0'));
}

}  // namespace

// ---- Store and recall lists ------------------------------------------------------------------------

PresetListDialog::PresetListDialog(EditorContext& context, Mode mode, QWidget* parent)
    : EditorDialog(context.texts(), mode == Mode::Store ? QStringLiteral("StorePresetDialog") : QStringLiteral("RecallPresetDialog"),
                parent),
      context_(context),
      mode_(mode),
      lPresetSelect_(new QLabel(this)),
      vledPresetName_(new QTableWidget(this)),
      bnCancel_(new QPushButton(this)) {
    RemoveBorderIcons();
    lPresetSelect_->setObjectName(QStringLiteral("lPresetSelect"));
    vledPresetName_->setObjectName(QStringLiteral("vledPresetName"));
    bnCancel_->setObjectName(QStringLiteral("bnCancel"));
    // The store list has no row for F00.
    const int rows = mode == Mode::Store ? kUserPresets : kUserPresets + 1;
    vledPresetName_->setColumnCount(2);
    vledPresetName_->setRowCount(rows);
    vledPresetName_->verticalHeader()->hide();
    // Cells cannot be edited in place; a name is changed only through the name dialog.
    vledPresetName_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    vledPresetName_->setSelectionBehavior(QAbstractItemView::SelectRows);
    vledPresetName_->setSelectionMode(QAbstractItemView::SingleSelection);
    vledPresetName_->horizontalHeader()->setStretchLastSection(true);
    QFont mono = vledPresetName_->font();
    mono.setStyleHint(QFont::Monospace);
    mono.setFamily(QStringLiteral("monospace"));
    for (int row = 0; row < rows; ++row) {
        vledPresetName_->setItem(row, 0, new QTableWidgetItem(RowLabel(NumberOfRow(row))));
        // UserRole holds the padded name, while the visible text may show the empty marker instead
        // (see ShowRow).
        auto* name = new QTableWidgetItem(kDefaultName.leftJustified(kNameLength));
        name->setData(Qt::UserRole, name->text());
        name->setFont(mono);
        vledPresetName_->setItem(row, 1, name);
    }
    // Every row in view at once, without a scroll bar.
    const int rowHeight = vledPresetName_->fontMetrics().height() + 6;
    vledPresetName_->verticalHeader()->setDefaultSectionSize(rowHeight);
    vledPresetName_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    vledPresetName_->setMinimumSize(320, vledPresetName_->horizontalHeader()->sizeHint().height() + rows * rowHeight + 4);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->addWidget(lPresetSelect_);
    layout->addWidget(vledPresetName_, 1);
    layout->addLayout(ButtonRow({bnCancel_}));
    // A click or Enter on a row opens the name dialog for it.
    connect(vledPresetName_, &QTableWidget::cellClicked, this, [this](int row, int) { SelectRow(row); });
    connect(vledPresetName_, &QTableWidget::itemActivated, this, [this](QTableWidgetItem* item) { SelectRow(item->row()); });
    connect(bnCancel_, &QPushButton::clicked, this, &QDialog::reject);
}

void PresetListDialog::FormShow() {
    // The same text serves as the window title and the label above the table.
    const QString title = T(mode_ == Mode::Store ? "SID_SAVE_PRESET" : "SID_RECALL_PRESET");
    setWindowTitle(title);
    lPresetSelect_->setText(title);
    vledPresetName_->setHorizontalHeaderLabels({T("SID_PST_NUM"), T("SID_PST_NAME")});
    vledPresetName_->setAccessibleName(DialogText(texts_, Say::PresetList));
    // The table's corner button (select all) is a button of its own.
    for (QAbstractButton* b : vledPresetName_->findChildren<QAbstractButton*>()) b->setAccessibleName(vledPresetName_->accessibleName());
    bnCancel_->setText(T("SID_CANCEL"));
    // Which memories hold a preset, as the unit's flags say now.
    for (int row = 0; row < RowCount(); ++row) ShowRow(row);
    // No row starts selected, so the first choice is always explicit.
    vledPresetName_->clearSelection();
    vledPresetName_->setFocus();
}

int PresetListDialog::RowCount() const { return vledPresetName_->rowCount(); }

void PresetListDialog::SetPresetListName(int number, const QString& name) {
    // This is the inverse of NumberOfRow: in the store list number 1 is row 0, and number 0 gives
    // row -1 and is ignored; in the recall list the number is the row.
    const int row = mode_ == Mode::Store ? number - 1 : number;
    if (row < 0 || row >= RowCount()) return;
    // The padded name is kept even when the row is shown as empty.
    vledPresetName_->item(row, 1)->setData(Qt::UserRole, name.leftJustified(kNameLength));
    ShowRow(row);
}

QString PresetListDialog::PresetListName(int number) const {
    const int row = mode_ == Mode::Store ? number - 1 : number;
    // Out of range, an empty string is returned.
    if (row < 0 || row >= RowCount()) return {};
    return vledPresetName_->item(row, 1)->data(Qt::UserRole).toString();
}

bool PresetListDialog::HoldsPreset(int number) const {
    if (number == 0) return true;
    // Number n maps to the model's preset flag n - 1; numbers outside 1-20 hold nothing.
    return number >= 1 && number <= kUserPresets && context_.model().IsPresetInUse(number - 1);
}

void PresetListDialog::ShowRow(int row) {
    QTableWidgetItem* item = vledPresetName_->item(row, 1);
    const bool holds = HoldsPreset(NumberOfRow(row));
    item->setText(holds ? item->data(Qt::UserRole).toString() : DialogText(texts_, Say::PresetEmpty));
    // Empty memories take the placeholder colour, and the label column copies whatever colour the
    // name cell has.
    item->setForeground(holds ? palette().text() : palette().placeholderText());
    vledPresetName_->item(row, 0)->setForeground(item->foreground());
}

void PresetListDialog::SelectRow(int row) {
    if (row < 0 || row >= RowCount()) return;
    // The name dialog is looked up in the dialog registry; if it is absent, the click does
    // nothing.
    auto* nameDialog = context_.dialogs().As<PresetNameDialog>(DialogId::StoreName);
    if (nameDialog == nullptr) return;
    const int number = NumberOfRow(row);
    if (mode_ == Mode::Recall && !HoldsPreset(number)) {
        // The unit would refuse it and keep its settings; say so rather than seem to recall.
        context_.dialogs().Inform(DialogText(texts_, Say::RecallEmpty, RowLabel(number)));
        vledPresetName_->clearSelection();
        return;
    }
    // The name dialog gets the store index (number - 1, 0-19) or the recall number (0-20),
    // together with the padded name from UserRole.
    nameDialog->Open(mode_, mode_ == Mode::Store ? number - 1 : number, RowLabel(number), PresetListName(number));
    // Over the modal list the name dialog is modal too: a modeless one could not take input.
    context_.dialogs().Exec(DialogId::StoreName);
}

// ---- Name dialog -----------------------------------------------------------------------------------------

PresetNameDialog::PresetNameDialog(EditorContext& context, QWidget* parent)
    : EditorDialog(context.texts(), QStringLiteral("PresetNameDialog"), parent),
      context_(context),
      lTitle_(new QLabel(this)),
      lbName_(new QLabel(this)),
      edName_(new QLineEdit(this)),
      btnOK_(new QPushButton(this)),
      bnCancel_(new QPushButton(this)) {
    RemoveBorderIcons();
    lTitle_->setObjectName(QStringLiteral("lTitle"));
    lbName_->setObjectName(QStringLiteral("lbName"));
    edName_->setObjectName(QStringLiteral("edName"));
    edName_->setMaxLength(kNameLength);
    edName_->setValidator(new UnitTextLimit(kNameLength, edName_));  // bytes in the unit's code page
    // The edit is wide enough for 16 'W' characters, so 14 wide characters fit.
    edName_->setMinimumWidth(edName_->fontMetrics().horizontalAdvance(QString(kNameLength + 2, QLatin1Char('W'))));
    lbName_->setBuddy(edName_);
    btnOK_->setObjectName(QStringLiteral("btnOK"));
    bnCancel_->setObjectName(QStringLiteral("bnCancel"));
    auto* row = new QHBoxLayout;
    row->addWidget(lTitle_);
    row->addWidget(edName_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 12);
    layout->setSpacing(12);
    layout->addWidget(lbName_);
    layout->addLayout(row);
    layout->addLayout(ButtonRow({btnOK_, bnCancel_}));
    // Enter in the edit takes the same path as the OK button, checks included.
    connect(edName_, &QLineEdit::returnPressed, this, &PresetNameDialog::btnOKClick);
    connect(btnOK_, &QPushButton::clicked, this, &PresetNameDialog::btnOKClick);
    connect(bnCancel_, &QPushButton::clicked, this, &QDialog::reject);
}

void PresetNameDialog::Open(PresetListDialog::Mode mode, int index, const QString& label, const QString& name) {
    mode_ = mode;
    index_ = index;
    lTitle_->setText(label + QStringLiteral(" : "));
    label_ = label;
    // The edit shows the name without its padding.
    QString shown = name;
    // Trailing spaces, CR and LF are removed: "Bass" padded to 14 characters shows as "Bass". The
    // unpadded name_ is what the questions quote.
    while (!shown.isEmpty() && (shown.back() == QLatin1Char(' ') || shown.back() == QLatin1Char('\r') ||
                                shown.back() == QLatin1Char('\n')))
        shown.chop(1);
    edName_->setText(shown);
    name_ = shown;
}

void PresetNameDialog::FormShow() {
    setWindowTitle(T("SID_PST_NAME"));
    lbName_->setText(T("SID_PST_NAME"));
    edName_->setAccessibleName(DialogText(texts_, Say::PresetNameEdit));
    btnOK_->setText(T("SID_EXIT_OK"));
    bnCancel_->setText(T("SID_EXIT_CANCEL"));
    const bool store = mode_ == PresetListDialog::Mode::Store;
    // Recalling replaces the live settings: the question names the memory.
    if (!store) lbName_->setText(DialogText(texts_, Say::RecallQuestion, label_, name_));
    // When recalling, the edit is disabled and OK takes focus, so the name cannot be changed and
    // Enter confirms.
    lbName_->setWordWrap(!store);
    edName_->setEnabled(store);
    if (store) {
        edName_->setFocus();
        edName_->selectAll();
    } else {
        btnOK_->setFocus();
    }
}

void PresetNameDialog::btnOKClick() {
    const bool store = mode_ == PresetListDialog::Mode::Store;
    if (store) {
        const QString typed = edName_->text();
        // Storing checks the name against the unit's code page first; a refusal keeps the dialog
        // open with focus back in the edit.
        if (!FitsUnitText(typed)) {
            const QString lacking = LackingUnitText(typed);
            context_.dialogs().Inform(DialogText(texts_, Say::NameNotInCodePage, lacking, CurrentCodePageScript(texts_)));
            edName_->setFocus();
            return;
        }
    }
    // If NeedUnit returns false, nothing further happens and the dialog stays open.
    if (!context_.dialogs().NeedUnit()) return;
    if (store) {
        // Storing over a memory that holds a preset asks first, naming what goes.
        auto* list = context_.dialogs().As<PresetListDialog>(DialogId::StorePreset);
        // index_ + 1 turns the store index back into the preset number. Declining the question
        // keeps the dialog open.
        if (list != nullptr && list->HoldsPreset(index_ + 1) &&
            !context_.dialogs().Ask(T("SID_SAVE_PRESET"), DialogText(texts_, Say::StoreOverQuestion, label_, name_),
                                    DialogText(texts_, Say::StoreOverConfirm))) {
            edName_->setFocus();
            return;
        }
    } else if (auto* list = context_.dialogs().As<PresetListDialog>(DialogId::RecallPreset);
               list != nullptr && !list->HoldsPreset(index_)) {
        context_.dialogs().Inform(DialogText(texts_, Say::RecallEmpty, label_));
        return;
    }
    // The result is exactly 14 characters: "Bass" gains 10 spaces, and longer text is cut.
    const QString padded = edName_->text().leftJustified(kNameLength, QLatin1Char(' '), true);
    edName_->setText(padded);
    const DialogId list = store ? DialogId::StorePreset : DialogId::RecallPreset;
    // Both dialogs are closed before the session is called.
    done(QDialog::Accepted);
    context_.dialogs().Close(list);
    Session* session = context_.session();
    if (store) {
        if (session != nullptr) {
            // The session names the row in both lists (through the presenter).
            session->StorePreset(index_, padded.toStdString());
        } else {
            // Without a session, the name is written to the matching row in each list: store index
            // 4 is number 5, which is store row 4 and recall row 5.
            for (DialogId id : {DialogId::StorePreset, DialogId::RecallPreset})
                if (auto* l = context_.dialogs().As<PresetListDialog>(id)) l->SetPresetListName(index_ + 1, padded);
        }
    } else if (session != nullptr) {
        // Recalling without a session only closes the dialogs.
        session->RecallPreset(index_);
    }
}

// ---- Question ------------------------------------------------------------------------------------------------

QuestionDialog::QuestionDialog(const Texts& texts, const QString& name, const char* titleKey, const char* messageKey,
                         QWidget* parent)
    : EditorDialog(texts, name, parent),
      titleKey_(titleKey),
      messageKey_(messageKey),
      lbMessage_(new QLabel(this)),
      btnOK_(new QPushButton(this)),
      bnCancel_(new QPushButton(this)) {
    RemoveBorderIcons();
    lbMessage_->setObjectName(QStringLiteral("lbMessage"));
    lbMessage_->setMaximumWidth(480);
    btnOK_->setObjectName(QStringLiteral("btnOK"));
    bnCancel_->setObjectName(QStringLiteral("bnCancel"));
    // A slip of the Enter key must not erase the unit: Cancel is the default.
    LayOutQuestion(lbMessage_, {btnOK_, bnCancel_}, 320);
    connect(btnOK_, &QPushButton::clicked, this, &QDialog::accept);
    connect(bnCancel_, &QPushButton::clicked, this, &QDialog::reject);
}

// The texts are only stored here and take effect at the next FormShow, so SetMessage must come
// before the dialog is shown. An empty text falls back to the language key or the default button
// text.
void QuestionDialog::SetMessage(const QString& title, const QString& message, const QString& okText,
                             const QString& cancelText) {
    title_ = title;
    message_ = message;
    okText_ = okText;
    cancelText_ = cancelText;
}

// Returns the text shown at the last FormShow, not a message set since then.
QString QuestionDialog::Message() const { return lbMessage_->text(); }

void QuestionDialog::FormShow() {
    setWindowTitle(title_.isEmpty() ? T(titleKey_) : title_);
    lbMessage_->setText(message_.isEmpty() ? T(messageKey_) : message_);
    btnOK_->setText(okText_.isEmpty() ? T("SID_EXIT_OK") : okText_);
    bnCancel_->setText(cancelText_.isEmpty() ? T("SID_EXIT_CANCEL") : cancelText_);
    // Long choices ("Send the editor's settings to the unit") are shown whole.
    for (QPushButton* b : {btnOK_, bnCancel_}) b->setMinimumWidth(std::max(88, b->sizeHint().width()));
    // Focus goes back to Cancel on every showing, and the dialog then resizes to fit the new
    // message.
    bnCancel_->setFocus();
    adjustSize();
}

}  // namespace merida

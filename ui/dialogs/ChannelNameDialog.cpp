/*
 * Turns typed channel names into the unit's eight-byte form and sends them through the editor
 * context, from two dialogs: one for a single channel chosen by SetChannel, and one listing all
 * channels in a grid. Both check names with ChannelNameBytes before anything is sent. A name the
 * code page cannot encode is reported through the context's dialogs, and the field takes the focus
 * again while the dialog stays open. FormShow fills in the texts each time the dialog is shown,
 * and the list dialog also reloads every stored name then, so edits left from a cancelled opening
 * are gone.
 */
#include "ui/dialogs/ChannelNameDialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/DialogTexts.h"
#include "ui/EditorContext.h"
#include "ui/EditorDialogs.h"
#include "ui/UnitText.h"
#include "ui/Channels.h"

namespace merida {

namespace {

constexpr int kNameLength = 8;

QLineEdit* NameEdit(const QString& name, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setMaxLength(kNameLength);
    // Eight bytes, not eight characters: a double-byte character takes two.
    edit->setValidator(new UnitTextLimit(kNameLength, edit));
    // The edit is wide enough for ten capital W, so eight of the widest letters fit with room to
    // spare.
    edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QString(kNameLength + 2, QLatin1Char('W'))));
    return edit;
}

// Decodes the name the model holds for ch; it is used both for showing the name and for spotting
// unchanged channels.
QString StoredName(const EditorContext& context, int ch) { return UnitTextToQString(context.model().GetNameText(ch)); }

}  // namespace

std::optional<std::array<std::uint8_t, 8>> ChannelNameBytes(const QString& text, QString* lacking) {
    // lacking is written only when a pointer is given; both callers here pass one.
    if (!FitsUnitText(text)) {
        if (lacking != nullptr) *lacking = LackingUnitText(text);
        return std::nullopt;
    }
    // The array is zero-initialised, so bytes after the encoded text stay 0x00: a name that
    // encodes to three bytes gives those three followed by five zeros.
    std::array<std::uint8_t, 8> name{};
    const auto bytes = QStringToUnitText(text, name.size());
    std::copy(bytes.begin(), bytes.end(), name.begin());
    return name;
}

// ---- Single name ------------------------------------------------------------------------------------

ChannelNameDialog::ChannelNameDialog(EditorContext& context, QWidget* parent)
    : EditorDialog(context.texts(), QStringLiteral("ChannelNameDialog"), parent),
      context_(context),
      lbChannelName_(new QLabel(this)),
      lbChannel_(new QLabel(this)),
      edName_(NameEdit(QStringLiteral("edName"), this)),
      btnOK_(new QPushButton(this)),
      bnCancel_(new QPushButton(this)) {
    RemoveBorderIcons();
    lbChannelName_->setObjectName(QStringLiteral("lbChannelName"));
    lbChannel_->setObjectName(QStringLiteral("lbChannel"));
    // The buddy ties the channel label to the edit, so the label names the field and its shortcut
    // moves the focus there.
    lbChannel_->setBuddy(edName_);
    btnOK_->setObjectName(QStringLiteral("btnOK"));
    bnCancel_->setObjectName(QStringLiteral("bnCancel"));
    auto* row = new QHBoxLayout;
    row->addWidget(lbChannel_);
    row->addWidget(edName_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 12);
    layout->setSpacing(12);
    layout->addWidget(lbChannelName_);
    layout->addLayout(row);
    layout->addLayout(ButtonRow({btnOK_, bnCancel_}));
    // Return in the edit and the OK button both run the same check-and-send.
    connect(edName_, &QLineEdit::returnPressed, this, &ChannelNameDialog::btnOKClick);
    connect(btnOK_, &QPushButton::clicked, this, &ChannelNameDialog::btnOKClick);
    connect(bnCancel_, &QPushButton::clicked, this, &QDialog::reject);
}

void ChannelNameDialog::SetChannel(int ch, const QString& shownName) {
    // An invalid ch keeps the previous channel and label, so FormShow then still speaks of that
    // channel.
    if (!IsChannel(ch)) return;
    channel_ = ch;
    lbChannel_->setText(ChannelSuffix(ch) + QStringLiteral(" :"));
    edName_->setText(shownName.trimmed());
}

void ChannelNameDialog::FormShow() {
    setWindowTitle(T("SID_CH_NAME"));
    lbChannelName_->setText(T("SID_CH_NAME"));
    edName_->setAccessibleName(DialogText(texts_, Say::ChannelNameEdit, ChannelSuffix(channel_)));
    btnOK_->setText(T("SID_EXIT_OK"));
    bnCancel_->setText(T("SID_EXIT_CANCEL"));
    edName_->setEnabled(true);
    edName_->setFocus();
    // Selecting all lets typing replace the old name at once.
    edName_->selectAll();
}

void ChannelNameDialog::btnOKClick() {
    QString lacking;
    const auto name = ChannelNameBytes(edName_->text(), &lacking);
    if (!name) {
        context_.dialogs().Inform(DialogText(texts_, Say::NameNotInCodePage, lacking, CurrentCodePageScript(texts_)));
        edName_->setFocus();
        return;
    }
    // The stored name ends at its first zero byte, or runs the full eight bytes if there is none.
    const auto end = std::find(name->begin(), name->end(), std::uint8_t{0});
    // The field then shows the name as the unit will hold it.
    edName_->setText(UnitTextToQString(ByteView(name->data(), static_cast<std::size_t>(end - name->begin()))));
    // The dialog is closed before the name is sent.
    done(QDialog::Accepted);
    // Sent even when unchanged: the user asked for it.
    context_.SetChannelNameAndShow(channel_, *name);
}

// ---- Name list --------------------------------------------------------------------------------------

ChannelNamesDialog::ChannelNamesDialog(EditorContext& context, QWidget* parent)
    : EditorDialog(context.texts(), QStringLiteral("ChannelNamesDialog"), parent),
      context_(context),
      btnOK_(new QPushButton(this)),
      btnCancel_(new QPushButton(this)) {
    RemoveBorderIcons();
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    for (int ch = 0; ch < kChannelCount; ++ch) {
        const auto c = static_cast<std::size_t>(ch);
        const QString suffix = ChannelSuffix(ch);
        labels_[c] = new QLabel(suffix, this);
        labels_[c]->setObjectName(QStringLiteral("lbChNameList") + suffix);
        edits_[c] = NameEdit(QStringLiteral("edMatrixChName") + suffix, this);
        // The Tag property carries the channel number on each edit.
        edits_[c]->setProperty("Tag", ch);
        labels_[c]->setBuddy(edits_[c]);
        // Inputs in the left pair of columns, outputs in the right.
        const int row = IsInput(ch) ? ch : ch - kInputCount;
        const int column = IsInput(ch) ? 0 : 2;
        grid->addWidget(labels_[c], row, column);
        grid->addWidget(edits_[c], row, column + 1);
    }
    // Column 2 holds the output labels; its minimum width keeps them apart from the input edits.
    grid->setColumnMinimumWidth(2, 50);
    btnOK_->setObjectName(QStringLiteral("btnOK"));
    btnCancel_->setObjectName(QStringLiteral("btnCancel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 12);
    layout->setSpacing(14);
    layout->addLayout(grid);
    layout->addLayout(ButtonRow({btnOK_, btnCancel_}));
    connect(btnOK_, &QPushButton::clicked, this, &ChannelNamesDialog::btnOKClick);
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);
}

void ChannelNamesDialog::FormShow() {
    setWindowTitle(T("SID_CH_NAME_LIST"));
    for (int ch = 0; ch < kChannelCount; ++ch) {
        const auto c = static_cast<std::size_t>(ch);
        edits_[c]->setText(StoredName(context_, ch));
        edits_[c]->setAccessibleName(DialogText(texts_, Say::ChannelNameEdit, ChannelSuffix(ch)));
    }
    btnOK_->setText(T("SID_SET"));
    btnCancel_->setText(T("SID_EXIT"));
    // The focus starts on channel 0, with its text selected.
    edits_[0]->setFocus();
    edits_[0]->selectAll();
}

void ChannelNamesDialog::btnOKClick() {
    // Every field is checked before anything is sent: a refused name leaves all twelve as
    // they were.
    std::array<std::array<std::uint8_t, 8>, 12> names{};
    for (int ch = 0; ch < kChannelCount; ++ch) {
        const auto c = static_cast<std::size_t>(ch);
        QString lacking;
        const auto name = ChannelNameBytes(edits_[c]->text(), &lacking);
        if (!name) {
            context_.dialogs().Inform(DialogText(texts_, Say::NameNotInCodePage, lacking, CurrentCodePageScript(texts_)));
            edits_[c]->setFocus();
            // Selecting the refused field's text lets the user retype it at once.
            edits_[c]->selectAll();
            return;
        }
        names[c] = *name;
    }
    done(QDialog::Accepted);
    for (int ch = 0; ch < kChannelCount; ++ch) {
        const auto c = static_cast<std::size_t>(ch);
        const auto end = std::find(names[c].begin(), names[c].end(), std::uint8_t{0});
        const QString text = UnitTextToQString(ByteView(names[c].data(), static_cast<std::size_t>(end - names[c].begin())));
        if (text == StoredName(context_, ch)) continue;  // unchanged channels send nothing
        // Only changed fields are rewritten to the stored form and sent.
        edits_[c]->setText(text);
        context_.SetChannelNameAndShow(ch, names[c]);
    }
}

}  // namespace merida

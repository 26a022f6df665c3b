/*
 * Builds the link and copy dialogs, inputs and outputs kept apart throughout. LinkDialog shows one
 * exclusive button group per channel: ShowLinkState turns the model's link words into checked
 * toggles, each click runs ApplyRowRules and refreshes the Replacements text, and Set turns the
 * rows back into words through WordsFromRows for the session. Exit, Escape and closing the window
 * all restore the rows from the model. CopyDialog copies one whole channel onto another of its
 * side after a confirmation, as one undo step.
 */
#include "ui/dialogs/LinkCopyDialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "session/Session.h"
#include "ui/DialogTexts.h"
#include "ui/EditHistory.h"
#include "ui/EditorContext.h"
#include "ui/EditorDialogs.h"
#include "ui/Theme.h"
#include "ui/Channels.h"

namespace merida {

namespace {

// Index of a side's first channel; a channel minus this gives the toggle column used in toggles_
// and as button-group id.
int SideBase(int ch) { return IsInput(ch) ? 0 : kInputCount; }

QString ToggleName(int follower, int leader) {
    // rzbCLinkInA, rzb5LinkOut2
    const QString who = ChannelLetterOrNumber(follower);
    return QStringLiteral("rzb") + who + QStringLiteral("Link") + ChannelSuffix(leader);
}

// These buttons do not become default on focus, so Enter does not press them just because they
// have focus.
QPushButton* MakeButton(const QString& name, QWidget* parent) {
    auto* b = new QPushButton(parent);
    b->setObjectName(name);
    b->setMinimumWidth(88);
    b->setAutoDefault(false);
    return b;
}

}  // namespace

// ---- Link selection -----------------------------------------------------------------------------------

LinkDialog::LinkDialog(EditorContext& context, QWidget* parent)
    : EditorDialog(context.texts(), QStringLiteral("LinkDialog"), parent),
      context_(context),
      lbReplaced_(new QLabel(this)),
      bnSet_(MakeButton(QStringLiteral("bnSet"), this)),
      bnExit_(MakeButton(QStringLiteral("bnExit"), this)) {
    RemoveBorderIcons();
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(4);
    int gridRow = 0;
    // Side 0 builds the input rows and side 1 the output rows; gridRow runs on across both, so the
    // outputs sit below the inputs.
    for (int side = 0; side < 2; ++side) {
        headings_[static_cast<std::size_t>(side)] = new QLabel(this);
        headings_[static_cast<std::size_t>(side)]->setObjectName(side == 0 ? QStringLiteral("lbLinkIn") : QStringLiteral("lbLinkOut"));
        QFont bold = font();
        bold.setBold(true);
        headings_[static_cast<std::size_t>(side)]->setFont(bold);
        // The heading spans nine columns: the row label plus room for up to eight toggles, the
        // inner size of toggles_.
        grid->addWidget(headings_[static_cast<std::size_t>(side)], gridRow++, 0, 1, 9);
        const int first = side == 0 ? 0 : kInputCount;
        const int count = side == 0 ? kInputCount : kOutputCount;
        for (int y = first; y < first + count; ++y) {
            const auto c = static_cast<std::size_t>(y);
            rowLabels_[c] = new QLabel(ChannelSuffix(y), this);
            rowLabels_[c]->setObjectName(QStringLiteral("lbLinkRow") + ChannelSuffix(y));
            rowLabels_[c]->setMinimumWidth(48);
            grid->addWidget(rowLabels_[c], gridRow, 0);
            // Exclusive, so checking one toggle of a row unchecks the others; ShowLinkState relies
            // on this to clear a row's own toggle when it gets a leader.
            rows_[c] = new QButtonGroup(this);
            rows_[c]->setExclusive(true);
            // Row y gets one toggle per channel of its side from the first up to y itself, so the
            // third channel of a side has three; the last one, leader == y, means y stands on its
            // own.
            for (int leader = first; leader <= y; ++leader) {
                auto* toggle = new QPushButton(ChannelSuffix(leader), this);
                toggle->setObjectName(ToggleName(y, leader));
                toggle->setProperty("Tag", leader - first);
                toggle->setCheckable(true);
                toggle->setAutoDefault(false);
                toggle->setMinimumWidth(64);
                rows_[c]->addButton(toggle, leader - first);
                toggles_[c][static_cast<std::size_t>(leader - first)] = toggle;
                grid->addWidget(toggle, gridRow, leader - first + 1);
            }
            // The first channel of a side always leads.
            if (y == first) toggles_[c][0]->setEnabled(false);
            // The clicked id is not used: RowClick re-checks every row.
            connect(rows_[c], &QButtonGroup::idClicked, this, [this, y](int) { RowClick(y); });
            ++gridRow;
        }
        if (side == 0) grid->setRowMinimumHeight(gridRow++, 8);
    }
    // A row's choice must be seen at a glance: the toggle that is down is filled.
    setStyleSheet(QStringLiteral("QPushButton:checked { background-color: %1; border: 1px solid %2; color: %3; }"
                                 "QPushButton:checked:disabled { color: %4; }")
                      .arg(theme::kAccent.name(), theme::kBlockBorder.name(), theme::kCaption.name(),
                           theme::kText.name()));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bnSet_);
    buttons->addWidget(bnExit_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 12);
    layout->setSpacing(14);
    layout->addLayout(grid);
    lbReplaced_->setObjectName(QStringLiteral("lbReplaced"));
    lbReplaced_->setWordWrap(true);
    layout->addWidget(lbReplaced_);
    layout->addLayout(buttons);
    connect(bnSet_, &QPushButton::clicked, this, &LinkDialog::bnSetClick);
    connect(bnExit_, &QPushButton::clicked, this, &LinkDialog::bnExitClick);
    ShowLinkState();
}

QPushButton* LinkDialog::Toggle(int follower, int leader) const {
    if (!IsChannel(follower) || !IsChannel(leader) || IsInput(follower) != IsInput(leader) || leader > follower) return nullptr;
    return toggles_[static_cast<std::size_t>(follower)][static_cast<std::size_t>(leader - SideBase(leader))];
}

void LinkDialog::FormShow() {
    setWindowTitle(T("SID_LINK_TITLE"));
    headings_[0]->setText(T("SID_IN"));
    headings_[1]->setText(T("SID_OUT"));
    bnSet_->setText(T("SID_SET"));
    bnExit_->setText(T("SID_EXIT"));
    // Rows and hints carry the channels' names ("InC Bühne C"); the toggles keep the short one.
    for (int y = 0; y < kChannelCount; ++y) {
        // Row labels and hints are set on each show, so they follow the current channel titles and
        // language.
        rowLabels_[static_cast<std::size_t>(y)]->setText(context_.ChannelTitle(y));
        for (int leader = SideBase(y); leader <= y; ++leader) {
            Toggle(y, leader)->setToolTip(context_.ChannelTitle(leader));
            Toggle(y, leader)->setAccessibleName(leader == y ? DialogText(texts_, Say::LinkLeads, context_.ChannelTitle(y))
                                                             : DialogText(texts_, Say::LinkFollows, context_.ChannelTitle(y),
                                                                          context_.ChannelTitle(leader)));
        }
    }
    // Showing again discards any draft left in the rows.
    ShowLinkState();
}

// Every row starts on its own; then each leader x, in ascending order, claims the later channels
// of its side whose bits are set in its word. Example: if the first channel's word has the
// second's and third's bits and the second's word also has the third's, the third is claimed by
// the first and stays with it.
void LinkDialog::ShowLinkState() {
    const UnitModel& model = context_.model();
    for (int y = 0; y < kChannelCount; ++y) Toggle(y, y)->setChecked(true);
    for (int x = 0; x < kChannelCount; ++x) {
        const std::uint16_t word = model.GetLinkWord(x);
        const int count = IsInput(x) ? kInputCount : kOutputCount;
        for (int side = SideIndex(x) + 1; side < count; ++side) {
            if (!(word & (1u << side))) continue;
            const int y = SideBase(x) + side;
            // The lowest leader that names y wins, as the pages decide.
            if (Toggle(y, y)->isChecked()) Toggle(y, x)->setChecked(true);
        }
    }
    // A follower whose leader itself follows is put back on its own, and toggles of leaders that
    // do not lead are disabled.
    ApplyRowRules();
    changed_ = false;
    ShowReplacements();
}

// Rows run in ascending order and each looks only at leaders below it, so a row that falls back to
// leading is seen by every later row in the same pass. Example: C follows B and B is switched to
// follow A; B's own toggle goes off, so C's B toggle is disabled and C returns to its own.
void LinkDialog::ApplyRowRules() {
    for (int y = 0; y < kChannelCount; ++y) {
        for (int leader = SideBase(y); leader < y; ++leader) {
            // A side's first channel always leads: its only toggle is disabled and stays checked.
            const bool leads = leader == SideBase(leader) || Toggle(leader, leader)->isChecked();
            QPushButton* toggle = Toggle(y, leader);
            toggle->setEnabled(leads);
            if (!leads && toggle->isChecked()) Toggle(y, y)->setChecked(true);
        }
    }
}

// Any click makes the rows a draft that Exit will undo.
void LinkDialog::RowClick(int /*follower*/) {
    changed_ = true;
    ApplyRowRules();
    ShowReplacements();
}

// Each checked toggle sets the follower's bit in its leader's word; a row on its own sets its own
// bit in its own word, and a follower's word stays 0. Example: second channel following the first,
// third alone: the first's word is 0b011, the second's 0, the third's 0b100.
std::array<std::uint16_t, 12> LinkDialog::WordsFromRows() const {
    std::array<std::uint16_t, 12> words{};
    for (int y = 0; y < kChannelCount; ++y) {
        for (int leader = SideBase(y); leader <= y; ++leader) {
            if (Toggle(y, leader)->isChecked()) {
                auto& word = words[static_cast<std::size_t>(leader)];
                word = static_cast<std::uint16_t>(word | (1u << SideIndex(y)));
            }
        }
    }
    return words;
}

QString LinkDialog::Replacements() const {
    // Which channels take which leader's settings when Set is pressed.
    const UnitModel& model = context_.model();
    const auto words = WordsFromRows();
    QStringList lines;
    for (int x = 0; x < kChannelCount; ++x) {
        const std::uint16_t word = words[static_cast<std::size_t>(x)];
        for (int y = x + 1; y < SideBase(x) + (IsInput(x) ? kInputCount : kOutputCount); ++y) {
            const auto bit = static_cast<std::uint16_t>(1u << SideIndex(y));
            // Only bits the draft adds to a leader's current word are listed, so channels already
            // following that leader do not appear again.
            if ((word & bit) && !(model.GetLinkWord(x) & bit))
                lines << DialogText(texts_, Say::LinkTakes, ChannelSuffix(y), ChannelSuffix(x));
        }
    }
    // With no new follower the text says nothing will be copied; the undo note is appended either
    // way.
    if (lines.isEmpty()) lines << DialogText(texts_, Say::LinkNothingCopied);
    lines << DialogText(texts_, Say::LinkUndoable);
    return lines.join(QLatin1Char('\n'));
}

void LinkDialog::ShowReplacements() { lbReplaced_->setText(Replacements()); }

void LinkDialog::bnSetClick() {
    const auto words = WordsFromRows();
    done(QDialog::Accepted);
    // The rows are no longer a draft for Exit to restore.
    changed_ = false;
    Session* session = context_.session();
    // Without a session the dialog still closes, but nothing is applied or recorded.
    if (session == nullptr) return;
    // The change is one undo step once the unit has been read again (offline: at once).
    if (EditHistory* history = context_.history())
        history->RecordNextLoad(context_.model().image(), DialogText(texts_, Say::LinkUndoStep));
    const bool anyChange = session->ApplyLinkSelection(words);
    // When the session reports no change, the pending undo step recorded above is dropped, so no
    // empty step appears.
    if (!anyChange && context_.history() != nullptr) context_.history()->DropNextLoad();
    // The page shown stays.
}

// Also reached through reject(), so Escape and closing the window discard the draft the same way.
void LinkDialog::bnExitClick() {
    if (changed_) ShowLinkState();
    done(QDialog::Rejected);
}

// ---- Copy ------------------------------------------------------------------------------------------------

CopyDialog::CopyDialog(EditorContext& context, QWidget* parent)
    : EditorDialog(context.texts(), QStringLiteral("CopyDialog"), parent),
      context_(context),
      lbIn_(new QLabel(this)),
      lbOut_(new QLabel(this)),
      cbInSource_(new QComboBox(this)),
      cbInDestination_(new QComboBox(this)),
      cbOutSource_(new QComboBox(this)),
      cbOutDestination_(new QComboBox(this)),
      bnInChCopy_(MakeButton(QStringLiteral("bnInChCopy"), this)),
      bnOutChCopy_(MakeButton(QStringLiteral("bnOutChCopy"), this)),
      bnExit_(MakeButton(QStringLiteral("bnExit"), this)) {
    RemoveBorderIcons();
    lbIn_->setObjectName(QStringLiteral("lbCopyIn"));
    lbOut_->setObjectName(QStringLiteral("lbCopyOut"));
    cbInSource_->setObjectName(QStringLiteral("cbInSource"));
    cbInDestination_->setObjectName(QStringLiteral("cbInDestination"));
    cbOutSource_->setObjectName(QStringLiteral("cbOutSource"));
    cbOutDestination_->setObjectName(QStringLiteral("cbOutDestination"));
    // Items are added in channel order, so a combo index is the channel on the input side and the
    // channel minus kInputCount on the output side; FormShow and bnOutChCopyClick rely on this.
    for (int ch = 0; ch < kChannelCount; ++ch) {
        for (QComboBox* cb : IsInput(ch) ? std::array{cbInSource_, cbInDestination_} : std::array{cbOutSource_, cbOutDestination_})
            cb->addItem(ChannelSuffix(ch));
    }
    // Source and destination start on different channels, so a first Copy click is not ignored as
    // a copy onto itself.
    cbInSource_->setCurrentIndex(0);
    cbInDestination_->setCurrentIndex(1);
    cbOutSource_->setCurrentIndex(0);
    cbOutDestination_->setCurrentIndex(1);
    bnOutChCopy_->setProperty("Tag", 1);
    auto* arrowIn = new QLabel(QStringLiteral("→"), this);
    auto* arrowOut = new QLabel(QStringLiteral("→"), this);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    grid->addWidget(lbIn_, 0, 0);
    grid->addWidget(cbInSource_, 0, 1);
    grid->addWidget(arrowIn, 0, 2);
    grid->addWidget(cbInDestination_, 0, 3);
    grid->addWidget(bnInChCopy_, 0, 4);
    grid->addWidget(lbOut_, 1, 0);
    grid->addWidget(cbOutSource_, 1, 1);
    grid->addWidget(arrowOut, 1, 2);
    grid->addWidget(cbOutDestination_, 1, 3);
    grid->addWidget(bnOutChCopy_, 1, 4);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bnExit_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 12);
    layout->setSpacing(16);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    connect(bnInChCopy_, &QPushButton::clicked, this, &CopyDialog::bnInChCopyClick);
    connect(bnOutChCopy_, &QPushButton::clicked, this, &CopyDialog::bnOutChCopyClick);
    // Exit accepts: each copy was already carried out when it was confirmed, so there is nothing
    // to discard.
    connect(bnExit_, &QPushButton::clicked, this, &QDialog::accept);
}

void CopyDialog::FormShow() {
    setWindowTitle(T("SID_COPY_TITLE"));
    lbIn_->setText(T("SID_IN"));
    lbOut_->setText(T("SID_OUT"));
    bnInChCopy_->setText(T("SID_COPY"));
    bnOutChCopy_->setText(T("SID_COPY"));
    bnInChCopy_->setAccessibleName(T("SID_COPY") + QLatin1Char(' ') + T("SID_IN"));
    bnOutChCopy_->setAccessibleName(T("SID_COPY") + QLatin1Char(' ') + T("SID_OUT"));
    cbInSource_->setAccessibleName(DialogText(texts_, Say::CopySource, T("SID_IN")));
    cbInDestination_->setAccessibleName(DialogText(texts_, Say::CopyDestination, T("SID_IN")));
    cbOutSource_->setAccessibleName(DialogText(texts_, Say::CopySource, T("SID_OUT")));
    cbOutDestination_->setAccessibleName(DialogText(texts_, Say::CopyDestination, T("SID_OUT")));
    bnExit_->setText(T("SID_EXIT"));
    // Replaces the suffixes with the channels' titles at the same indices.
    for (int ch = 0; ch < kChannelCount; ++ch) {
        const int index = IsInput(ch) ? ch : ch - kInputCount;
        for (QComboBox* cb : IsInput(ch) ? std::array{cbInSource_, cbInDestination_} : std::array{cbOutSource_, cbOutDestination_})
            cb->setItemText(index, context_.ChannelTitle(ch));
    }
}

// Does nothing when source and destination match, without a session, or when the user declines;
// the dialog stays open after a copy.
void CopyDialog::Copy(int from, int to) {
    if (from == to) return;
    Session* session = context_.session();
    if (session == nullptr) return;
    const QString source = ChannelSuffix(from);
    const QString destination = ChannelSuffix(to);
    // One click would replace a whole channel: ask, and make it one undo step.
    if (!context_.dialogs().Ask(T("SID_COPY_TITLE"), DialogText(texts_, Say::CopyQuestion, source, destination),
                                DialogText(texts_, Say::CopyConfirm)))
        return;
    // The undo step is recorded before the copy is sent, from the model's current image and with
    // the destination channel.
    if (EditHistory* history = context_.history())
        history->RecordNextLoad(context_.model().image(), DialogText(texts_, Say::CopyUndoStep, source, destination), to);
    session->CopyChannel(from, to, true);
}

void CopyDialog::bnInChCopyClick() { Copy(cbInSource_->currentIndex(), cbInDestination_->currentIndex()); }

// The output combos count from the first output, so kInputCount is added back to get channel
// numbers.
void CopyDialog::bnOutChCopyClick() {
    Copy(cbOutSource_->currentIndex() + kInputCount, cbOutDestination_->currentIndex() + kInputCount);
}

}  // namespace merida

// TfmMain: the pages, page switching, the block diagram and the refresh of every control.

#include <QAbstractButton>
#include <QButtonGroup>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "controls/TClickLabel.h"
#include "controls/TPaintBox.h"
#include "controls/TToggleButton.h"
#include "controls/Tag.h"
#include "session/Session.h"
#include "ui/TfmMain.h"
#include "ui/Theme.h"

namespace merida {

namespace {

// Name part of the non-channel pages 12-18 (rzbMenu<x>, rzgFft<x>, rzgParam<x>).
constexpr std::array<const char*, 7> kSpecialPages{"Comp", "Delay", "Gain", "Matrix", "Gate", "Limit", "Geq"};

// Gives the name part of a page's panels: channels use their label, and special pages index
// kSpecialPages from page::kComp onward, so page::kComp + 2 gives "Gain" and the panels rzgFftGain
// and rzgParamGain. Any other number gives an empty string.
QString PageKey(int p) {
    if (p >= 0 && p < kChannelCount) return ChannelSuffix(p);
    if (p >= page::kComp && p < page::kCount) return QLatin1String(kSpecialPages[static_cast<std::size_t>(p - page::kComp)]);
    return {};
}

// Block diagram rows: the blocks of an input row and of an output row, left to right,
// with the name part of their labels (lbMatrix<part><channel>).
struct Block {
    // part forms the object name lbMatrix<part><channel>; caption is the text shown on the block.
    const char* part;
    const char* caption;
};
// The input row's channel-name label comes before these blocks and is created on its own.
constexpr std::array<Block, 6> kInputBlocks{{
    {"Gain", "GAIN"}, {"Gate", "GATE"}, {"Geq", "GEQ"}, {"Peq", "PEQ"}, {"HpLp", "HP/LP"}, {"Delay", "DELAY"},
}};
// The output row's channel-name label follows these blocks inside the row widget.
constexpr std::array<Block, 7> kOutputBlocks{{
    {"Xover", "XOVER"}, {"Peq", "PEQ"}, {"Gain", "GAIN"}, {"Comp", "COMP"},
    {"Phase", "LIMIT"},  // the LIMIT labels have always carried this name
    {"Delay", "DELAY"}, {"Mute", "MUTE"},
}};

// Routing lines: y of each input's start and each output's end inside pbMatrix at the
// design height, and the colour of each input.
constexpr std::array<int, 4> kRoutingInputY{16, 76, 138, 199};
// These match the layout's row tables, so block rows and line ends stay aligned as the window
// grows.
constexpr std::array<int, 8> kRoutingOutputY{0, 31, 61, 91, 121, 156, 182, 209};
// One colour per input, indexed by input number.
const std::array<QColor, 4> kRoutingColours{QColor(128, 0, 128), QColor(128, 128, 0), QColor(0, 128, 128),
                                            QColor(128, 0, 0)};

// A QLabel draws its text in the WindowText role, so only that colour changes.
void SetTextColour(QWidget* w, const QColor& colour) {
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, colour);
    w->setPalette(p);
}

// Makes a black box whose border takes the WindowText colour. Its one-pixel layout margins let a
// chart added to it fill the inside without covering the border.
QFrame* MakeChartArea(const QString& name, QWidget* parent) {
    // The container a response chart or transfer plot fills; black, as the charts are.
    auto* area = new QFrame(parent);
    area->setObjectName(name);
    area->setFrameShape(QFrame::Box);
    area->setAutoFillBackground(true);
    QPalette p = area->palette();
    p.setColor(QPalette::Window, Qt::black);
    p.setColor(QPalette::WindowText, theme::kPanelBorder);
    area->setPalette(p);
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    return area;
}

}  // namespace

// Returns a copy. A number outside the pages gives an empty PageWidgets, whose pointers callers
// test for null.
TfmMain::PageWidgets TfmMain::PageOf(int p) const {
    if (p < 0 || p >= page::kCount) return {};
    return pages_[static_cast<std::size_t>(p)];
}

// All panels are created first because BuildChannelPage, BuildDynamicsPanels and BuildBlockDiagram
// take their parents from PageOf.
void TfmMain::BuildPages() {
    mainArea_ = MakePanel(QStringLiteral("rzgMain"), form_);
    mainArea_->setFrameShape(QFrame::NoFrame);
    QPalette p = mainArea_->palette();
    p.setColor(QPalette::Window, theme::kWindow);
    mainArea_->setPalette(p);
    for (int i = 0; i < page::kCount; ++i) {
        const QString key = PageKey(i);
        PageWidgets& pw = pages_[static_cast<std::size_t>(i)];
        pw.upper = MakePanel(QStringLiteral("rzgFft") + key, mainArea_);
        pw.lower = MakePanel(QStringLiteral("rzgParam") + key, mainArea_);
        // Both panels carry their page number as a tag.
        SetTag(pw.upper, i);
        SetTag(pw.lower, i);
        // Every page starts hidden; FormCreate shows the Gain page.
        pw.upper->hide();
        pw.lower->hide();
    }
    for (int ch = 0; ch < kChannelCount; ++ch) BuildChannelPage(ch);
    BuildDynamicsPanels();
    BuildBlockDiagram();
}

// The geometries here are design values; FormResize sets the real ones. rzbMenuInAClick later
// rewrites both headings when linked channels share this page.
void TfmMain::BuildChannelPage(int ch) {
    const PageWidgets pw = PageOf(ch);
    const QString suffix = ChannelSuffix(ch);
    QFont heading = font();
    heading.setBold(true);
    // The heading font is two points above the window font.
    heading.setPointSize(heading.pointSize() + 2);
    QLabel* title = MakeLabel(QStringLiteral("lbFftChannel") + suffix, suffix, pw.upper);
    title->setFont(heading);
    title->setGeometry(14, 3, 120, 22);
    SetTextColour(title, theme::kSelectedCaption);
    // 1090 x 255 is what FormResize gives at the design size (W-35 and the even-height chart).
    MakeChartArea(QStringLiteral("pnChart") + suffix, pw.upper)->setGeometry(10, 26, 1090, 255);
    QLabel* name = MakeLabel(QStringLiteral("lbGainName") + suffix, suffix, pw.lower);
    name->setFont(heading);
    name->setGeometry(12, 6, 120, 22);
    SetTextColour(name, theme::kSelectedCaption);
}

void TfmMain::BuildDynamicsPanels() {
    QFont heading = font();
    heading.setBold(true);
    heading.setPointSize(heading.pointSize() + 1);
    // The heading labels are created without text.
    auto headingLabel = [&](const char* name, QWidget* parent, const QRect& at) {
        QLabel* label = MakeLabel(QLatin1String(name), QString(), parent);
        label->setFont(heading);
        label->setGeometry(at);
        return label;
    };

    // Gain: the input and the output charts side by side.
    QFrame* gain = PageOf(page::kGain).upper;
    headingLabel("lbFftGainIn", gain, QRect(14, 4, 200, 20));
    headingLabel("lbFftGainOut", gain, QRect(552, 4, 200, 20));
    // 530 wide each, as FormResize computes with no extra width.
    MakeChartArea(QStringLiteral("pnChartGainIn"), gain)->setGeometry(10, 26, 530, 255);
    MakeChartArea(QStringLiteral("pnChartGainOut"), gain)->setGeometry(550, 26, 530, 255);
    QFrame* gainParam = PageOf(page::kGain).lower;
    headingLabel("lbGainInput", gainParam, QRect(12, 6, 200, 20));
    headingLabel("lbGainOutput", gainParam, QRect(372, 6, 200, 20));

    // Delay: the input and output delay lines.
    QFrame* delay = PageOf(page::kDelay).upper;
    headingLabel("lbFftDelayIn", delay, QRect(14, 4, 200, 20));
    headingLabel("lbFftDelayOut", delay, QRect(562, 4, 200, 20));
    // The delay panels are 234 high, which is H-493 at the design height.
    MakeChartArea(QStringLiteral("pnDelayIn"), delay)->setGeometry(10, 26, 520, 234);
    MakeChartArea(QStringLiteral("pnDelayOut"), delay)->setGeometry(560, 26, 520, 234);
    QFrame* delayParam = PageOf(page::kDelay).lower;
    headingLabel("lbDelayInput", delayParam, QRect(12, 6, 200, 20));
    headingLabel("lbDelayOutput", delayParam, QRect(372, 6, 200, 20));
    headingLabel("lbDelayUnit", delayParam, QRect(900, 6, 150, 20));

    // Gate, compressor, limiter: the selected channel's transfer curve on the right.
    struct Dyn {
        int page;
        const char* head;
        const char* name;
        const char* plot;
        int plotLeft;
    };
    // The gate plot starts further left than the compressor and limiter plots; each name label
    // sits 10 pixels right of its plot's left edge.
    const std::array<Dyn, 3> dyns{{
        {page::kGate, "lbHeadGateIn", "lbGateName", "pnPlotGate", 287},
        {page::kComp, "lbHeadCompOut", "lbCompName", "pnPlotComp", 510},
        {page::kLimit, "lbHeadLimitOut", "lbLimitName", "pnPlotLimit", 510},
    }};
    for (const Dyn& d : dyns) {
        QFrame* upper = PageOf(d.page).upper;
        QLabel* head = headingLabel(d.head, upper, QRect(14, 4, 120, 20));
        SetTextColour(head, theme::kSelectedCaption);
        headingLabel(d.name, upper, QRect(d.plotLeft + 10, 4, 300, 20));
        // All three plots are built 587 wide; FormResize then widens the gate plot to W-315, so
        // the three right edges line up.
        MakeChartArea(QLatin1String(d.plot), upper)->setGeometry(d.plotLeft, 26, kDesignWidth - 538, kDesignHeight - 497);
    }
    MakeChartArea(QStringLiteral("pnChartGeq"), PageOf(page::kGeq).upper)->setGeometry(10, 26, 1090, 255);
}

// Every label gets its channel as a tag and sends its click to BlockDiagramClick, which works from
// the object-name prefix and that tag. Output labels go into one row widget per channel, so
// FormResize moves a whole row at once. Geometry is left to FormResize.
void TfmMain::BuildBlockDiagram() {
    QFrame* panel = PageOf(page::kMatrix).upper;
    QFont blockFont = font();
    blockFont.setBold(true);
    // The block font is bold and one point below the window font.
    blockFont.setPointSize(blockFont.pointSize() - 1);

    auto block = [&](const QString& name, const QString& caption, int ch, QWidget* parent) {
        auto* label = new TClickLabel(caption, parent);
        label->setObjectName(name);
        label->setAlignment(Qt::AlignCenter);
        label->setFont(blockFont);
        label->SetFramed(theme::kBlock, theme::kBlockBorder, theme::kSelectedCaption);
        SetTag(label, ch);
        // Captures the label so the handler knows which block was clicked; the connection's
        // context is this window.
        connect(label, &TClickLabel::clicked, this, [this, label] { BlockDiagramClick(label); });
        return label;
    };
    // The name labels start empty; RefreshAllControls fills them with the channel names.
    auto nameLabel = [&](const QString& name, int ch, QWidget* parent) {
        auto* label = new TClickLabel(QString(), parent);
        label->setObjectName(name);
        label->setAlignment(Qt::AlignCenter);
        SetTextColour(label, theme::kSelectedCaption);
        SetTag(label, ch);
        connect(label, &TClickLabel::clicked, this, [this, label] { BlockDiagramClick(label); });
        return label;
    };

    for (int ch = 0; ch < kInputCount; ++ch) {
        const QString suffix = ChannelSuffix(ch);
        nameLabel(QStringLiteral("lbMatrixChName") + suffix, ch, panel);
        for (const Block& b : kInputBlocks) block(QStringLiteral("lbMatrix") + QLatin1String(b.part) + suffix, QLatin1String(b.caption), ch, panel);
    }
    // The drawing box is created between the input labels and the output rows; its paint callback
    // draws the routing into the box it is given.
    pbMatrix_ = new TPaintBox(panel);
    pbMatrix_->setObjectName(QStringLiteral("pbMatrix"));
    pbMatrix_->SetPaint([this](QPainter& painter, const QRect& box) { DrawRouting(painter, box); });
    // Output channels follow the inputs in numbering, from kInputCount up to kChannelCount.
    for (int ch = kInputCount; ch < kChannelCount; ++ch) {
        const QString suffix = ChannelSuffix(ch);
        auto* row = new QWidget(panel);
        row->setObjectName(QStringLiteral("pnMatrixRow") + suffix);
        for (const Block& b : kOutputBlocks) block(QStringLiteral("lbMatrix") + QLatin1String(b.part) + suffix, QLatin1String(b.caption), ch, row);
        nameLabel(QStringLiteral("lbMatrixChName") + suffix, ch, row);
    }
}

// ---- Page switching -------------------------------------------------------------------------------

int TfmMain::ShownChannel(int ch) const {
    // A channel whose link word is non-zero, and anything that is not a channel, shows itself. For
    // a word of zero, the loop searches the same side and returns the lowest channel whose word
    // has ch's side bit; if ch's bit is set in channel 0's word, ch shows channel 0's pages. If no
    // channel matches, ch shows itself.
    if (!IsChannel(ch) || model_->GetLinkWord(ch) != 0) return ch;
    // A member of a link group shows its head: the lowest channel of the same side whose
    // link word holds ch's bit.
    const int first = IsInput(ch) ? 0 : kInputCount;
    const int last = IsInput(ch) ? kInputCount : kChannelCount;
    const unsigned bit = 1u << SideIndex(ch);
    // ch itself is never returned here, because its own word is zero.
    for (int c = first; c < last; ++c) {
        if ((model_->GetLinkWord(c) & bit) != 0) return c;
    }
    return ch;
}

// An out-of-range page, or the page already current, only re-checks the current page's button.
void TfmMain::rzbMenuInAClick(int p) {
    if (p == currentPage_ || p < 0 || p >= page::kCount) {
        // The page already shown: nothing, not even a redraw. Keep its button down.
        if (const PageWidgets cur = PageOf(currentPage_); cur.button != nullptr) cur.button->setChecked(true);
        return;
    }
    // shown differs from target when a linked channel is clicked: its group head's panels are
    // displayed.
    const PageWidgets old = PageOf(currentPage_);
    const PageWidgets target = PageOf(p);
    const PageWidgets shown = PageOf(ShownChannel(p));
    // If any of these is missing, the method returns with nothing changed.
    if (old.button == nullptr || target.button == nullptr || shown.upper == nullptr || shown.lower == nullptr) return;

    // The head's panels are relabelled with the channel actually clicked, so shared panels name
    // the chosen member.
    if (IsChannel(p)) {
        const QString heading = ChannelSuffix(p);
        const QString head = ChannelSuffix(ShownChannel(p));
        if (auto* label = Control<QLabel>(QStringLiteral("lbFftChannel") + head)) label->setText(heading);
        if (auto* label = Control<QLabel>(QStringLiteral("lbGainName") + head)) label->setText(heading);
    }

    old.button->SetCaptionColor(theme::kCaption);
    target.button->SetCaptionColor(theme::kSelectedCaption);
    target.button->setChecked(true);
    // Before the first show these pointers can be null.
    if (shownUpper_) shownUpper_->hide();
    if (shownLower_) shownLower_->hide();
    shown.upper->show();
    shown.lower->show();
    shown.upper->raise();
    shown.lower->raise();
    shownUpper_ = shown.upper;
    shownLower_ = shown.lower;
    // currentPage_ records the clicked page, not the head. Clicking another member of the same
    // group therefore passes the first check and relabels the same panels.
    currentPage_ = p;
    // The session is told after the new page is visible.
    if (session_) session_->PageSwitched();
    emit pageShown(p);
}

// The tag is the block's channel. The name label opens the channel-name dialog. Delay, gate, comp,
// phase and GEQ blocks lead to their shared pages; for example, lbMatrixPhase5 leads to the limit
// page. Every other block leads to its channel's own page.
void TfmMain::BlockDiagramClick(QWidget* label) {
    if (label == nullptr) return;
    const QString name = label->objectName();
    const int ch = Tag(label);
    if (!IsChannel(ch)) return;
    if (name.startsWith(QLatin1String("lbMatrixChName"))) {
        emit channelNameRequested(ch);
        ShowFeatureDialog(QStringLiteral("TfmChannelName"));
        return;
    }
    int target = ch;
    if (name.startsWith(QLatin1String("lbMatrixDelay"))) target = page::kDelay;
    if (name.startsWith(QLatin1String("lbMatrixGate"))) target = page::kGate;
    if (name.startsWith(QLatin1String("lbMatrixComp"))) target = page::kComp;
    if (name.startsWith(QLatin1String("lbMatrixPhase"))) target = page::kLimit;
    if (name.startsWith(QLatin1String("lbMatrixGeq"))) target = page::kGeq;

    // rzbMenuInAClick does nothing if the target is already current; the next line still checks
    // its button.
    rzbMenuInAClick(target);
    if (const PageWidgets pw = PageOf(target); pw.button != nullptr) pw.button->setChecked(true);
    if (const PageWidgets matrix = PageOf(page::kMatrix); matrix.button != nullptr && target != page::kMatrix) {
        matrix.button->SetCaptionColor(theme::kCaption);
    }
    // Clicking the selector button runs its own handler, the same as a user click.
    if (target == page::kGeq) {
        // The GEQ page shows one input at a time; select the clicked one.
        if (auto* select = Control<QAbstractButton>(QStringLiteral("rzbGeqSel") + ChannelSuffix(ch))) select->click();
    }
}

// ---- Refresh ----------------------------------------------------------------------------------------

void TfmMain::RefreshAllControls() {
    // Sending is turned off for the whole refresh, while every control is set from the model.
    model_->SetSuppressSending(true);

    // Preset bar.
    const int preset = session_ ? session_->CurrentPreset() : 0;
    if (auto* label = Control<QLabel>(QStringLiteral("lbPstNum"))) {
        // Preset 0 gives "F00"; preset 3 gives "U03", padded to two digits.
        label->setText(QStringLiteral("%1%2").arg(preset >= 1 ? QLatin1Char('U') : QLatin1Char('F')).arg(preset, 2, 10, QLatin1Char('0')));
    }
    if (auto* label = Control<QLabel>(QStringLiteral("lbPstName"))) {
        // Zero bytes become spaces and other bytes are taken as Latin-1 before trimming, so the
        // name {'A','B',0,0} shows as "AB".
        const PresetName name = model_->GetPresetName();
        QString text;
        for (std::uint8_t b : name) text += b == 0 ? QLatin1Char(' ') : QChar(b);
        label->setText(text.trimmed());
    }

    // Every channel: its name on the block diagram and in its page button's hint, then the
    // controls of its pages.
    for (int ch = 0; ch < kChannelCount; ++ch) {
        const QString name = QString::fromLatin1(model_->GetNameText(ch));
        const QString suffix = ChannelSuffix(ch);
        if (auto* label = Control<QLabel>(QStringLiteral("lbMatrixChName") + suffix)) label->setText(name);
        if (const PageWidgets pw = PageOf(ch); pw.button != nullptr) pw.button->setToolTip(name);
        // Controls outside this class refresh themselves from this signal, one channel at a time.
        emit refreshChannel(ch);
    }
    RedrawRouting();

    // The refresh leaves sending on, whatever the caller had set.
    model_->SetSuppressSending(false);
}

// Only schedules a repaint; the lines are drawn in DrawRouting from the current routing.
void TfmMain::RedrawRouting() {
    if (pbMatrix_ != nullptr) pbMatrix_->update();
}

// For each input i, a line runs from the left edge to the right edge for every output whose
// routing mask has bit i set. Its ends are spread exactly as FormResize spreads the block rows.
// With an extra height of 90, input 1 to output 0 runs from y 98 to y 10.
void TfmMain::DrawRouting(QPainter& painter, const QRect& box) const {
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < kInputCount; ++i) {
        // Each input's lines are drawn in its own colour with a 2-pixel pen.
        painter.setPen(QPen(kRoutingColours[static_cast<std::size_t>(i)], 2));
        const int y0 = kRoutingInputY[static_cast<std::size_t>(i)] + i * (matrixExtraHeight_ / 4);
        for (int j = 0; j < kOutputCount; ++j) {
            if ((model_->GetRouting(kInputCount + j) & (1u << i)) == 0) continue;
            const int y1 = (matrixExtraHeight_ / 9) * (j + 1) + kRoutingOutputY[static_cast<std::size_t>(j)];
            painter.drawLine(0, y0, box.width(), y1);
        }
    }
}

}  // namespace merida

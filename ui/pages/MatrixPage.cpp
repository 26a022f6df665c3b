/*
 * Builds the matrix page from two views. The upper view shows each channel's processing blocks,
 * joined by drawn routing lines. The lower view is a grid with one routing button and one mix
 * level per input for each output. Clicking a block shows that block's page or the channel's own
 * page, and clicking a name label opens the name dialog. Routing buttons and level arrows write
 * routing bits and mix levels to the model and repaint the drawing, and Refresh reads both back.
 * Layout puts the rows at the heights DrawRouting uses for line ends, both adding extra height
 * through extraHeight_, so the lines match the rows only after Layout has run.
 */
#include "ui/pages/MatrixPage.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>

#include "controls/ClickLabel.h"
#include "controls/PaintBox.h"
#include "controls/Tag.h"
#include "model/UnitModel.h"
#include "model/StripEntry.h"
#include "ui/Accessibility.h"
#include "ui/EditorContext.h"
#include "ui/EditorDialogs.h"
#include "ui/UnitText.h"
#include "ui/Theme.h"

namespace merida {

namespace {

// The blocks of an input row and of an output row, left to right: the name part of their
// labels (lbMatrix<part><channel>), their caption and the page a click shows (-1: the
// channel's own page).
struct Block {
    const char* part;
    const char* caption;
    // A value of -1 is replaced by the channel number when the label is built, so the page shown
    // is given the channel's own index.
    int target;
};
// This order is the left-to-right order Layout uses; an input row has its name label first, then
// these six blocks.
constexpr std::array<Block, 6> kInputBlocks{{
    {"Gain", "GAIN", -1},
    {"Gate", "GATE", page::kGate},
    {"Geq", "GEQ", page::kGeq},
    {"Peq", "PEQ", -1},
    {"HpLp", "HP/LP", -1},
    {"Delay", "DELAY", page::kDelay},
}};
// Output rows have these seven blocks first, with the name label after them on the right.
constexpr std::array<Block, 7> kOutputBlocks{{
    {"Xover", "XOVER", -1},
    {"Peq", "PEQ", -1},
    {"Gain", "GAIN", -1},
    {"Comp", "COMP", page::kComp},
    {"Phase", "LIMIT", page::kLimit},  // the LIMIT labels have always carried this name
    {"Delay", "DELAY", page::kDelay},
    {"Mute", "MUTE", -1},
}};

// Routing lines: y of each input's start and each output's end inside pbMatrix at the
// design height, and the colour of each input.
constexpr std::array<int, 4> kInputRowY{16, 76, 138, 199};
constexpr std::array<int, 8> kOutputRowY{0, 30, 60, 90, 120, 150, 180, 210};  // evenly spaced
// Each input's colour is used both for its routing lines and for the down colour of its routing
// buttons in the lower grid.
const std::array<QColor, 4> kRoutingColours{QColor(128, 0, 128), QColor(128, 128, 0), QColor(0, 128, 128),
                                            QColor(128, 0, 0)};

constexpr int kBlockHeight = 22;
constexpr int kInputBlockPitch = 65;
constexpr int kInputBlockWidth = 58;
constexpr int kOutputBlockPitch = 63;
// These are the widths and pitches at the design size; Layout adds dw/24 to each width and dw/27
// to each pitch.
constexpr int kOutputBlockWidth = 56;

// -2 cannot clash with a stored page or channel number, since -1 entries are turned into the
// channel number before they are stored.
constexpr int kTargetName = -2;  // the Tag-independent marker of a name label

// Up-down arrows for a level: the upper arrow (and the Up key) raises the value, the lower
// one lowers it. A vertical scroll bar's upper arrow steps towards its minimum, so the steps
// a mouse press starts (and their auto-repeat) are turned round before they apply.
class LevelArrows final : public QScrollBar {
public:
    explicit LevelArrows(QWidget* parent) : QScrollBar(Qt::Vertical, parent) {
        setInvertedAppearance(true);   // the handle sits high for a high level
        setInvertedControls(false);    // Up adds
        // actionTriggered arrives after sliderPosition has moved by the action but before the
        // value changes, so setting the position from value() in the other direction reverses the
        // step; without a mouse press (keys, wheel) steps pass unchanged.
        connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) {
            if (!pressed_) return;
            if (action == SliderSingleStepAdd) setSliderPosition(value() - singleStep());
            if (action == SliderSingleStepSub) setSliderPosition(value() + singleStep());
        });
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        // The flag is raised before the base handler, which starts the first step during the
        // press.
        pressed_ = true;
        QScrollBar::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        QScrollBar::mouseReleaseEvent(event);
        // The flag is lowered only after the base handler, so steps that follow from keys or the
        // wheel are no longer turned round.
        pressed_ = false;
    }

private:
    bool pressed_ = false;
};

}  // namespace

MatrixPage::MatrixPage(EditorContext& context, QWidget* area) : Page(context, page::kMatrix, area) {
    QFont blockFont = HeadingFont(-1);
    auto block = [&](const QString& name, const Block& b, int ch, QWidget* parent) {
        auto* label = new ClickLabel(QLatin1String(b.caption), parent);
        label->setObjectName(name);
        label->setAlignment(Qt::AlignCenter);
        label->setFont(blockFont);
        label->SetFramed(theme::kBlock, theme::kBlockBorder, theme::kSelectedCaption);
        SetTag(label, ch);
        // Blocks with target -1 store the channel number, so a click shows the channel's own page;
        // the other blocks store their page number.
        label->setProperty("target", b.target >= 0 ? b.target : ch);
        connect(label, &ClickLabel::clicked, this, [this, label] { BlockClicked(label); });
        return label;
    };
    auto nameLabel = [&](const QString& name, int ch, QWidget* parent) {
        auto* label = new ClickLabel(QString(), parent);
        label->setObjectName(name);
        label->setAlignment(Qt::AlignCenter);
        theme::SetTextColour(label, theme::kSelectedCaption);
        SetTag(label, ch);
        label->setProperty("target", kTargetName);
        connect(label, &ClickLabel::clicked, this, [this, label] { BlockClicked(label); });
        return label;
    };

    for (int ch = 0; ch < kInputCount; ++ch) {
        const QString suffix = ChannelSuffix(ch);
        const auto c = static_cast<std::size_t>(ch);
        // Input name labels are created before their blocks, and Layout places them to the left of
        // the blocks.
        names_[c] = nameLabel(QStringLiteral("lbMatrixChName") + suffix, ch, upper());
        for (std::size_t k = 0; k < kInputBlocks.size(); ++k) {
            blocks_[c][k] = block(QStringLiteral("lbMatrix") + QLatin1String(kInputBlocks[k].part) + suffix, kInputBlocks[k], ch, upper());
        }
    }
    routing_ = new PaintBox(upper());
    routing_->setObjectName(QStringLiteral("pbMatrix"));
    routing_->SetPaint([this](QPainter& painter, const QRect& box) { DrawRouting(painter, box); });
    for (int ch = kInputCount; ch < kChannelCount; ++ch) {
        const QString suffix = ChannelSuffix(ch);
        const auto c = static_cast<std::size_t>(ch);
        // Each output row is a container widget, so Layout moves the whole row and places the
        // blocks inside it relative to the row.
        auto* row = new QWidget(upper());
        row->setObjectName(QStringLiteral("pnMatrixRow") + suffix);
        outputRows_[static_cast<std::size_t>(SideIndex(ch))] = row;
        for (std::size_t k = 0; k < kOutputBlocks.size(); ++k) {
            blocks_[c][k] = block(QStringLiteral("lbMatrix") + QLatin1String(kOutputBlocks[k].part) + suffix, kOutputBlocks[k], ch, row);
        }
        names_[c] = nameLabel(QStringLiteral("lbMatrixChName") + suffix, ch, row);
    }

    // Lower page: one column per output, one routing button, level text and arrows per input.
    for (int o = 0; o < kOutputCount; ++o) {
        const QString out = QStringLiteral("Out") + QString::number(o + 1);
        // Columns are 131 px apart from x = 16, so output 1 sits at x 16 and output 2 at x 147.
        const int x = 16 + o * 131;
        auto* heading = MakeLabel(QStringLiteral("lbMatrixHeading") + out, out, lower());
        heading->setFont(HeadingFont(1));
        heading->setGeometry(x, 6, 110, 20);
        columnHeadings_[static_cast<std::size_t>(o)] = heading;
        for (int i = 0; i < kInputCount; ++i) {
            const QString letter = ChannelLetterOrNumber(i);
            // Cells are stored output by output, four inputs each; output index 2 with input index
            // 1 is cell 2*4+1 = 9.
            Cell& c = cells_[static_cast<std::size_t>(o * 4 + i)];
            // Input rows are 62 px apart from y = 30; the level text and arrows sit 27 px below
            // the routing button.
            const int y = 30 + i * 62;
            c.routing = new QPushButton(QStringLiteral("In") + letter, lower());
            c.routing->setObjectName(QStringLiteral("rzb") + letter + QStringLiteral("Matrix") + out);
            c.routing->setCheckable(true);
            c.routing->setGeometry(x, y, 64, 24);
            theme::SetDownColour(c.routing, kRoutingColours[static_cast<std::size_t>(i)]);
            SetTag(c.routing, i);
            c.text = new QLineEdit(QString::fromStdString(FormatLevel(0)), lower());
            c.text->setObjectName(QStringLiteral("cvd") + letter + QStringLiteral("Matrix") + out);
            c.text->setGeometry(x, y + 27, 90, 24);
            SetTag(c.text, i);
            c.arrows = new LevelArrows(lower());
            c.arrows->setObjectName(QStringLiteral("udMixGain") + letter + out);
            c.arrows->setRange(kMixPositionRange.min, kMixPositionRange.max);
            c.arrows->setValue(0);
            c.arrows->setGeometry(x + 92, y + 27, 18, 24);
            SetTag(c.arrows, i);
            connect(c.routing, &QPushButton::clicked, this, [this, i, o](bool down) { RoutingClicked(i, o, down); });
            // Every change of the arrows' value goes through MixChanging, whether it comes from a
            // click, a key or setValue.
            connect(c.arrows, &QScrollBar::valueChanged, this, [this, i, o](int v) { MixChanging(i, o, v); });
            connect(c.text, &QLineEdit::editingFinished, this, [this, i, o] { MixTyped(i, o); });
        }
    }
}

void MatrixPage::RoutingClicked(int input, int output, bool down) {
    UnitModel& model = context_.model();
    if (model.IsSendingSuppressed()) return;
    // Outputs follow the inputs in channel numbering, so output o is channel kInputCount + o, and
    // the button sets bit `input` of its routing word.
    model.SetRouting(kInputCount + output, input, down);
    RedrawRouting();
}

void MatrixPage::MixChanging(int input, int output, int position) {
    // Positions outside the mix range are ignored without touching the text or the model.
    if (!kMixPositionRange.Contains(position)) return;
    // The text is written before the suppression check, so a value set by Refresh also shows its
    // level.
    cell(input, output).text->setText(QString::fromStdString(FormatLevel(position)));
    UnitModel& model = context_.model();
    if (model.IsSendingSuppressed()) return;
    // The mix is stored as position plus kLevelZero, the inverse of the subtraction in Refresh.
    model.SetMix(kInputCount + output, input, position + kLevelZero);
    RedrawRouting();
}

void MatrixPage::MixTyped(int input, int output) {
    const Cell& c = cell(input, output);
    const std::optional<int> v = ParseMixEntry(c.text->text().toStdString());
    // Only a changed value goes through setValue, because setValue with the current value emits no
    // valueChanged and would leave the typed text as it was; in that case, and for an unparsable
    // entry, the text is rewritten from the arrows.
    if (v && *v != c.arrows->value()) {
        c.arrows->setValue(*v);  // writes the text and sends
    } else {
        c.text->setText(QString::fromStdString(FormatLevel(c.arrows->value())));
    }
    c.text->end(false);
}

void MatrixPage::Refresh() {
    for (int ch = 0; ch < kChannelCount; ++ch) {
        QLabel* name = names_[static_cast<std::size_t>(ch)];
        name->setText(UnitTextToQString(context_.model().GetNameText(ch)));
        SetAccessibleValueName(name, context_, Role::ChannelNameLabel, name->text(), ChannelSuffix(ch));
    }
    const UnitModel& model = context_.model();
    for (int o = 0; o < kOutputCount; ++o) {
        // Bit i of output o's routing word marks input i as routed to that output.
        const unsigned word = model.GetRouting(kInputCount + o);
        for (int i = 0; i < kInputCount; ++i) {
            const Cell& c = cell(i, o);
            c.routing->setChecked((word & (1u << i)) != 0);
            // Subtracting in long long keeps a large model value from overflowing before Clamp
            // fits it into the arrows' range.
            const int position = kMixPositionRange.Clamp(static_cast<long long>(model.GetMix(kInputCount + o, i)) - kLevelZero);
            c.arrows->setValue(position);
            c.text->setText(QString::fromStdString(FormatLevel(position)));
        }
    }
    RedrawRouting();
}

void MatrixPage::Retranslate() {
    for (int ch = 0; ch < kChannelCount; ++ch) {
        const auto c = static_cast<std::size_t>(ch);
        const QString suffix = ChannelSuffix(ch);
        SetAccessibleValueName(names_[c], context_, Role::ChannelNameLabel, names_[c]->text(), suffix);
        for (ClickLabel* label : blocks_[c]) {
            if (label != nullptr) SetAccessibleName(label, context_, Role::Block, suffix, label->text());
        }
    }
    SetAccessibleName(routing_, context_, Role::Routing);
    for (int o = 0; o < kOutputCount; ++o) {
        const QString out = ChannelSuffix(kInputCount + o);
        SetAccessibleName(columnHeadings_[static_cast<std::size_t>(o)], context_, Role::Heading, out);
        for (int i = 0; i < kInputCount; ++i) {
            const Cell& c = cell(i, o);
            const QString in = ChannelSuffix(i);
            SetAccessibleName(c.routing, context_, Role::RoutingButton, out, in);
            SetAccessibleName(c.text, context_, Role::MixLevel, out, in);
            SetAccessibleName(c.arrows, context_, Role::MixArrows, out, in);
        }
    }
    // ShowNames runs last and sets the accessible names again, with the channels' titles in place
    // of the plain suffixes.
    ShowNames();
}

void MatrixPage::ShowNames() {
    for (int ch = 0; ch < kChannelCount; ++ch) {
        const auto c = static_cast<std::size_t>(ch);
        const QString title = context_.ChannelTitle(ch);
        names_[c]->setText(context_.ChannelNameText(ch));
        SetAccessibleValueName(names_[c], context_, Role::ChannelNameLabel, names_[c]->text(), ChannelSuffix(ch));
        for (ClickLabel* label : blocks_[c]) {
            if (label != nullptr) SetAccessibleName(label, context_, Role::Block, title, label->text());
        }
    }
    // Each output's column is headed with its name; the routing buttons carry the inputs'.
    for (int o = 0; o < kOutputCount; ++o) {
        const QString out = context_.ChannelTitle(kInputCount + o);
        SetFittedText(columnHeadings_[static_cast<std::size_t>(o)], out, out);
        SetAccessibleName(columnHeadings_[static_cast<std::size_t>(o)], context_, Role::Heading, out);
        for (int i = 0; i < kInputCount; ++i) {
            const Cell& c = cell(i, o);
            const QString in = context_.ChannelTitle(i);
            SetFittedText(c.routing, context_.ChannelNameText(i), in);
            SetAccessibleName(c.routing, context_, Role::RoutingButton, out, in);
            SetAccessibleName(c.text, context_, Role::MixLevel, out, in);
            SetAccessibleName(c.arrows, context_, Role::MixArrows, out, in);
        }
    }
}

// update() only schedules a repaint; DrawRouting reads the routing from the model when the repaint
// runs.
void MatrixPage::RedrawRouting() { routing_->update(); }

void MatrixPage::BlockClicked(ClickLabel* label) {
    const int ch = Tag(label);
    // Labels whose tag is not a channel are ignored.
    if (!IsChannel(ch)) return;
    const int target = label->property("target").toInt();
    if (target == kTargetName) {
        // The channel is announced before the name dialog runs.
        emit channelNameRequested(ch);
        context_.dialogs().Exec(DialogId::ChannelNameEdit);
        return;
    }
    context_.ShowPage(target, ch);
}

void MatrixPage::Layout(const FormGeometry& g) {
    Page::Layout(g);
    // Kept for DrawRouting, which spreads the line ends by the same share of extra height as the
    // rows below.
    extraHeight_ = g.dh;
    const int dw = g.dw;
    const int dh = g.dh;
    // The routing drawing sits between the input rows and the output rows.
    const int pbTop = dh / 9 + 38;
    // The drawing's right edge meets the output rows' left edge; at dw = 0 the box spans x 465 to
    // 562 and the rows start at x 561.
    routing_->setGeometry(dw / 3 + 465, pbTop, dw / 3 + 97, g.H - 517);
    // Blocks widen by dw/24 and step by dw/27 more; dw = 270 gives a width of 69 and a pitch of
    // 75.
    const int widthIn = kInputBlockWidth + dw / 24;
    const int pitchIn = kInputBlockPitch + dw / 27;
    for (int i = 0; i < kInputCount; ++i) {
        const auto c = static_cast<std::size_t>(i);
        // Each input row is centred on its line's start height plus pbTop; input 1 at dh = 0 gets
        // top 38 + 76 - 11 = 103, which centres it at 114.
        const int top = pbTop + kInputRowY[c] + i * (dh / 4) - kBlockHeight / 2;
        names_[c]->setGeometry(8, top, widthIn, kBlockHeight);
        for (std::size_t k = 0; k < kInputBlocks.size(); ++k) {
            // Block k sits one pitch further right because the name label takes slot 0.
            blocks_[c][k]->setGeometry(8 + static_cast<int>(k + 1) * pitchIn, top, widthIn, kBlockHeight);
        }
    }
    const int widthOut = kOutputBlockWidth + dw / 24;
    const int pitchOut = kOutputBlockPitch + dw / 27;
    for (int j = 0; j < kOutputCount; ++j) {
        const auto c = static_cast<std::size_t>(kInputCount + j);
        // Each output row is centred the same way on its line's end height y1 from DrawRouting,
        // plus pbTop.
        const int top = pbTop + kOutputRowY[static_cast<std::size_t>(j)] + (dh / 9) * (j + 1) - kBlockHeight / 2;
        // A window lower than the design size brings the rows closer: the blocks get thinner
        // rather than overlap.
        const int height = std::min(kBlockHeight, kOutputRowY[1] + dh / 9 - 1);
        outputRows_[static_cast<std::size_t>(j)]->setGeometry(2 * dw / 3 + 561, top, dw / 3 + 510, height);
        for (std::size_t k = 0; k < kOutputBlocks.size(); ++k) {
            blocks_[c][k]->setGeometry(static_cast<int>(k) * pitchOut, 0, widthOut, height);
        }
        // The name label follows the seven blocks, seven pitches from the row's left edge.
        names_[c]->setGeometry(static_cast<int>(kOutputBlocks.size()) * pitchOut, 0, widthOut, height);
    }
}

void MatrixPage::DrawRouting(QPainter& painter, const QRect& box) const {
    painter.setRenderHint(QPainter::Antialiasing);
    const UnitModel& model = context_.model();
    for (int i = 0; i < kInputCount; ++i) {
        painter.setPen(QPen(kRoutingColours[static_cast<std::size_t>(i)], 2));
        // Start heights match the input rows Layout places, measured from the drawing's top.
        const int y0 = kInputRowY[static_cast<std::size_t>(i)] + i * (extraHeight_ / 4);
        for (int j = 0; j < kOutputCount; ++j) {
            // One line is drawn per set routing bit, from the left edge at the input's height to
            // the right edge at the output's height.
            if ((model.GetRouting(kInputCount + j) & (1u << i)) == 0) continue;
            const int y1 = (extraHeight_ / 9) * (j + 1) + kOutputRowY[static_cast<std::size_t>(j)];
            painter.drawLine(0, y0, box.width(), y1);
        }
    }
}

}  // namespace merida

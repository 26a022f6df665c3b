// TfmMain: layout on resize. The form is designed for 1125 x 727; a taller window
// stretches the upper panels downward and moves the lower pages and the preset bar down,
// a wider one widens the panels, keeps the lower pages centred and spreads the block
// diagram. Below the design size nothing moves and the form scrolls.

#include <QFrame>
#include <QLabel>
#include <QMenuBar>
#include <QResizeEvent>
#include <QScrollArea>
#include <algorithm>

#include "controls/TPaintBox.h"
#include "controls/TToggleButton.h"
#include "ui/TfmMain.h"

namespace merida {

namespace {

// Design geometry inside the form (the client area below the menu bar).
constexpr int kPageBarTop = 4;
// The page bar spans y 4 to 40, so the main area at kMainTop starts 4 pixels below it.
constexpr int kPageBarHeight = 36;
constexpr int kMainTop = 44;
// The lower pages and the preset bar keep these sizes at any window size; only their positions
// change.
constexpr int kLowerPageWidth = 1072;
constexpr int kLowerPageHeight = 284;
constexpr int kPresetBarWidth = 1105;
constexpr int kPresetBarHeight = 34;
// Top of every chart and plot inside an upper page, just below the heading labels, which end at y
// 24.
constexpr int kChartTop = 26;
// A block label is centred on its row's y by subtracting half of this height, 11 pixels.
constexpr int kBlockHeight = 22;
// At the design width the blocks leave a 7-pixel gap (pitch 65 against width 58, and 63 against
// 56). Both pitch and width grow with the extra width.
constexpr int kInputBlockPitch = 65;
constexpr int kInputBlockWidth = 58;
constexpr int kOutputBlockPitch = 63;
constexpr int kOutputBlockWidth = 56;
// Same values as the routing line ends in the block diagram's drawing, so each block row sits on
// the y where its lines start or end.
constexpr std::array<int, 4> kInputRowY{16, 76, 138, 199};
constexpr std::array<int, 8> kOutputRowY{0, 31, 61, 91, 121, 156, 182, 209};

// These helpers accept null because the named controls come from lookups that can find nothing.
// Each one keeps the coordinates it is not given.
void SetLeftWidth(QWidget* w, int left, int width) {
    if (w != nullptr) w->setGeometry(left, w->y(), width, w->height());
}
void SetTopHeight(QWidget* w, int top, int height) {
    if (w != nullptr) w->setGeometry(w->x(), top, w->width(), height);
}
void SetLeft(QWidget* w, int left) {
    if (w != nullptr) w->move(left, w->y());
}

}  // namespace

// event->size() is the whole main window, menu bar included; FormResize subtracts the menu bar
// itself.
void TfmMain::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    FormResize(event->size().width(), event->size().height());
}

// w and h are the main window's size. The method returns at once until the form widget exists,
// because the layout works on panels built with it.
void TfmMain::FormResize(int w, int h) {
    if (form_ == nullptr) return;
    // The window counts as small if either side is short. For 1000 x 800 both scroll bars show and
    // the layout uses 1125 x 800, so the height still stretches by 73.
    const bool small = w < kDesignWidth || h < kDesignHeight;
    scroll_->setHorizontalScrollBarPolicy(small ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(small ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // Below the design size the form keeps its design geometry and scrolls.
    const int W = std::max(w, kDesignWidth);
    const int H = std::max(h, kDesignHeight);
    const int dw = W - kDesignWidth;
    const int dh = H - kDesignHeight;
    // Before the window is shown, the menu bar's size hint gives its height.
    const int menuHeight = menuBar()->isVisible() ? menuBar()->height() : menuBar()->sizeHint().height();
    // The scroll area does not resize its widget, so a form larger than the viewport is what
    // scrolls.
    form_->resize(W, H - menuHeight);

    // Vertical.
    matrixExtraHeight_ = dh;
    // At the design size the main area spans y 44 to 673; it grows by the full dh.
    mainArea_->setGeometry(5, kMainTop, W - 13, H - 98);
    // Half the extra width goes to the left, which keeps the bar centred: at W 1325, dw is 200 and
    // x is 110.
    presetBar_->setGeometry(dw / 2 + 10, H - 101, kPresetBarWidth, kPresetBarHeight);
    // Every page is laid out, hidden ones too, so switching pages needs no new layout.
    for (const PageWidgets& p : pages_) {
        // The upper page is 284 high at the design height; the lower page's top, H-435, lands 4
        // pixels below it at 292.
        p.upper->setGeometry(0, 4, W - 13, H - 443);
        p.lower->setGeometry(20 + dw / 2, H - 435, kLowerPageWidth, kLowerPageHeight);
    }
    // H is rounded down to an even number before the offset: 727 gives 726 - 471 = 255, the height
    // the charts are built with; 800 gives 329.
    const int chartHeight = 2 * (H / 2) - 471;
    for (int ch = 0; ch < kChannelCount; ++ch) {
        if (QWidget* chart = Control(QStringLiteral("pnChart") + ChannelSuffix(ch))) {
            chart->setGeometry(10, kChartTop, W - 35, chartHeight);
        }
    }
    if (QWidget* geq = Control(QStringLiteral("pnChartGeq"))) geq->setGeometry(10, kChartTop, W - 35, chartHeight);

    // Horizontal.
    rzbMenuLink_->move(W - 85, rzbMenuLink_->y());
    pageBar_->setGeometry(5, kPageBarTop, W - 10, kPageBarHeight);
    // The link button (W-85 to W-9) lies inside the page bar's span (5 to W-5), so raising it
    // keeps it drawn on top.
    rzbMenuLink_->raise();

    // Gain page charts.
    if (QWidget* in = Control(QStringLiteral("pnChartGainIn"))) in->setGeometry(10, kChartTop, dw / 2 + 530, chartHeight);
    // The extra width is split between the two charts: at the design width they span 10-540 and
    // 550-1080, and each gains dw/2.
    if (QWidget* out = Control(QStringLiteral("pnChartGainOut"))) {
        out->setGeometry(dw / 2 + 550, kChartTop, dw / 2 + 530, chartHeight);
    }
    // The heading stays 2 pixels right of the output chart, at 552 as built.
    SetLeft(Control(QStringLiteral("lbFftGainOut")), dw / 2 + 552);

    // Delay chart panels.
    if (QWidget* in = Control(QStringLiteral("pnDelayIn"))) in->setGeometry(10, kChartTop, dw / 2 + 520, H - 493);
    // The delay panels follow the same split with a 30-pixel gap; height H-493 is 234 at the
    // design height.
    if (QWidget* out = Control(QStringLiteral("pnDelayOut"))) {
        out->setGeometry(dw / 2 + 560, kChartTop, dw / 2 + 520, H - 493);
    }
    SetLeft(Control(QStringLiteral("lbFftDelayOut")), dw / 2 + 562);

    // Transfer plots and their name labels.
    SetTopHeight(Control(QStringLiteral("pnPlotGate")), kChartTop, H - 497);
    SetTopHeight(Control(QStringLiteral("pnPlotComp")), kChartTop, H - 497);
    SetTopHeight(Control(QStringLiteral("pnPlotLimit")), kChartTop, H - 497);
    // The plots keep their built lefts (287 for the gate, 510 for the others), so these widths put
    // every right edge at W-28.
    if (QWidget* gate = Control(QStringLiteral("pnPlotGate"))) SetLeftWidth(gate, gate->x(), W - 315);
    if (QWidget* comp = Control(QStringLiteral("pnPlotComp"))) SetLeftWidth(comp, comp->x(), W - 538);
    if (QWidget* limit = Control(QStringLiteral("pnPlotLimit"))) SetLeftWidth(limit, limit->x(), W - 538);
    SetLeft(Control(QStringLiteral("lbGateName")), W - 366);
    SetLeft(Control(QStringLiteral("lbCompName")), W - 587);
    SetLeft(Control(QStringLiteral("lbLimitName")), W - 587);

    // Block diagram: the routing drawing between the input rows and the output rows.
    const int pbTop = dh / 9 + 38;
    // The drawing moves right by a third of dw and widens by a third of dw, so its right edge,
    // about 2*dw/3 + 562, meets the output rows. Its height, H-517, is 210 at the design height.
    if (pbMatrix_ != nullptr) pbMatrix_->setGeometry(dw / 3 + 465, pbTop, dw / 3 + 97, H - 517);
    // At dw 270 an input block is 69 wide at pitch 75, so the last block spans 458 to 527, left of
    // the drawing at 555.
    const int blockWidenIn = kInputBlockWidth + dw / 24;
    const int blockPitchIn = kInputBlockPitch + dw / 27;
    for (int i = 0; i < kInputCount; ++i) {
        const QString suffix = ChannelSuffix(i);
        // Uses the same spread as the routing lines, since matrixExtraHeight_ equals dh: row i
        // moves down by i times dh/4 and is centred on its line start, counted from the drawing's
        // top. At the design size row 1 gets 38 + 76 - 11 = 103.
        const int top = pbTop + kInputRowY[static_cast<std::size_t>(i)] + i * (dh / 4) - kBlockHeight / 2;
        // Same order as the labels are built: the name label first, then the input blocks left to
        // right.
        const std::array<QString, 7> names{QStringLiteral("lbMatrixChName"), QStringLiteral("lbMatrixGain"),
                                           QStringLiteral("lbMatrixGate"),   QStringLiteral("lbMatrixGeq"),
                                           QStringLiteral("lbMatrixPeq"),    QStringLiteral("lbMatrixHpLp"),
                                           QStringLiteral("lbMatrixDelay")};
        for (std::size_t k = 0; k < names.size(); ++k) {
            if (QWidget* label = Control(names[k] + suffix)) {
                label->setGeometry(8 + static_cast<int>(k) * blockPitchIn, top, blockWidenIn, kBlockHeight);
            }
        }
    }
    const int blockWidenOut = kOutputBlockWidth + dw / 24;
    const int blockPitchOut = kOutputBlockPitch + dw / 27;
    for (int j = 0; j < kOutputCount; ++j) {
        const QString suffix = ChannelSuffix(kInputCount + j);
        QWidget* row = Control(QStringLiteral("pnMatrixRow") + suffix);
        if (row == nullptr) continue;
        // Output row j moves down by (j+1) times dh/9, as its line end does. At dh 90, pbTop is 48
        // and row 7 gets 48 + 209 + 80 - 11 = 326.
        const int top = pbTop + kOutputRowY[static_cast<std::size_t>(j)] + (dh / 9) * (j + 1) - kBlockHeight / 2;
        row->setGeometry(2 * dw / 3 + 561, top, dw / 3 + 510, kBlockHeight);
        // Same order as built, with the name label last; at the design pitch it spans 441 to 497
        // inside the 510-wide row.
        const std::array<QString, 8> names{QStringLiteral("lbMatrixXover"), QStringLiteral("lbMatrixPeq"),
                                           QStringLiteral("lbMatrixGain"),  QStringLiteral("lbMatrixComp"),
                                           QStringLiteral("lbMatrixPhase"), QStringLiteral("lbMatrixDelay"),
                                           QStringLiteral("lbMatrixMute"),  QStringLiteral("lbMatrixChName")};
        for (std::size_t k = 0; k < names.size(); ++k) {
            if (QWidget* label = Control(names[k] + suffix)) {
                label->setGeometry(static_cast<int>(k) * blockPitchOut, 0, blockWidenOut, kBlockHeight);
            }
        }
    }

    mainArea_->update();
}

}  // namespace merida

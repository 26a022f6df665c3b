// MainWindow: layout on resize. The form is designed for an outer size of 1125 x 727; a
// taller window stretches the upper panels downward and moves the lower pages and the
// preset bar down, a wider one widens the panels, keeps the lower pages centred and
// spreads the block diagram. A window lower than the design size (down to kMinFormHeight,
// a 1280 x 640 laptop client area) takes the height from the upper panels, so the charts
// get shorter and nothing a user needs leaves the window; narrower than the design width
// or lower than that, the form scrolls.
// The rules use the window's outer size, as the unit's editor always has: the frame the
// platform draws around the client area is added back (none where it reports none).

#include <QFrame>
#include <QMenuBar>
#include <QResizeEvent>
#include <QScrollArea>
#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <algorithm>

#include "controls/ToggleButton.h"
#include "ui/window/MainWindow.h"

namespace merida {

namespace {

constexpr int kPageBarTop = 4;
constexpr int kPageBarHeight = 36;
constexpr int kMainTop = 44;
constexpr int kPresetBarWidth = 1105;
constexpr int kPresetBarHeight = 34;
// The lowest height the form shrinks to before it scrolls.
constexpr int kMinFormHeight = 640;

// The window's size limited to the screen's available area (the desktop's panels left out).
QSize FitScreen(const QWidget& w, QSize wanted, QSize frame) {
    const QScreen* screen = w.screen();
    if (screen == nullptr) return wanted;
    const QSize room = screen->availableGeometry().size() - frame;
    return wanted.boundedTo(room.expandedTo(QSize(1, 1)));
}

}  // namespace

QSize MainWindow::FrameExtra() const {
    const QSize extra = frameGeometry().size() - geometry().size();
    return QSize(std::max(0, extra.width()), std::max(0, extra.height()));
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The frame is known once the window is on screen: from then on the outer size is the
    // design size, as the create step asks, but never more than the screen has room for
    // (a 1280 x 720 laptop after its panel and the title bar). The offscreen platform's
    // 800 x 600 is no screen a user sees.
    const QSize extra = FrameExtra();
    const bool realScreen = QGuiApplication::platformName() != QLatin1String("offscreen");
    if (!frameApplied_ && (!extra.isEmpty() || realScreen)) {
        frameApplied_ = true;
        const QSize design(kDesignWidth - extra.width(), kDesignHeight - extra.height());
        resize(realScreen ? FitScreen(*this, design, extra) : design);
    }
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    const QSize outer = event->size() + FrameExtra();
    FormResize(outer.width(), outer.height());
}

void MainWindow::FormResize(int w, int h) {
    if (form_ == nullptr) return;
    const bool small = w < kDesignWidth || h < kMinFormHeight;
    scroll_->setHorizontalScrollBarPolicy(small ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(small ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // Below the design size the form keeps its design geometry and scrolls.
    FormGeometry g;
    g.W = std::max(w, kDesignWidth);
    g.H = std::max(h, kMinFormHeight);
    g.dw = g.W - kDesignWidth;
    g.dh = g.H - kDesignHeight;
    g.chartHeight = 2 * (g.H / 2) - 471;
    const int menuHeight = menuBar()->isVisible() ? menuBar()->height() : menuBar()->sizeHint().height();
    form_->resize(g.W, g.H - menuHeight);

    mainArea_->setGeometry(5, kMainTop, g.W - 13, g.H - 98);
    presetBar_->setGeometry(g.dw / 2 + 10, g.H - 101, kPresetBarWidth, kPresetBarHeight);
    pageBar_->setGeometry(5, kPageBarTop, g.W - 10, kPageBarHeight);
    rzbMenuLink_->move(g.W - 85, rzbMenuLink_->y());
    rzbMenuLink_->raise();
    geometry_ = g;
    for (Page* p : pages_) {
        if (p != nullptr) p->Layout(g);
    }
    mainArea_->update();
}

}  // namespace merida

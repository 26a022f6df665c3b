/*
 * Shows a long rich-text table of the unit's serial control codes below a painted picture of the
 * frame layout. Both sit inside a scroll area whose page is positioned by hand rather than by a
 * layout. The text is built the first time the dialog is shown; PlaceContent, run then and on
 * every resize, centres the picture and the text by ContentLeft and sizes the page. The dialog,
 * not the scroll area, handles scrolling: keys in keyPressEvent and the wheel through a filter on
 * the viewport, both ending in ScrollBy. Hiding resets the window size for the next opening.
 */
#include "ui/dialogs/CodeTableDialog.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

namespace merida {

namespace {

constexpr int kTextWidth = 630;
constexpr int kMinTextHeight = 1400;
constexpr int kStep = 30;  // arrow keys and wheel
constexpr int kClosedWidth = 755;
constexpr int kClosedHeight = 666;
constexpr int kTop = 16;

// The frame layout as a picture above the tables.
QPixmap FrameDiagram() {
    const QStringList cells{QStringLiteral("10 02"), QStringLiteral("sender"), QStringLiteral("receiver"),
                            QStringLiteral("N"),     QStringLiteral("code"),   QStringLiteral("payload ..."),
                            QStringLiteral("10 03"), QStringLiteral("check")};
    // These are the widths of the eight cells in pixels, each including a 4-pixel gap; they total
    // 574, so starting from x = 2 the row ends at 576, inside the 630-pixel picture.
    const std::array<int, 8> widths{62, 68, 76, 40, 56, 150, 62, 60};
    QPixmap pixmap(kTextWidth, 56);
    pixmap.fill(Qt::white);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font(QStringLiteral("DejaVu Sans Mono"), 9);
    painter.setFont(font);
    int x = 2;
    for (int i = 0; i < cells.size(); ++i) {
        const QRect box(x, 8, widths[static_cast<std::size_t>(i)] - 4, 34);
        painter.setPen(QPen(QColor(0x35, 0x59, 0x7a), 1.5));
        // The payload cell, index 5, gets the lighter fill.
        painter.setBrush(i == 5 ? QColor(0xee, 0xf3, 0xf8) : QColor(0xdd, 0xe3, 0xea));
        painter.drawRoundedRect(box, 4, 4);
        painter.setPen(QColor(0x1c, 0x1e, 0x21));
        painter.drawText(box, Qt::AlignCenter, cells[i]);
        x += widths[static_cast<std::size_t>(i)];
    }
    return pixmap;
}

}  // namespace

CodeTableDialog::CodeTableDialog(const Texts& texts, DocLanguage language, QWidget* parent)
    : EditorDialog(texts, language == DocLanguage::English ? QStringLiteral("CodeTableDialogEnglish") : QStringLiteral("CodeTableDialog"),
                parent),
      scroll_(new QScrollArea(this)),
      page_(new QWidget),
      rtfLabel_(new QLabel(page_)),
      picture_(new QLabel(page_)),
      language_(language) {
    setWindowTitle(language == DocLanguage::English ? QStringLiteral("RS232 Protocal Code")
                                                    : QString::fromUtf8("232通讯协议控制代码"));
    setSizeGripEnabled(true);
    setWindowFlag(Qt::WindowMaximizeButtonHint);

    QPalette white = page_->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, QColor(0x1c, 0x1e, 0x21));
    page_->setPalette(white);
    page_->setAutoFillBackground(true);

    picture_->setObjectName(QStringLiteral("AdvOfficeImage1"));
    picture_->setPixmap(FrameDiagram());
    picture_->resize(picture_->pixmap().size());

    rtfLabel_->setObjectName(QStringLiteral("RTFLabel"));
    rtfLabel_->setTextFormat(Qt::RichText);
    rtfLabel_->setWordWrap(true);
    rtfLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    rtfLabel_->setPalette(white);
    rtfLabel_->resize(kTextWidth, kMinTextHeight);

    scroll_->setObjectName(QStringLiteral("ScrollBox"));
    scroll_->setWidget(page_);
    // The page keeps the size PlaceContent gives it instead of following the viewport.
    scroll_->setWidgetResizable(false);
    // Because the scroll area cannot take the focus, arrow and page keys reach the dialog's
    // keyPressEvent.
    scroll_->setFocusPolicy(Qt::NoFocus);
    // The filter sees wheel events on the viewport before the scroll area can scroll by them.
    scroll_->viewport()->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll_);
    resize(kClosedWidth, kClosedHeight);
    PlaceContent();
}

void CodeTableDialog::showEvent(QShowEvent* event) {
    // The document takes a while to lay out; it is built when it is first wanted, not
    // while the program starts.
    if (rtfLabel_->text().isEmpty()) {
        rtfLabel_->setText(CodeTableHtml(language_));
        // The label gets the height the wrapped text needs at 630 pixels, but never less than
        // 1400.
        rtfLabel_->resize(kTextWidth, std::max(kMinTextHeight, rtfLabel_->heightForWidth(kTextWidth)));
        PlaceContent();
    }
    EditorDialog::showEvent(event);
}

QString CodeTableDialog::DocumentText() const { return rtfLabel_->text(); }

// Up to 749 pixels the content sits 50 pixels from the left; for wider windows, half the width
// beyond 750 is added, so 755 gives 52 and 1000 gives 175.
int CodeTableDialog::ContentLeft(int windowWidth) { return windowWidth <= 749 ? 50 : 50 + (windowWidth - 750) / 2; }

void CodeTableDialog::PlaceContent() {
    const int left = ContentLeft(width());
    picture_->move(left, kTop);
    rtfLabel_->move(left, picture_->geometry().bottom() + 12);
    // The page is at least wide enough for the text plus a 50-pixel right margin, for example 52 +
    // 630 + 50 = 732, so the horizontal bar appears when the viewport is narrower.
    const int contentWidth = std::max(scroll_->viewport()->width(), left + kTextWidth + 50);
    page_->resize(contentWidth, rtfLabel_->geometry().bottom() + 40);
}

void CodeTableDialog::resizeEvent(QResizeEvent* event) {
    EditorDialog::resizeEvent(event);
    PlaceContent();
}

void CodeTableDialog::ScrollBy(int dx, int dy) {
    QScrollBar* h = scroll_->horizontalScrollBar();
    QScrollBar* v = scroll_->verticalScrollBar();
    h->setValue(h->value() + dx);
    v->setValue(v->value() + dy);
}

void CodeTableDialog::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        // Page keys step by the whole dialog height; QScrollBar::setValue keeps each result within
        // the bar's range.
        case Qt::Key_PageUp: ScrollBy(0, -height()); break;
        case Qt::Key_PageDown: ScrollBy(0, height()); break;
        case Qt::Key_Up: ScrollBy(0, -kStep); break;
        case Qt::Key_Down: ScrollBy(0, kStep); break;
        case Qt::Key_Left: ScrollBy(-kStep, 0); break;
        case Qt::Key_Right: ScrollBy(kStep, 0); break;
        // Every other key does nothing; QDialog would close the viewer on Escape.
        default: break;
    }
    event->accept();
}

bool CodeTableDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scroll_->viewport() && event->type() == QEvent::Wheel) {
        // Only the sign matters: each wheel event moves 30 pixels whatever its size, and a purely
        // horizontal one is consumed without scrolling.
        const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
        if (delta > 0) ScrollBy(0, -kStep);
        if (delta < 0) ScrollBy(0, kStep);
        return true;
    }
    return EditorDialog::eventFilter(watched, event);
}

void CodeTableDialog::hideEvent(QHideEvent* event) {
    EditorDialog::hideEvent(event);
    // Opens at its usual size next time.
    setWindowState(Qt::WindowNoState);
    resize(kClosedWidth, kClosedHeight);
}

}  // namespace merida

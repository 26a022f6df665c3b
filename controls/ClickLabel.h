#pragma once
// A label that acts like a link: it emits clicked() on a left-button press and release
// inside it, and shows the hand cursor while the mouse is over it. Framed, it draws itself
// as a block (a rounded box with its caption centred) whose border lights up under the
// mouse.

#include <QColor>
#include <QLabel>

namespace merida {

class ClickLabel : public QLabel {
    Q_OBJECT
public:
    explicit ClickLabel(const QString& text = {}, QWidget* parent = nullptr);

    void SetFramed(const QColor& fill, const QColor& border, const QColor& hoverBorder);
    bool IsHovered() const { return hovered_; }

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool pressed_ = false;
    bool hovered_ = false;
    bool framed_ = false;
    QColor fill_;
    QColor border_;
    QColor hoverBorder_;
};

}  // namespace merida

#pragma once
// A plain drawing surface: its owner draws into it from a callback on every paint.

#include <QWidget>
#include <functional>

class QPainter;

namespace merida {

class TPaintBox : public QWidget {
    Q_OBJECT
public:
    using PaintFunction = std::function<void(QPainter&, const QRect&)>;
    explicit TPaintBox(QWidget* parent = nullptr);
    void SetPaint(PaintFunction paint) { paint_ = std::move(paint); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PaintFunction paint_;
};

}  // namespace merida

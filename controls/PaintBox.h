#pragma once
// A plain drawing surface: its owner draws into it from a callback on every paint.

#include <QWidget>
#include <functional>

class QPainter;

namespace merida {

class PaintBox : public QWidget {
    Q_OBJECT
public:
    using PaintFunction = std::function<void(QPainter&, const QRect&)>;
    explicit PaintBox(QWidget* parent = nullptr);
    void SetPaint(PaintFunction paint) { paint_ = std::move(paint); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PaintFunction paint_;
};

}  // namespace merida

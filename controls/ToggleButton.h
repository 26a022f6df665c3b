#pragma once
// A checkable push button whose caption colour is set by its owner (a page button shows
// its caption in lime while its page is up, white otherwise).

#include <QColor>
#include <QPushButton>

namespace merida {

class ToggleButton : public QPushButton {
    Q_OBJECT
public:
    explicit ToggleButton(const QString& text = {}, QWidget* parent = nullptr);

    QColor CaptionColor() const { return captionColor_; }
    void SetCaptionColor(const QColor& color);

private:
    QColor captionColor_;
};

}  // namespace merida

#include "ui/Theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFont>
#include <QFrame>
#include <QPalette>
#include <QPixmapCache>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>
#include <deque>

namespace merida::theme {

namespace {
constexpr int kStyleCacheKiB = 2048;

// Fusion keeps a slider's or a button's drawn pieces (groove, handle, button face) in the
// pixmap cache under a key that holds the palette's identity, not its colours. A widget
// under a parent with a palette of its own gets a palette copy of its own, so every slider
// and button missed the cache and drew its gradients again (0.6 ms a slider, a third of
// the first paint of the Gain page). Palettes with equal colours are handed to Fusion as
// one shared copy, so the pieces are drawn once per look rather than once per widget.
class SharedPaletteStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override {
        if (const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option); slider && control == CC_Slider) {
            QStyleOptionSlider shared(*slider);
            shared.palette = Shared(option->palette);
            QProxyStyle::drawComplexControl(control, &shared, painter, widget);
            return;
        }
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        // A button styled by a style sheet gets its colours from that sheet's style, through
        // the option's palette: left as it comes.
        const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
        if (button && element == PE_PanelButtonCommand && (widget == nullptr || !widget->testAttribute(Qt::WA_StyleSheet))) {
            QStyleOptionButton shared(*button);
            shared.palette = Shared(option->palette);
            QProxyStyle::drawPrimitive(element, &shared, painter, widget);
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

private:
    // The first palette seen with these colours. The window uses a handful of looks; past
    // kMaxShared distinct ones a palette is passed on as it is.
    const QPalette& Shared(const QPalette& palette) const {
        for (const QPalette& known : shared_)
            if (known == palette) return known;
        if (shared_.size() >= kMaxShared) return palette;
        return shared_.emplace_back(palette);
    }

    static constexpr std::size_t kMaxShared = 64;
    mutable std::deque<QPalette> shared_;
};
}  // namespace

void Apply(QApplication& app) {
    app.setStyle(new SharedPaletteStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
    // The style keeps its drawn pieces (button faces, slider grooves) in the pixmap cache,
    // one set per palette, and most controls here carry a palette of their own: with the
    // default 10 MB every page visited would stay resident. The pieces of the shown page
    // fit in a fifth of that; evicted ones are drawn again.
    QPixmapCache::setCacheLimit(kStyleCacheKiB);
    QPalette p;
    p.setColor(QPalette::Window, kWindow);
    p.setColor(QPalette::WindowText, kText);
    p.setColor(QPalette::Base, kBase);
    p.setColor(QPalette::AlternateBase, kPanel);
    p.setColor(QPalette::ToolTipBase, kPanel);
    p.setColor(QPalette::ToolTipText, kText);
    p.setColor(QPalette::PlaceholderText, kDimText);
    p.setColor(QPalette::Text, kText);
    p.setColor(QPalette::Button, kButton);
    p.setColor(QPalette::ButtonText, kText);
    p.setColor(QPalette::BrightText, QColor(0xff, 0x55, 0x55));
    p.setColor(QPalette::Light, QColor(0x50, 0x55, 0x5c));
    p.setColor(QPalette::Midlight, QColor(0x44, 0x48, 0x4e));
    p.setColor(QPalette::Mid, QColor(0x33, 0x36, 0x3a));
    p.setColor(QPalette::Dark, QColor(0x1a, 0x1c, 0x1e));
    p.setColor(QPalette::Shadow, QColor(0x10, 0x10, 0x10));
    p.setColor(QPalette::Highlight, kAccent);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, kLink);
    p.setColor(QPalette::Disabled, QPalette::Text, kDimText);
    p.setColor(QPalette::Disabled, QPalette::WindowText, kDimText);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x84, 0x88));
    p.setColor(QPalette::Disabled, QPalette::Base, kWindow);
    app.setPalette(p);

    QFont font(QStringLiteral("DejaVu Sans"), 9);
    font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans CJK SC")});
    app.setFont(font);
}

std::vector<TextPair> TextPairs() {
    const QColor white(Qt::white);
    const QColor black(Qt::black);
    return {
        {"text on the window", kText, kWindow},
        {"text on a panel", kText, kPanel},
        {"dim text on the window", kDimText, kWindow},
        {"dim text on a panel", kDimText, kPanel},
        {"text in a text field", kText, kBase},
        {"placeholder in a text field", kDimText, kBase},
        {"button caption", kText, kButton},
        {"page button caption", kCaption, kPanel},
        {"selected page caption, value labels", kSelectedCaption, kPanel},
        {"block diagram caption", kSelectedCaption, kBlock},
        {"pressed toggle, selection", white, kAccent},
        {"pressed mute", white, kMuteDown},
        {"tooltip", kText, kPanel},
        {"link", kLink, kWindow},
        {"chart captions and read-outs", kSelectedCaption, black},
        {"delay speaker names", QColor(200, 200, 200), black},
        {"delay line", QColor(160, 160, 160), black},
    };
}

QFrame* MakePanel(const QString& name, QWidget* parent) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setAutoFillBackground(true);
    QPalette p = panel->palette();
    p.setColor(QPalette::Window, kPanel);
    panel->setPalette(p);
    return panel;
}

void SetTextColour(QWidget* widget, const QColor& colour) {
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, colour);
    widget->setPalette(p);
}

void SetDownColour(QAbstractButton* button, const QColor& colour) {
    // Through the palette: a style sheet per button costs the start-up more than all of a
    // page's other widgets.
    const QPalette up = button->palette();
    QPalette down = up;
    down.setColor(QPalette::Button, colour);
    down.setColor(QPalette::ButtonText, Qt::white);
    auto show = [button, up, down](bool on) { button->setPalette(on ? down : up); };
    QObject::connect(button, &QAbstractButton::toggled, button, show);
    show(button->isChecked());
}

}  // namespace merida::theme

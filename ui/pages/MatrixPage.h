#pragma once
// The Matrix page: the block diagram (every channel's processing blocks, the routing lines
// from the inputs to the outputs, the channel names) above. A click on a block shows its
// page; a click on a channel name asks for a new name.

#include <array>

#include "ui/pages/Page.h"

class QLabel;
class QLineEdit;
class QPainter;
class QPushButton;
class QRect;
class QScrollBar;

namespace merida {

class ClickLabel;
class PaintBox;

class MatrixPage final : public Page {
    Q_OBJECT
public:
    MatrixPage(EditorContext& context, QWidget* area);

    void Refresh() override;
    void Retranslate() override;
    void Layout(const FormGeometry& g) override;
    void ShowNames() override;

    // The routing button, mixing level text and arrows of input i (0-3) to output o (0-7).
    QPushButton* routingButton(int i, int o) const { return cell(i, o).routing; }
    QLineEdit* mixText(int i, int o) const { return cell(i, o).text; }
    QScrollBar* mixArrows(int i, int o) const { return cell(i, o).arrows; }

    // Redraws the routing lines (after a routing or mixing change).
    void RedrawRouting();
    // A click on a block or name label of the diagram.
    void BlockClicked(ClickLabel* label);
    // How far the window is taller than its design height (the routing lines spread).
    int extraHeight() const { return extraHeight_; }

signals:
    // A channel name was clicked: edit the name of channel ch.
    void channelNameRequested(int ch);

private:
    struct Cell {
        QPushButton* routing = nullptr;  // rzb<X>MatrixOut<n>
        QLineEdit* text = nullptr;       // cvd<X>MatrixOut<n>
        QScrollBar* arrows = nullptr;    // udMixGain<X>Out<n>
    };
    const Cell& cell(int i, int o) const { return cells_[static_cast<std::size_t>(o * 4 + i)]; }
    void RoutingClicked(int input, int output, bool down);
    void MixChanging(int input, int output, int position);
    void MixTyped(int input, int output);

    std::array<Cell, 32> cells_{};
    std::array<QLabel*, 8> columnHeadings_{};
    void DrawRouting(QPainter& painter, const QRect& box) const;

    PaintBox* routing_ = nullptr;  // pbMatrix
    // Per channel: the name label, then the blocks left to right (inputs 6, outputs 7).
    std::array<ClickLabel*, 12> names_{};
    std::array<std::array<ClickLabel*, 7>, 12> blocks_{};
    std::array<QWidget*, 8> outputRows_{};  // pnMatrixRow<Out n>
    int extraHeight_ = 0;
};

}  // namespace merida

// Renders the band editor, a few level bars and the three transfer plots into one picture
// for the documentation: widget_gallery <file.png>. Runs offscreen.

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QStyleFactory>
#include <QVBoxLayout>
#include <QWidget>

#include <array>
#include <cstdio>

#include "controls/LevelBar.h"
#include "controls/BandEditor.h"
#include "controls/DynamicsPlot.h"

using namespace merida;

namespace {

void DarkTheme(QApplication& app) {
    // The Fusion style draws its widgets from the application palette, so the colours set below
    // apply to the whole page.
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette p;
    p.setColor(QPalette::Window, QColor(0x2b, 0x2e, 0x33));
    p.setColor(QPalette::WindowText, QColor(0xdc, 0xdf, 0xe4));
    p.setColor(QPalette::Base, QColor(0x1c, 0x1e, 0x21));
    p.setColor(QPalette::Text, QColor(0xdc, 0xdf, 0xe4));
    p.setColor(QPalette::Button, QColor(0x3a, 0x3e, 0x44));
    p.setColor(QPalette::ButtonText, QColor(0xdc, 0xdf, 0xe4));
    p.setColor(QPalette::Highlight, QColor(0x3d, 0x8e, 0xd8));
    app.setPalette(p);
}

// The caption is a bold label owned by `parent`, and the layout that receives it takes care of its
// placement.
QLabel* Caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

// Every plot gets the same fixed size. The marker is set 0.2 right of and 0.4 below the threshold,
// just off the curve's corner, the same offset the plot test uses.
DynamicsPlot* Plot(std::span<const xyplot::Point> curve, double threshold, QWidget* parent) {
    auto* plot = new DynamicsPlot(parent);
    plot->setFixedSize(300, 220);
    plot->SetCurve(curve);
    plot->SetMarker({threshold + 0.2, threshold - 0.4});
    return plot;
}

}  // namespace

int main(int argc, char** argv) {
    // Without an output path, the usage is printed and the program exits with 2, kept apart from
    // the write failure that exits with 1.
    if (argc < 2) {
        std::fprintf(stderr, "usage: widget_gallery <file.png>\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    DarkTheme(app);

    QWidget page;
    auto* grid = new QGridLayout(&page);
    grid->setContentsMargins(12, 12, 12, 12);
    grid->setHorizontalSpacing(18);

    // The band editor of an output, set up as the main window does.
    auto* editor = new BandEditor(&page);
    editor->setFixedSize(536, 270);
    editor->SetLabelColor(Qt::black);
    editor->SetEditBackColor(Qt::white);
    editor->SetBypassBackColor(QColor(192, 192, 192));
    editor->SetChannelNumber(9);
    // `changed` is connected to a lambda that does nothing, so edits made in the picture lead
    // nowhere.
    QObject::connect(editor, &BandEditor::changed, editor, [] {});
    struct Band {
        double hz;
        int q;
        double gain;
        int type;
        bool bypassed;
    };
    // Each band is frequency in Hz, Q position, gain in dB, filter type code and bypass flag; only
    // the 250 Hz band is bypassed.
    const std::array<Band, 9> bands{{{63.0, 30, 4.5, 1, false},
                                     {125.0, 35, -3.0, 0, false},
                                     {250.0, 40, 2.0, 0, true},
                                     {500.0, 35, -6.5, 0, false},
                                     {1000.0, 20, 0.0, 0, false},
                                     {2000.0, 45, 3.5, 0, false},
                                     {4000.0, 35, -2.0, 0, false},
                                     {8000.0, 30, 1.0, 2, false},
                                     {16000.0, 35, 0.0, 3, false}}};
    // The array index becomes the band number passed to the editor, so band 0 is 63 Hz and band 8
    // is 16 kHz.
    for (int b = 0; b < 9; ++b) {
        const Band& band = bands[static_cast<std::size_t>(b)];
        editor->SetEqParamValue(b, band.hz, band.q, band.gain, band.type, band.bypassed);
    }
    // Band 3, the 500 Hz band, is shown as the selected one.
    editor->SetNowIndex(3);
    grid->addWidget(Caption(QStringLiteral("Out 1  PEQ"), &page), 0, 0);
    grid->addWidget(editor, 1, 0);

    // Level bars: inputs A-D, outputs 1-4 and the compressor and limiter lamps of output 1.
    auto* meters = new QWidget(&page);
    auto* row = new QHBoxLayout(meters);
    row->setSpacing(6);
    // Input bars have 1 red, 2 yellow and 6 green segments with Max 9. Positions 9, 8, 6 and 3
    // show a full bar, one reaching the yellow zone and two in the green only.
    const std::array<int, 4> inputs{9, 8, 6, 3};
    for (int position : inputs) {
        auto* bar = new LevelBar(meters);
        bar->SetZones(1, 2, 6);
        bar->SetMax(9);
        bar->SetPosition(position);
        bar->setFixedSize(14, 200);
        row->addWidget(bar, 0, Qt::AlignTop);
    }
    row->addSpacing(10);
    // Output bars have 1, 3 and 4 segments with Max 8; position 0 leaves the last bar entirely
    // dark.
    const std::array<int, 4> outputs{8, 7, 5, 0};
    for (int position : outputs) {
        auto* bar = new LevelBar(meters);
        bar->SetZones(1, 3, 4);
        bar->SetMax(8);
        bar->SetPosition(position);
        bar->setFixedSize(14, 200);
        row->addWidget(bar, 0, Qt::AlignTop);
    }
    row->addSpacing(10);
    // Each lamp is a one-segment bar with Max 1 in the lamp colours; the first, the compressor
    // lamp, is lit (1) and the limiter lamp is dark (0).
    for (int lit : {1, 0}) {
        auto* lamp = new LevelBar(meters);
        lamp->SetZones(0, 1, 0);
        lamp->SetMax(1);
        lamp->SetSecondColor(LevelBar::kLampDark);
        lamp->SetSecondLitColor(LevelBar::kLampLit);
        lamp->SetPosition(lit);
        lamp->setFixedSize(14, 14);
        row->addWidget(lamp, 0, Qt::AlignTop);
    }
    // The trailing stretch keeps the bars packed at the left instead of spreading them across the
    // cell.
    row->addStretch();
    grid->addWidget(Caption(QStringLiteral("Levels: In A-D, Out 1-4, Comp and Limit lamps"), &page), 0, 1);
    grid->addWidget(meters, 1, 1);

    // The transfer curves of a gate at -60 dB, a 4:1 compressor at -20 dB with a 6 dB knee
    // and a limiter at -10 dB with a 3 dB knee.
    const std::array<xyplot::Point, 3> gate{{{20, 20}, {-60, -60}, {-60, -100}}};
    // The compressor curve points run from the loud end down. At 20 dB in, -20 + (20 - (-20)) / 4
    // = -10 out, and -14 and -26 mark threshold ± 6 dB.
    const std::array<xyplot::Point, 4> comp{{{20, -10}, {-14, -18.5}, {-26, -26}, {-100, -100}}};
    // The limiter holds the output at -10 for any input above -7, and its knee runs down to -13,
    // below which the curve is 1:1.
    const std::array<xyplot::Point, 4> limit{{{20, -10}, {-7, -10}, {-13, -13}, {-100, -100}}};
    auto* plots = new QWidget(&page);
    auto* plotRow = new QGridLayout(plots);
    plotRow->setContentsMargins(0, 8, 0, 0);
    plotRow->addWidget(Caption(QStringLiteral("In A  Gate"), plots), 0, 0);
    plotRow->addWidget(Caption(QStringLiteral("Out 1  Comp"), plots), 0, 1);
    plotRow->addWidget(Caption(QStringLiteral("Out 1  Limit"), plots), 0, 2);
    plotRow->addWidget(Plot(gate, -60, plots), 1, 0);
    plotRow->addWidget(Plot(comp, -20, plots), 1, 1);
    plotRow->addWidget(Plot(limit, -10, plots), 1, 2);
    // The row of plots spans both grid columns, under the editor and the meters.
    grid->addWidget(plots, 2, 0, 1, 2);

    // Sizing the page to its layouts' hints before `show` keeps the fixed-size children from being
    // squeezed.
    page.adjustSize();
    page.show();
    // Events are processed so the show, the layout and the first paint take place before focus is
    // changed.
    QApplication::processEvents();
    // Clearing focus keeps any widget from being drawn with a keyboard focus frame.
    if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
    // Band 3 is selected again after focus is cleared, and events are processed once more so the
    // repaint is done before the grab.
    editor->SetNowIndex(3);
    QApplication::processEvents();
    // `grab` renders the whole page; `save` picks the image format from the file name's extension
    // and returns false on failure.
    if (!page.grab().save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}

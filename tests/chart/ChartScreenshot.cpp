// Renders an output channel chart as the editor shows it (a few bands, the selected band's
// fill and read-out, crossovers, the total) into a PNG: chart_screenshot <file> [ratio].
#include <QApplication>
#include <QImage>

#include <cstdio>
#include <cstdlib>

#include "controls/ResponsePlot.h"
#include "curves/Plot.h"
#include "curves/Tables.h"

// Exits with 2 without a file argument and with 1 when the image cannot be saved. Otherwise it
// prints the plot page's place in control pixels.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: chart_screenshot <file.png> [device pixel ratio]\n");
        return 2;
    }
    // The optional second argument is the device pixel ratio, 1 when absent.
    const double ratio = argc > 2 ? std::atof(argv[2]) : 1.0;
    namespace curves = merida::curves;
    merida::ResponsePlot chart;
    chart.ApplyEditorProperties();
    chart.resize(1070, 255);
    chart.setAccessibleName("Out3 response chart");

    constexpr int kChannel = 6;  // output 3
    curves::Plot plot(&chart);
    struct Band {
        int type;  // PEQ type index
        double gain, freq, q;
    } bands[] = {{1, 4.0, 80, 0.7}, {0, -6.0, 250, 2.0}, {0, 5.0, 1500, 1.4}, {0, -3.5, 4000, 4.0},
                 {2, -2.0, 10000, 0.7}};
    const int bandCount = static_cast<int>(std::size(bands));
    // All nine band slots are set. Slots 5 ... 8 get flat 0 dB curves of type 0 with Q 1 at 1000 ·
    // (i − 3) Hz, which is 2 to 5 kHz.
    for (int i = 0; i < 9; ++i) {
        const Band b = i < bandCount ? bands[i] : Band{0, 0.0, 1000.0 * (i - 3), 1.0};
        plot.SetFilter(i, b.gain, b.freq, b.q, curves::PeqCode(b.type));
        plot.PlaceHandle(i, static_cast<float>(b.gain), curves::kHandlePeqBand);
        plot.DrawSlot(i, curves::HandleColour(i));
    }
    // The total is summed after the nine bands and both crossovers are in place.
    plot.BuildCrossoverCurve(true, 8, 35.0);    // BW 24 high-pass
    plot.BuildCrossoverCurve(false, 10, 16000.0);  // LR 24 low-pass
    plot.DrawSlot(curves::HighPassSlot, curves::HandleColour(curves::HighPassSlot));
    plot.DrawSlot(curves::LowPassSlot, curves::HandleColour(curves::LowPassSlot));
    plot.SumTotal(kChannel);
    // The values shown are slot 2's values: +5 dB and Q 1.4 at 1500 Hz.
    plot.ShowBandParameters(0, 2, 5.0F, 1.4F, true);
    chart.UpdateCurvePage();

    // The image is Render's output at the given ratio, while PlotRect is in control pixels.
    const QImage image = chart.Render(ratio);
    const QRect page = chart.PlotRect();
    std::printf("plot page at (%d, %d), %d x %d pixels\n", page.left(), page.top(), page.width(), page.height());
    if (!image.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}

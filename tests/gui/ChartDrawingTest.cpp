// What the channel charts draw: the unit's response while the EQ or a band is bypassed (on
// the chart, the overview and the other channels' overlays), bypassed handles that read as
// inactive, and texts that cover neither a handle nor each other. Pixel checks on the real
// window's charts, rendered offscreen (MERIDA_TEST_PICTURES=dir keeps the pictures).

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cmath>

#include "chart/ChartMaths.h"
#include "controls/ResponsePlot.h"
#include "controls/BandEditor.h"
#include "curves/Plot.h"
#include "curves/Tables.h"
#include "tests/gui/GuiFixture.h"
#include "ui/ResponseCurves.h"
#include "ui/pages/ChannelPage.h"
#include "ui/pages/EqEditor.h"
#include "ui/pages/GeqPage.h"

namespace merida::test {
namespace {

constexpr int kOut1 = 4;
constexpr int kOut2 = 5;
constexpr int kInA = 0;

std::size_t GridAt(double hz) { return static_cast<std::size_t>(std::lround(curves::GridPosition(hz))); }

void Keep(const QImage& image, const char* name) {
    const QString dir = qEnvironmentVariable("MERIDA_TEST_PICTURES");
    if (!dir.isEmpty()) image.save(QDir(dir).filePath(QLatin1String(name) + QStringLiteral(".png")));
}

class ChartDrawingTest : public WindowTest {
protected:
    void TearDown() override { window.reset(); }
    EqEditor& Eq(int ch) const { return window->pageAs<ChannelPage>(ch)->eq(); }
    ResponsePlot* Chart(int ch) const { return Eq(ch).chart(); }
    void Show(int p) {
        window->show();
        window->rzbMenuInAClick(p);
        QApplication::processEvents();
    }
    void Settle() { QTest::qWait(20); }
    // Band `band` of channel ch: gain steps (120 = 0 dB), frequency index (170 = 1 kHz),
    // Q index, type.
    void SetBand(int ch, int band, int gain, int freq, int q = 35, int type = 0, bool bypassed = false) {
        SuppressSending guard(window->model());
        window->model().SetPeqBand(ch, band,
                                   PeqBand{static_cast<std::uint16_t>(gain), static_cast<std::uint16_t>(freq),
                                           static_cast<std::uint8_t>(q), static_cast<std::uint8_t>(type)},
                                   bypassed);
    }
    // Every band of ch narrow, far down and out of the way (-12 dB, 6 ... 19 kHz), so that
    // a test places only the bands it looks at.
    void ClearBands(int ch) {
        for (int b = 0; b < PeqBandCount(ch); ++b) SetBand(ch, b, 0, 250 + 6 * b, 100);
    }
    void SetCrossovers(int ch, int highPassIndex, int highPassSlope) {
        SuppressSending guard(window->model());
        window->model().SetHighPass(ch, highPassIndex, highPassSlope);
        window->model().SetLowPass(ch, 300, 0);
    }
    QPushButton* Button(const QString& name) const { return window->Control<QPushButton>(name); }
    // The chart's plot page as shown.
    QImage Page(int ch) const {
        ResponsePlot* chart = Chart(ch);
        return chart->Render(1.0).copy(chart->PlotRect());
    }
    // A handle's pixel on the plot page.
    QPoint HandleOnPage(int ch, int h) const { return Chart(ch)->GetBlockPos(h); }
    // The plot-page row of a level at grid point i's column.
    int RowOf(int ch, double db) const { return static_cast<int>(Chart(ch)->Mapping().ScreenY(db)); }
    int ColumnOf(int ch, double hz) const {
        return static_cast<int>(Chart(ch)->Mapping().ScreenX(chart::FrequencyToX(hz, 4096, 48000.0)));
    }
};

// Rows of column x whose pixel is exactly `colour`.
std::vector<int> RowsOf(const QImage& page, int x, QColor colour) {
    std::vector<int> rows;
    for (int y = 0; y < page.height(); ++y)
        if (page.pixelColor(x, y).rgb() == colour.rgb()) rows.push_back(y);
    return rows;
}

QColor Colour(curves::Rgb c) { return QColor(c.r, c.g, c.b); }

// EQ bypass: the chart's main curve is what the unit does (the crossovers, and an input's
// graphic EQ), the EQ'd curve stays dimmed behind it; the band handles read as bypassed;
// the overview and the other channels' overlays show the unit's response too.
TEST_F(ChartDrawingTest, EqBypassDrawsTheUnitsResponseWithTheEqDimmedBehind) {
    ClearBands(kOut1);
    SetBand(kOut1, 0, 180, 170);     // +6 dB at 1 kHz
    SetBand(kOut1, 1, 180, 221);     // +6 dB at 3.25 kHz, clear of the BYPASS text
    SetCrossovers(kOut1, 70, 8);     // BW 24 high-pass at 100 Hz
    window->RefreshAllControls();
    Show(kOut1);
    const curves::Plot& plot = Eq(kOut1).plot();
    const auto at1k = GridAt(1000.0);
    const auto at50 = GridAt(50.0);
    ASSERT_NEAR(plot.Values(curves::TotalSlot)[at1k], 6.0, 0.3);
    const double highPassAt50 = plot.Values(curves::HighPassSlot)[at50];
    ASSERT_LT(highPassAt50, -10.0);

    Button(QStringLiteral("vrbEqBypassOut1"))->click();
    Settle();
    ASSERT_TRUE(window->model().IsEqBypassed(kOut1));
    EXPECT_NEAR(plot.Values(curves::TotalSlot)[at1k], 0.0, 0.05);
    EXPECT_NEAR(plot.Values(curves::TotalSlot)[at50], highPassAt50, 0.01);
    ResponsePlot* chart = Chart(kOut1);
    // The EQ'd curve, dimmed, behind the total (the chart draws its list head first).
    const std::vector<double> dimmed = chart->GetPlotY(curves::BypassedTotalSlot);
    ASSERT_EQ(dimmed.size(), static_cast<std::size_t>(curves::kGridSize));
    EXPECT_NEAR(dimmed[at1k], 6.0, 0.3);
    const std::vector<int> ids = chart->PlotIds();
    const auto pos = [&](int id) { return std::find(ids.begin(), ids.end(), id) - ids.begin(); };
    EXPECT_LT(pos(curves::BypassedTotalSlot), pos(curves::TotalSlot));
    EXPECT_TRUE(chart->IsBlockBypassed(0));
    EXPECT_FALSE(chart->IsBlockBypassed(curves::HighPassSlot));

    // On screen: beside the 3.25 kHz band the total's red lies on the 0 dB line, the dimmed
    // red well above it (+5 dB there).
    const QImage page = Page(kOut1);
    Keep(page, "eq-bypass");
    const int x = ColumnOf(kOut1, FreqIndexToHz(221)) + 10;  // beside the handle
    const std::vector<int> total = RowsOf(page, x, Colour(curves::TotalColour(kOut1)));
    const std::vector<int> behind = RowsOf(page, x, Colour(curves::Dimmed(curves::TotalColour(kOut1))));
    ASSERT_FALSE(total.empty());
    ASSERT_FALSE(behind.empty());
    EXPECT_NEAR(total.front(), RowOf(kOut1, 0.0), 2);
    EXPECT_LT(behind.front(), RowOf(kOut1, 4.0));

    // The Gain page's overview and Out2's overlay of Out1 show the unit's response.
    Show(page::kGain);
    EXPECT_NEAR(window->context().curves().plot(ResponseCurves::kOverviewOut).Values(kOut1)[at1k], 0.0, 0.05);
    Show(kOut2);
    Button(QStringLiteral("vrbShow1Out2"))->click();
    EXPECT_NEAR(Eq(kOut2).plot().Values(curves::kFirstOverlaySlot)[at1k], 0.0, 0.05);

    // Off again: the EQ'd total, no dimmed curve, active handles; the overlay follows.
    Show(kOut1);
    Button(QStringLiteral("vrbEqBypassOut1"))->click();
    Settle();
    EXPECT_NEAR(plot.Values(curves::TotalSlot)[at1k], 6.0, 0.3);
    EXPECT_EQ(chart->GetPlotNumPoints(curves::BypassedTotalSlot), 0);
    EXPECT_FALSE(chart->IsBlockBypassed(0));
    Show(kOut2);
    EXPECT_NEAR(Eq(kOut2).plot().Values(curves::kFirstOverlaySlot)[at1k], 6.0, 0.3);
}

// An input's EQ bypass leaves its graphic EQ in what the unit does; a load with the bypass
// bit set draws the same.
TEST_F(ChartDrawingTest, AnInputsEqBypassKeepsItsGraphicEq) {
    {
        SuppressSending quiet(window->model());
        window->model().SetGeqBand(kInA, 17, 186);  // +6.6 dB at 1 kHz
        window->model().SetEqBypass(kInA, 0b0001);
    }
    ClearBands(kInA);
    SetBand(kInA, 0, 60, 170);  // -6 dB at 1 kHz: left out
    window->RefreshAllControls();
    Show(kInA);
    const auto at1k = GridAt(1000.0);
    EXPECT_NEAR(Eq(kInA).plot().Values(curves::TotalSlot)[at1k], 6.6, 0.05);
    EXPECT_NEAR(Chart(kInA)->GetPlotY(curves::BypassedTotalSlot)[at1k], 0.6, 0.1);
    Show(page::kGain);
    EXPECT_NEAR(window->context().curves().plot(ResponseCurves::kOverviewIn).Values(kInA)[at1k], 6.6, 0.05);
}

// The graphic EQ's bypass: its chart's total is flat (what the unit does), the bands' sum
// dimmed behind it; the input's own chart drops the graphic EQ from its total.
TEST_F(ChartDrawingTest, GraphicEqBypassDrawsAFlatTotalWithTheBandsDimmed) {
    {
        SuppressSending quiet(window->model());
        window->model().SetGeqBand(kInA, 17, 186);  // +6.6 dB at 1 kHz
    }
    window->RefreshAllControls();
    Show(page::kGeq);
    auto* geq = window->pageAs<GeqPage>(page::kGeq);
    const curves::Plot& plot = window->context().curves().plot(ResponseCurves::kFirstGeq + kInA);
    const auto at1k = GridAt(1000.0);
    ASSERT_NEAR(plot.Values(curves::TotalSlot)[at1k], 6.6, 0.05);
    geq->bypassButton(kInA)->click();
    EXPECT_NEAR(plot.Values(curves::TotalSlot)[at1k], 0.0, 1e-9);
    EXPECT_NEAR(geq->chart(kInA)->GetPlotY(curves::BypassedTotalSlot)[at1k], 6.6, 0.05);
    Keep(geq->chart(kInA)->Render(1.0), "geq-bypass");
    // Chosen again (as the selector does for a linked input): the dimmed sum stays behind.
    geq->Select(kInA);
    const std::vector<int> ids = geq->chart(kInA)->PlotIds();
    const auto pos = [&](int id) { return std::find(ids.begin(), ids.end(), id) - ids.begin(); };
    EXPECT_LT(pos(curves::BypassedTotalSlot), pos(curves::TotalSlot));
    Show(kInA);
    EXPECT_NEAR(Eq(kInA).plot().Values(curves::TotalSlot)[at1k], 0.0, 1e-9);
    Show(page::kGeq);
    geq->bypassButton(kInA)->click();
    EXPECT_NEAR(plot.Values(curves::TotalSlot)[at1k], 6.6, 0.05);
    EXPECT_EQ(geq->chart(kInA)->GetPlotNumPoints(curves::BypassedTotalSlot), 0);
}

// A band bypassed with its own button is left out of the total and its handle is drawn
// hollow and dimmed; an active band's handle is solid.
TEST_F(ChartDrawingTest, BypassedBandsAreLeftOutAndLookInactive) {
    ClearBands(kOut1);
    SetBand(kOut1, 0, 180, 140);  // band 1: +6 dB at 500 Hz
    SetBand(kOut1, 2, 180, 200);  // band 3: +6 dB at 2 kHz
    SetCrossovers(kOut1, 0, 0);
    window->RefreshAllControls();
    Show(kOut1);
    QTest::mouseClick(Eq(kOut1).bands()->BypassButton(2), Qt::LeftButton);
    Settle();
    ASSERT_TRUE(window->model().IsPeqBandBypassed(kOut1, 2));
    const curves::Plot& plot = Eq(kOut1).plot();
    EXPECT_NEAR(plot.Values(curves::TotalSlot)[GridAt(2000.0)], plot.Values(0)[GridAt(2000.0)], 0.01);
    EXPECT_NEAR(plot.Values(curves::TotalSlot)[GridAt(500.0)], 6.0, 0.1);
    EXPECT_TRUE(Chart(kOut1)->IsBlockBypassed(2));
    EXPECT_FALSE(Chart(kOut1)->IsBlockBypassed(0));
    // A screen reader hears it too.
    const QStringList described = Chart(kOut1)->accessibleDescription().split(QStringLiteral("; "));
    const auto band = [&](int n) {
        const auto it = std::find_if(described.begin(), described.end(), [&](const QString& part) {
            return part.contains(QStringLiteral("band %1:").arg(n));
        });
        return it == described.end() ? QString() : *it;
    };
    EXPECT_TRUE(band(3).endsWith(QStringLiteral(" Bypass"))) << described.join('|').toStdString();
    EXPECT_FALSE(band(1).isEmpty());
    EXPECT_FALSE(band(1).endsWith(QStringLiteral(" Bypass")));

    const QImage page = Page(kOut1);
    Keep(page, "band-bypass");
    const QPoint active = HandleOnPage(kOut1, 0);
    const QPoint bypassed = HandleOnPage(kOut1, 2);
    // The centre of a handle: its colour when active; what lies under it (the page, a grid
    // line) when bypassed, inside a ring in the dimmed colour.
    EXPECT_EQ(page.pixelColor(active).rgb(), Colour(curves::HandleColour(0)).rgb());
    const QColor centre = page.pixelColor(bypassed);
    EXPECT_NE(centre.rgb(), Colour(curves::HandleColour(2)).rgb());
    EXPECT_NE(centre.rgb(), Colour(curves::Dimmed(curves::HandleColour(2))).rgb());
    int ring = 0;
    for (int dy = -5; dy <= 5; ++dy)
        for (int dx = -5; dx <= 5; ++dx)
            ring += page.pixelColor(bypassed + QPoint(dx, dy)).rgb() == Colour(curves::Dimmed(curves::HandleColour(2))).rgb();
    EXPECT_GT(ring, 4);
}

// The selected band's read-out goes where it covers no other handle or its number, inside
// the plot.
TEST_F(ChartDrawingTest, TheReadoutCoversNoOtherHandle) {
    ClearBands(kOut1);
    SetBand(kOut1, 0, 60, 170);   // band 1: -6 dB at 1 kHz (read-out above it by default)
    SetBand(kOut1, 2, 110, 175);  // band 3: -1 dB at 1.12 kHz, inside that place
    SetCrossovers(kOut1, 0, 0);
    window->RefreshAllControls();
    Show(kOut1);
    QTest::mouseClick(Button(QStringLiteral("rzbEq1Out1")), Qt::LeftButton);
    Settle();
    const QImage page = Page(kOut1);
    Keep(page, "readout");
    // The neighbour's glyph and its number "3" just above it.
    const QPoint n = HandleOnPage(kOut1, 2);
    const QRect neighbour(n.x() - 8, n.y() - 24, 17, 32);
    int yellow = 0;
    for (int y = neighbour.top(); y <= neighbour.bottom(); ++y)
        for (int x = neighbour.left(); x <= neighbour.right(); ++x) {
            const QColor c = page.pixelColor(x, y);
            yellow += c.red() > 150 && c.green() > 150 && c.blue() < 100;
        }
    EXPECT_EQ(yellow, 0) << "the read-out covers band 3";
    // The read-out is drawn (yellow somewhere) and lies inside the plot.
    const chart::Rect readout = Chart(kOut1)->TextLayout().readout;
    EXPECT_FALSE(readout.empty());
    EXPECT_TRUE(readout.left >= 0 && readout.top >= 0 && readout.right <= page.width() && readout.bottom <= page.height());

    // A band at the top edge: its read-out stays inside the plot.
    SetBand(kOut1, 0, 240, 170);  // +12 dB
    window->RefreshAllControls();
    QTest::mouseClick(Button(QStringLiteral("rzbEq1Out1")), Qt::LeftButton);
    Settle();
    const chart::Rect top = Chart(kOut1)->TextLayout().readout;
    EXPECT_GE(top.top, 0);
    EXPECT_LE(top.bottom, page.height());
}

// White label ink on the plot page (handle numbers, "HPF", show-all texts) away from the
// handles (whose light outlines over one another read as white too).
int WhiteInk(const QImage& page, std::initializer_list<QPoint> handles) {
    int n = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            const bool onHandle = std::any_of(handles.begin(), handles.end(), [&](QPoint h) {
                return std::abs(x - h.x()) <= 8 && std::abs(y - h.y()) <= 8;
            });
            n += !onHandle && c.red() > 200 && c.green() > 200 && c.blue() > 200;
        }
    return n;
}

// Band 7 on the high-pass handle: "7" and "HPF" are both whole (their ink adds up to that
// of the two apart, give or take a pixel's blend); with show-all on, no text of these
// handles covers another text or a handle.
TEST_F(ChartDrawingTest, LabelsNearEachOtherDoNotOverlap) {
    ClearBands(kOut1);
    SetCrossovers(kOut1, 70, 8);  // HPF at 100 Hz
    SetBand(kOut1, 6, 120, 72);   // band 7: 0 dB at 105 Hz
    window->RefreshAllControls();
    Show(kOut1);
    const QImage near = Page(kOut1);
    Keep(near, "labels-near");
    const int inkNear = WhiteInk(near, {HandleOnPage(kOut1, 6), HandleOnPage(kOut1, curves::HighPassSlot)});
    SetBand(kOut1, 6, 120, 121);  // band 7 at 320 Hz, apart
    window->RefreshAllControls();
    const QImage apart = Page(kOut1);
    EXPECT_NEAR(inkNear, WhiteInk(apart, {HandleOnPage(kOut1, 6), HandleOnPage(kOut1, curves::HighPassSlot)}), 3);

    SetBand(kOut1, 6, 126, 74);
    SetBand(kOut1, 5, 114, 78);  // band 6 close by too
    window->RefreshAllControls();
    Button(QStringLiteral("vrbEqShowAllOut1"))->click();
    Settle();
    Keep(Page(kOut1), "labels-show-all");
    const ResponsePlot::TextPlaces places = Chart(kOut1)->TextLayout();
    std::vector<std::pair<int, chart::Rect>> texts;
    for (int h = 0; h < chart::kBlockCount; ++h) {
        for (const chart::Rect& r : {places.label[static_cast<std::size_t>(h)], places.showAll[static_cast<std::size_t>(h)]})
            if (!r.empty()) texts.emplace_back(h, r);
    }
    EXPECT_GE(texts.size(), 9u + 2u + 9u - 1u);  // every number, HPF, LPF, show-all texts
    // (The -12 dB bands crowd at the top end: there is no room for all their texts.)
    const auto near7 = [](int h) { return h == 5 || h == 6 || h == curves::HighPassSlot; };
    for (std::size_t i = 0; i < texts.size(); ++i) {
        for (std::size_t j = i + 1; j < texts.size(); ++j) {
            if (!near7(texts[i].first) && !near7(texts[j].first)) continue;
            EXPECT_EQ(chart::OverlapArea(texts[i].second, texts[j].second), 0)
                << "texts of handles " << texts[i].first + 1 << " and " << texts[j].first + 1;
        }
        for (const int h : {5, 6, curves::HighPassSlot}) {
            const QPoint at = HandleOnPage(kOut1, h);
            const chart::Rect glyph{at.x() - 6, at.y() - 6, at.x() + 7, at.y() + 7};
            EXPECT_EQ(chart::OverlapArea(texts[i].second, glyph), 0) << "a text of " << texts[i].first + 1
                                                                     << " covers handle " << h + 1;
        }
    }
}

}  // namespace
}  // namespace merida::test

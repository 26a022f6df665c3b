// The window right and readable: arrows that go the way they point, the block diagram's
// blocks opening their channel, names, typed values, meters that fall back, contrast and
// small screens.

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "controls/ResponsePlot.h"
#include "controls/LevelBar.h"
#include "controls/ClickLabel.h"
#include "protocol/Commands.h"
#include "session/Levels.h"
#include "ui/Theme.h"
#include "ui/pages/DelayPage.h"
#include "tests/gui/GuiFixture.h"

namespace merida::test {
namespace {

class ReadableTest : public WindowTest {
protected:
    void ShowPage(int p) { window->rzbMenuInAClick(p); }
    std::vector<Command> Commands(std::uint8_t c) const {
        std::vector<Command> out;
        for (const Sent& s : sent) {
            if (s.cmd.code == c) out.push_back(s.cmd);
        }
        return out;
    }
};

// The upper arrow of a mixing level raises it, the lower one lowers it; the keyboard's Up
// and Down keys do the same.
TEST_F(ReadableTest, MixingArrowsGoTheWayTheyPoint) {
    ShowPage(page::kMatrix);
    window->show();
    QScrollBar* arrows = Matrix().mixArrows(0, 2);
    QLineEdit* text = Matrix().mixText(0, 2);
    ASSERT_EQ(arrows->objectName(), QStringLiteral("udMixGainAOut3"));
    text->setText(QStringLiteral("-6"));
    emit text->editingFinished();
    ASSERT_EQ(text->text(), QStringLiteral("-6.0dB"));
    sent.clear();
    QTest::mouseClick(arrows, Qt::LeftButton, {}, QPoint(arrows->width() / 2, 3));
    EXPECT_EQ(text->text(), QStringLiteral("-5.9dB"));
    QTest::mouseClick(arrows, Qt::LeftButton, {}, QPoint(arrows->width() / 2, 3));
    EXPECT_EQ(text->text(), QStringLiteral("-5.8dB"));
    QTest::mouseClick(arrows, Qt::LeftButton, {}, QPoint(arrows->width() / 2, arrows->height() - 3));
    EXPECT_EQ(text->text(), QStringLiteral("-5.9dB"));
    EXPECT_EQ(window->model().GetMix(6, 0), 280 - 59);
    EXPECT_EQ(Commands(code::Mix).size(), 3u);
    QTest::keyClick(arrows, Qt::Key_Up);
    EXPECT_EQ(text->text(), QStringLiteral("-5.8dB"));
    QTest::keyClick(arrows, Qt::Key_Down);
    EXPECT_EQ(text->text(), QStringLiteral("-5.9dB"));
}

// Every block of the diagram opens its page on the clicked channel.
TEST_F(ReadableTest, BlocksOpenTheirPageOnTheClickedChannel) {
    struct Case {
        const char* label;
        int page;
        int channel;
    };
    for (const Case c : {Case{"lbMatrixCompOut3", page::kComp, 6}, Case{"lbMatrixPhaseOut4", page::kLimit, 7},
                         Case{"lbMatrixGateInC", page::kGate, 2}, Case{"lbMatrixCompOut8", page::kComp, 11}}) {
        ShowPage(page::kMatrix);
        auto* label = window->Control<ClickLabel>(QLatin1String(c.label));
        ASSERT_NE(label, nullptr) << c.label;
        emit label->clicked();
        ASSERT_EQ(window->currentPage(), c.page) << c.label;
        EXPECT_EQ(DynamicsChannel(c.page), c.channel) << c.label;
        EXPECT_EQ(window->pageAs<DynamicsPage>(c.page)->drawnChannel(), c.channel) << c.label;
    }
    // The Delay page puts the clicked channel's delay text in focus.
    for (const Case c : {Case{"lbMatrixDelayOut5", page::kDelay, 8}, Case{"lbMatrixDelayInB", page::kDelay, 1}}) {
        ShowPage(page::kMatrix);
        emit window->Control<ClickLabel>(QLatin1String(c.label))->clicked();
        ASSERT_EQ(window->currentPage(), c.page) << c.label;
        EXPECT_EQ(window->focusWidget(), window->pageAs<DelayPage>(page::kDelay)->text(c.channel)) << c.label;
    }
}

}  // namespace
}  // namespace merida::test

namespace merida::test {
namespace {

std::vector<LevelBar*> BarsOf(MainWindow& w, const QStringList& names) {
    std::vector<LevelBar*> out;
    for (const QString& name : names) {
        auto* bar = w.Control<LevelBar>(name);
        EXPECT_NE(bar, nullptr) << name.toStdString();
        if (bar != nullptr) out.push_back(bar);
    }
    return out;
}

// A full bar is no clip; a clipping channel marks every copy of its bar, and a click on
// any copy, a meter reset or a disconnect clears them all. Peak ticks go with the reset.
TEST_F(ReadableTest, ClipMarksMeanClippingAndClearOnEveryCopy) {
    window->BuildAllPages();
    const QStringList out3{QStringLiteral("pbLevelOut3"), QStringLiteral("pbLevelBackupOut3"), QStringLiteral("pbLevelCompOut3"),
                           QStringLiteral("pbLevelLimitOut3")};
    const auto bars = BarsOf(*window, out3);
    ASSERT_EQ(bars.size(), 4u);
    MeterFrame frame;
    frame.position.fill(kOutputMeterMax);  // every bar full, none clipping
    window->ShowMeters(frame);
    for (LevelBar* bar : bars) EXPECT_FALSE(bar->Clipped()) << bar->objectName().toStdString();
    EXPECT_FALSE(window->Control<LevelBar>(QStringLiteral("pbLevelInA"))->Clipped());

    // Out3 clips once; the mark stays on every copy (and the dynamics pages' upper bar when
    // it shows Out3) after the level falls.
    frame.clipped[6] = true;
    window->ShowMeters(frame);
    window->ShowMeters(MeterFrame{});
    window->rzbMenuInAClick(page::kComp, 6);
    for (LevelBar* bar : bars) EXPECT_TRUE(bar->Clipped()) << bar->objectName().toStdString();
    EXPECT_TRUE(window->Control<LevelBar>(QStringLiteral("pbLevelCompOut"))->Clipped());
    EXPECT_FALSE(window->Control<LevelBar>(QStringLiteral("pbLevelOut4"))->Clipped());

    // One click on one copy clears them all.
    window->show();
    QTest::mouseClick(bars[2], Qt::LeftButton);
    for (LevelBar* bar : bars) EXPECT_FALSE(bar->Clipped()) << bar->objectName().toStdString();
    EXPECT_FALSE(window->Control<LevelBar>(QStringLiteral("pbLevelCompOut"))->Clipped());

    // A reset (start-up, disconnect) clears marks and ticks.
    window->ShowMeters(frame);
    window->ShowMeters(MeterFrame{});
    EXPECT_GT(bars[1]->PeakCount(), 0);
    window->presenter().ResetMeters();
    for (LevelBar* bar : bars) {
        EXPECT_FALSE(bar->Clipped()) << bar->objectName().toStdString();
        EXPECT_EQ(bar->PeakCount(), 0) << bar->objectName().toStdString();
    }
}

}  // namespace
}  // namespace merida::test

namespace merida::test {
namespace {

QString AccessibleNameOf(QWidget* w) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    return iface != nullptr ? iface->text(QAccessible::Name) : QString();
}

// Labels that show a value are read with it.
TEST_F(ReadableTest, ValueLabelsAreReadWithTheirValues) {
    window->ShowCurrentPreset(QStringLiteral("P03"), QStringLiteral("Bühne 1"));
    window->context().SetUnitId(7);
    // Only shown: this window has no session and no links, so nothing connects anywhere.
    window->context().SetAddress({127, 0, 0, 50});
    struct Case {
        const char* label;
        const char* name;  // UTF-8
    };
    for (const Case c : {Case{"lbPstName", "Current preset: Bühne 1"}, Case{"lbPstNum", "Current preset number: P03"},
                         Case{"lbShowIdNumber", "Unit ID: 7"}, Case{"lbShowIp", "Unit IP address: 127.0.0.50"}}) {
        EXPECT_EQ(AccessibleNameOf(window->Control(QLatin1String(c.label))), QString::fromUtf8(c.name)) << c.label;
    }
    window->SelectLanguage(0);
    EXPECT_EQ(AccessibleNameOf(window->Control(QStringLiteral("lbPstName"))), QString::fromUtf8("当前预设: Bühne 1"));
    window->SelectLanguage(2);
    // The delay page's time read-outs and the diagram's names too.
    window->rzbMenuInAClick(page::kDelay);
    EXPECT_EQ(AccessibleNameOf(window->Control(QStringLiteral("lbFftDelayTimeOut2"))), QStringLiteral("Out2 delay: 0.000ms"));
    window->rzbMenuInAClick(page::kMatrix);
    EXPECT_EQ(AccessibleNameOf(window->Control(QStringLiteral("lbMatrixChNameInB"))), QStringLiteral("InB name: InB"));
}

}  // namespace
}  // namespace merida::test

namespace merida::test {
namespace {

// A renamed channel reads so wherever the channel is named; the page bar keeps its short
// caption with the name as its hint.
TEST_F(ReadableTest, ARenamedChannelIsNamedEverywhere) {
    window->BuildAllPages();
    const ChannelName name{'B', 0xFC, 'h', 'n', 'e', ' ', 'C', 0};  // "Bühne C" in the unit's code page
    window->context().SetChannelNameAndShow(2, name);
    const QString bühne = QString::fromUtf8("Bühne C");
    const QString title = QString::fromUtf8("InC Bühne C");
    window->rzbMenuInAClick(2);
    auto* heading = window->Control<QLabel>(QStringLiteral("lbFftChannelInC"));
    EXPECT_EQ(heading->toolTip(), title);
    EXPECT_TRUE(heading->text().startsWith(QStringLiteral("InC B"))) << heading->text().toStdString();
    EXPECT_EQ(Text(QStringLiteral("rzbMenuInC")), QStringLiteral("InC"));
    EXPECT_EQ(Button(QStringLiteral("rzbMenuInC"))->toolTip(), bühne);
    // Strips and columns on Gain, Gate and Delay; the routing buttons of every output.
    EXPECT_EQ(Text(QStringLiteral("lbGainBackupNameInC")), bühne);
    EXPECT_EQ(Text(QStringLiteral("lbGateInC")), bühne);
    EXPECT_EQ(Text(QStringLiteral("lbDelayNameInC")), bühne);
    EXPECT_EQ(window->pageAs<DelayPage>(page::kDelay)->speakerName(2)->text(), bühne);
    for (int o = 1; o <= 8; ++o) {
        EXPECT_EQ(Text(QStringLiteral("rzbCMatrixOut%1").arg(o)), bühne) << o;
        EXPECT_EQ(Button(QStringLiteral("rzbCMatrixOut%1").arg(o))->toolTip(), title) << o;
    }
    EXPECT_EQ(Text(QStringLiteral("rzbAMatrixOut1")), QStringLiteral("InA"));
    // The other inputs' overlay toggles name it in their hint; assistive technology hears it.
    EXPECT_EQ(Button(QStringLiteral("vrbShowCInA"))->toolTip(), title);
    EXPECT_TRUE(window->Control(QStringLiteral("isGainInC"))->accessibleName().contains(bühne));
    EXPECT_TRUE(window->Control(QStringLiteral("isGainBackupInC"))->accessibleName().contains(bühne));
    EXPECT_TRUE(window->Control(QStringLiteral("rzbCMatrixOut4"))->accessibleName().contains(bühne));
    // The dynamics heading names it once it shows InC.
    window->rzbMenuInAClick(page::kGate, 2);
    EXPECT_EQ(Text(QStringLiteral("lbHeadGateIn")), title);
    // The link and copy dialogs.
    window->dialogs().Exec(DialogId::Link);
    EXPECT_EQ(window->dialogs().Get(DialogId::Link)->findChild<QLabel*>(QStringLiteral("lbLinkRowInC"))->text(), title);
    window->dialogs().Close(DialogId::Link);
    window->dialogs().Exec(DialogId::Copy);
    EXPECT_EQ(window->dialogs().Get(DialogId::Copy)->findChild<QComboBox*>(QStringLiteral("cbInSource"))->itemText(2), title);
    window->dialogs().Close(DialogId::Copy);
}

}  // namespace
}  // namespace merida::test

namespace merida::test {
namespace {

// The gain boxes take typed values with the band editor's rules: a unit, a comma as the
// decimal separator, out-of-range values brought to the limit with the text rewritten.
TEST_F(ReadableTest, GainBoxesTakeTypedValues) {
    struct Case {
        const char* typed;
        int position;
        const char* shown;
    };
    for (const char* name : {"cvdGainBackupInB", "cvdGainInB"}) {
        window->rzbMenuInAClick(name == std::string("cvdGainInB") ? 1 : page::kGain);
        auto* box = window->Control<QLineEdit>(QLatin1String(name));
        ASSERT_NE(box, nullptr) << name;
        EXPECT_FALSE(box->isReadOnly());
        for (const Case c : {Case{"-3,5", -35, "-3.5dB"}, Case{"+4 dB", 40, "+4.0dB"}, Case{"20", 120, "+12.0dB"},
                             Case{"-70dB", -280, "-60.0dB"}, Case{"-25.7", -211, "-25.5dB"}, Case{"abc", -211, "-25.5dB"},
                             Case{"1,2,5", -211, "-25.5dB"}}) {
            box->setText(QLatin1String(c.typed));
            emit box->editingFinished();
            EXPECT_EQ(window->model().GetGain(1), c.position + 280) << name << ' ' << c.typed;
            EXPECT_EQ(box->text(), QLatin1String(c.shown)) << name << ' ' << c.typed;
        }
    }
    // The mixing levels read a comma the same way.
    window->rzbMenuInAClick(page::kMatrix);
    QLineEdit* mix = Matrix().mixText(1, 0);
    mix->setText(QStringLiteral("-3,5"));
    emit mix->editingFinished();
    EXPECT_EQ(mix->text(), QStringLiteral("-3.5dB"));
}

}  // namespace
}  // namespace merida::test

namespace merida::test {
namespace {

// Text on its background reaches WCAG AA (4.5:1) everywhere the theme puts it.
TEST(Theme, EveryTextPairReachesWcagAa) {
    EXPECT_NEAR(theme::Contrast(Qt::white, Qt::black), 21.0, 1e-9);
    EXPECT_NEAR(theme::Contrast(QColor(0x77, 0x77, 0x77), Qt::white), 4.48, 0.01);
    for (const theme::TextPair& p : theme::TextPairs()) {
        EXPECT_GE(theme::Contrast(p.text, p.background), 4.5) << p.what;
    }
}

}  // namespace
}  // namespace merida::test

namespace merida::test {
namespace {

// The Matrix page's output rows are evenly spaced; the BYPASS overlay keeps its place when
// the chart grows and uses the window's font.
TEST_F(ReadableTest, OutputRowsEvenAndBypassOverlayFollowsTheChart) {
    window->rzbMenuInAClick(page::kMatrix);
    for (const QSize size : {QSize(1125, 727), QSize(1500, 950)}) {
        window->resize(size);
        window->FormResize(size.width(), size.height());
        std::vector<int> tops;
        for (int o = 1; o <= 8; ++o) tops.push_back(window->Control(QStringLiteral("pnMatrixRowOut%1").arg(o))->y());
        for (std::size_t k = 2; k < tops.size(); ++k)
            EXPECT_NEAR(tops[k] - tops[k - 1], tops[1] - tops[0], 1) << size.width() << " row " << k + 1;
    }
    ResponsePlot chart;
    chart.resize(600, 300);
    ShowBypassOverlay(chart, true);
    EXPECT_EQ(chart.TextOverlayAt(), QPoint(200, 75));
    chart.resize(900, 400);
    EXPECT_EQ(chart.TextOverlayAt(), QPoint(300, 100));
    EXPECT_EQ(chart.TextOverlayFont(), QGuiApplication::font().family());
}

}  // namespace
}  // namespace merida::test

namespace merida::test {
namespace {

// A 1280 x 640 client area: no scroll bars; the charts give up height, the lower page,
// the preset bar and the connection button stay whole inside the window; from the design
// size up the layout is the specified one.
TEST_F(ReadableTest, SmallScreensKeepEverythingInTheWindow) {
    window->BuildAllPages();
    auto chart = [&] { return window->findChild<QWidget*>(QStringLiteral("pnChartOut1")); };
    ASSERT_NE(chart(), nullptr);
    const int designChart = chart()->height();
    window->resize(1280, 640);
    window->FormResize(1280, 640);
    auto* scroll = window->findChild<QScrollArea*>(QStringLiteral("ScrollBox"));
    EXPECT_EQ(scroll->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(scroll->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    auto* form = window->findChild<QWidget*>(QStringLiteral("fmMainForm"));
    ASSERT_NE(form, nullptr);
    const int menu = window->menuBar()->sizeHint().height();
    EXPECT_LE(form->height(), 640 - menu + 1);
    for (const char* name : {"rzgPresetBar", "rzbMenuLink", "rzgParamGain", "rzgParamOut1", "rzgParamMatrix", "rzgParamDelay"}) {
        auto* w = window->findChild<QWidget*>(QLatin1String(name));
        ASSERT_NE(w, nullptr) << name;
        const QRect inForm(w->mapTo(form, QPoint(0, 0)), w->size());
        EXPECT_TRUE(QRect(QPoint(0, 0), form->size()).contains(inForm)) << name;
    }
    EXPECT_LT(chart()->height(), designChart);
    EXPECT_GT(chart()->height(), 120);
    // Matrix output blocks never overlap; delay lines stay inside their panel.
    window->rzbMenuInAClick(page::kMatrix);
    for (int o = 1; o < 8; ++o) {
        auto* a = window->findChild<QWidget*>(QStringLiteral("pnMatrixRowOut%1").arg(o));
        auto* b = window->findChild<QWidget*>(QStringLiteral("pnMatrixRowOut%1").arg(o + 1));
        ASSERT_TRUE(a != nullptr && b != nullptr);
        EXPECT_LE(a->geometry().bottom(), b->geometry().top()) << o;
    }
    QWidget* lastLine = window->pageAs<DelayPage>(page::kDelay)->line(11);
    EXPECT_LE(lastLine->geometry().bottom(), lastLine->parentWidget()->height()) << "Out8's delay line";
    // Back at the design size: the design layout.
    window->resize(kDesignWidth, kDesignHeight);
    window->FormResize(kDesignWidth, kDesignHeight);
    EXPECT_EQ(chart()->height(), designChart);
}

}  // namespace
}  // namespace merida::test

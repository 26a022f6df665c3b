// The Gate, Comp and Limit pages: typing, sliders, arrows, linked outputs, the curve on
// display, meters and lamps, and their layout in both languages; then the same controls
// against merida-sim on 127.0.0.1, read back from the unit.

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <functional>
#include <optional>

#include "controls/LevelBar.h"
#include "controls/DynamicsPlot.h"
#include "link/qt/QtScheduler.h"
#include "model/DynamicsValues.h"
#include "model/PresetFile.h"
#include "protocol/Commands.h"
#include "session/Session.h"
#include "tests/gui/GuiFixture.h"
#include "tests/gui/SimFixture.h"
#include "app/editor/EditorLinks.h"
#include "ui/dialogs/ConnectDialog.h"

namespace merida::test {
namespace {

// Fixture for the dynamics pages: it finds the window's controls by object name, types as a user
// does, drags slider handles and counts the commands recorded in sent by code and channel. Channel
// numbers used below: inputs A, B and C are 0, 1 and 2, and output n is n + 3, so Out1 is 4 and
// Out8 is 11.
class DynamicsTest : public WindowTest {
protected:
    template <typename T = QWidget>
    T* W(const QString& name) const {
        // A missing control fails the current test with its name but is still returned as null.
        T* w = window->Control<T>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    // Types into a text and leaves it with Enter, as a user does.
    void Type(const QString& name, const QString& text) {
        auto* edit = W<QLineEdit>(name);
        edit->setFocus();
        // Selecting everything first makes the typed text replace the old value instead of adding
        // to it; Return then commits it.
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    // Drags a slider's handle by dy pixels with the mouse (the window must be shown).
    static void DragHandle(QSlider* slider, int dy) {
        // The option mirrors the slider's range, value and orientation, so the style reports where
        // the handle is actually drawn.
        QStyleOptionSlider option;
        option.initFrom(slider);
        option.orientation = slider->orientation();
        option.minimum = slider->minimum();
        option.maximum = slider->maximum();
        option.sliderPosition = option.sliderValue = slider->value();
        option.upsideDown = !slider->invertedAppearance();  // vertical sliders grow upwards
        const QPoint handle =
            slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider).center();
        const int before = slider->value();
        QTest::mousePress(slider, Qt::LeftButton, {}, handle);
        // Pressing on the handle itself must not move the value; a press beside it would page-step
        // instead.
        EXPECT_EQ(slider->value(), before) << "pressed beside the handle";
        // Moving and then releasing at the same offset makes one drag; the value it lands on
        // depends on the style and the slider's pixel size.
        QTest::mouseMove(slider, handle + QPoint(0, dy));
        QTest::mouseRelease(slider, Qt::LeftButton, {}, handle + QPoint(0, dy));
    }
    QString EditText(const QString& name) const { return W<QLineEdit>(name)->text(); }
    // Counts sent commands with the given code whose first data byte is the channel; commands with
    // no data never count.
    int CommandsFor(std::uint8_t code, int ch) const {
        int n = 0;
        for (const Sent& s : sent) n += s.cmd.code == code && !s.cmd.data.empty() && s.cmd.data[0] == ch ? 1 : 0;
        return n;
    }
    DynamicsPage& Page(int p) const { return *window->pageAs<DynamicsPage>(p); }
    // Copies the page plot's points into CurvePoints, so they compare equal with the model's curve
    // functions.
    std::vector<CurvePoint> Drawn(int p) const {
        std::vector<CurvePoint> out;
        for (const xyplot::Point& pt : Page(p).plot()->Curve()) out.push_back({pt.x, pt.y});
        return out;
    }
    static std::vector<CurvePoint> Points(const TransferCurve& c) { return {c.Points().begin(), c.Points().end()}; }
};

TEST_F(DynamicsTest, TypedValuesSetTheControlAndSendTheWholeRecordOnce) {
    // Output 1 is channel 4, so the Comp commands for channel 4 are the ones the cases count.
    window->rzbMenuInAClick(page::kComp);
    struct Case {
        const char* field;
        const char* typed;
        const char* shown;
        int commands;  // compressor commands for output 1
    };
    // Cases run in order, each starting from the value the previous one left. Text that gives the
    // value already held sends nothing (4 after 1:4, 7dB after 7), and text that cannot be read
    // keeps the old value (2:4, abc). Other values are stepped or clamped: 2.2 shows 1:2.5, 30
    // shows Limit, 3.3 shows +3.0dB, 25 stops at +20.0dB, -12.7 gives -12.5dB, attack 0 gives 1ms
    // and release 5000 stops at 3000ms.
    const Case cases[] = {
        {"cvdCompRatioOut1", "1:4", "1:4.0", 1},  {"cvdCompRatioOut1", "4", "1:4.0", 0},
        {"cvdCompRatioOut1", "2.2", "1:2.5", 1},  {"cvdCompRatioOut1", "30", "Limit", 1},
        {"cvdCompRatioOut1", "2:4", "Limit", 0},  {"cvdCompKneeOut1", "3", "3dB", 1},
        {"cvdCompKneeOut1", "7", "7dB", 1},       {"cvdCompKneeOut1", "7dB", "7dB", 0},
        {"cvdCompKneeOut1", "7.", "7dB", 0},      {"cvdCompThresholdOut1", "3.3", "+3.0dB", 1},
        {"cvdCompThresholdOut1", "25", "+20.0dB", 1}, {"cvdCompThresholdOut1", "-12.7", "-12.5dB", 1},
        {"cvdCompThresholdOut1", "abc", "-12.5dB", 0}, {"cvdCompAttackOut1", "0", "1ms", 1},
        {"cvdCompReleaseOut1", "5000", "3000ms", 1},
    };
    for (const Case& c : cases) {
        sent.clear();
        Type(QLatin1String(c.field), QLatin1String(c.typed));
        EXPECT_EQ(EditText(QLatin1String(c.field)), QLatin1String(c.shown)) << c.field << " " << c.typed;
        EXPECT_EQ(CommandsFor(code::Comp, 4), c.commands) << c.field << " " << c.typed;
        // Nothing else is sent: each accepted change goes out as exactly one compressor command.
        EXPECT_EQ(sent.size(), static_cast<std::size_t>(c.commands)) << c.typed;
    }
    // Stored forms: the threshold is 180 plus twice the dB, so -12.5 dB is 180 - 25 = 155, and
    // times are stored as ms minus 1, so 1ms is 0 and 3000ms is 2999; ratio 15 is Limit and the
    // knee is in dB.
    const CompParams comp = window->model().GetComp(4);
    EXPECT_EQ(comp.ratio, 15);
    EXPECT_EQ(comp.knee, 7);
    EXPECT_EQ(comp.threshold, 180 - 25);
    EXPECT_EQ(comp.attack, 0);
    EXPECT_EQ(comp.release, 2999);
    // The arrows and slider hold the typed values.
    EXPECT_EQ(W<QSpinBox>(QStringLiteral("udCompRatioOut1"))->value(), 15);
    // The slider counts half-dB steps without the 180 offset, so -12.5 dB is -25.
    EXPECT_EQ(W<QSlider>(QStringLiteral("isCompThresholdOut1"))->value(), -25);

    // The gate stops at 0 dB; times keep their leading whole number.
    window->rzbMenuInAClick(page::kGate);
    // A gate threshold of 10 is clamped to +0.0dB, stored as 180; hold 12.9 keeps 12 ms, stored as
    // 11, which is the record's third field.
    Type(QStringLiteral("cvdGateThresholdInB"), QStringLiteral("10"));
    EXPECT_EQ(EditText(QStringLiteral("cvdGateThresholdInB")), QStringLiteral("+0.0dB"));
    Type(QStringLiteral("cvdGateHoldInB"), QStringLiteral("12.9"));
    EXPECT_EQ(EditText(QStringLiteral("cvdGateHoldInB")), QStringLiteral("12ms"));
    EXPECT_EQ(window->model().GetGate(1), (GateParams{0, 99, 11, 180}));
    // Editing input B's gate shows its curve at once.
    EXPECT_EQ(Page(page::kGate).drawnChannel(), 1);
    EXPECT_EQ(Drawn(page::kGate), Points(GateCurve(180)));
    // Input B is channel 1, and that is the channel the page draws and names.
    EXPECT_EQ(Text(QStringLiteral("lbGateName")), QStringLiteral("InB  Gate"));
    EXPECT_EQ(Text(QStringLiteral("lbHeadGateIn")), QStringLiteral("InB"));

    // Limiter knee and threshold.
    window->rzbMenuInAClick(page::kLimit);
    Type(QStringLiteral("cvdLimitKneeOut8"), QStringLiteral("15"));
    // Knee 15 stops at 12dB, and -6 dB is stored as 180 - 12 = 168 for output 8, channel 11.
    Type(QStringLiteral("cvdLimitThresholdOut8"), QStringLiteral("-6"));
    EXPECT_EQ(EditText(QStringLiteral("cvdLimitKneeOut8")), QStringLiteral("12dB"));
    EXPECT_EQ(window->model().GetLimit(11).knee, 12);
    EXPECT_EQ(window->model().GetLimit(11).threshold, 168);
    // The limit curve is drawn on a later tick, so the check waits for it.
    QTRY_COMPARE(Page(page::kLimit).drawnChannel(), 11);
    EXPECT_EQ(Drawn(page::kLimit), Points(LimitCurve(168, 12)));
}

// The ratio and knee arrows take the arrow keys but no typing: digits typed into them
// change nothing (their text is hidden); the value is typed into the text beside them.
TEST_F(DynamicsTest, RatioArrowsStepWithKeysButTakeNoTyping) {
    // The window is shown so the spin box can take focus and keys.
    window->show();
    window->rzbMenuInAClick(page::kComp);
    auto* arrows = W<QSpinBox>(QStringLiteral("udCompRatioOut2"));
    arrows->setFocus();
    const int before = arrows->value();
    sent.clear();
    QTest::keyClicks(arrows, QStringLiteral("9"));
    QTest::keyClick(arrows, Qt::Key_Return);  // Enter re-announces the value: nothing to send
    EXPECT_EQ(arrows->value(), before);
    EXPECT_EQ(CommandsFor(code::Comp, 5), 0);
    // Up steps the ratio by one, stores it in the model for output 2 (channel 5) and rewrites the
    // text beside the arrows.
    QTest::keyClick(arrows, Qt::Key_Up);
    EXPECT_EQ(arrows->value(), before + 1);
    EXPECT_EQ(window->model().GetComp(5).ratio, before + 1);
    EXPECT_EQ(EditText(QStringLiteral("cvdCompRatioOut2")), QString::fromStdString(FormatRatio(before + 1)));
}

TEST_F(DynamicsTest, ALinkedPairMovesTogetherWithOneCommandForTheEditedOutput) {
    {
        // Inside this scope, model changes send nothing. Output 1's channel gets link word 0x3 and
        // output 2's is cleared; below, outputs 1 and 2 then move together while output 3 stays
        // put.
        SuppressSending quiet(window->model());
        window->model().SetLinkWord(4, 0x3);
        window->model().SetLinkWord(5, 0);
    }
    // The controls are refreshed so they show the link state that was set quietly in the model.
    window->RefreshAllControls();
    window->rzbMenuInAClick(page::kComp);
    window->show();
    // The drag needs a window on screen, so the test waits until it is exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    auto* slider = W<QSlider>(QStringLiteral("isCompThresholdOut2"));
    sent.clear();
    // The handle dragged down from the top (+20 dB) by a quarter of the slider, then
    // PageDown to a known position (the drag's own position depends on the style).
    DragHandle(slider, slider->height() / 4);
    // The handle started at the top, 40 (+20 dB), and moved down.
    EXPECT_LT(slider->value(), 30);
    EXPECT_EQ(W<QSlider>(QStringLiteral("isCompThresholdOut1"))->value(), slider->value());
    // The edited output, channel 5, becomes the page's channel and is the only one to get
    // commands; its partner is updated locally.
    EXPECT_EQ(Page(page::kComp).channel(), 5);
    EXPECT_GE(CommandsFor(code::Comp, 5), 1);
    EXPECT_EQ(CommandsFor(code::Comp, 4), 0);
    // The slider is put back at the top with setValue and sent is then cleared, so PageDown's
    // effect is counted alone.
    slider->setValue(40);
    sent.clear();
    QTest::keyClick(slider, Qt::Key_PageDown);
    // PageDown steps 10, which is 5 dB: 30 shows +15.0dB and stores 180 + 30 = 210 for both linked
    // outputs, while output 3 keeps 40.
    EXPECT_EQ(slider->value(), 30);
    EXPECT_EQ(W<QSlider>(QStringLiteral("isCompThresholdOut1"))->value(), 30);
    EXPECT_EQ(EditText(QStringLiteral("cvdCompThresholdOut1")), QStringLiteral("+15.0dB"));
    EXPECT_EQ(EditText(QStringLiteral("cvdCompThresholdOut2")), QStringLiteral("+15.0dB"));
    EXPECT_EQ(W<QSlider>(QStringLiteral("isCompThresholdOut3"))->value(), 40);
    // One command in all, for the edited output's channel 5.
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_EQ(CommandsFor(code::Comp, 5), 1);
    EXPECT_EQ(window->model().GetComp(4).threshold, 210);
    EXPECT_EQ(window->model().GetComp(5).threshold, 210);
    // Output 2's curve, drawn on the display timer's tick.
    QTRY_COMPARE(Text(QStringLiteral("lbCompName")), QStringLiteral("Out2  RMS Compressor"));
    EXPECT_EQ(Page(page::kComp).drawnChannel(), 5);

    // Arrows follow the group too.
    sent.clear();
    // Output 1's ratio arrow moves both linked outputs to 1, shown as 1:1.1; output 1 is the
    // edited one, so its channel 4 gets the single command.
    QTest::keyClick(W<QSpinBox>(QStringLiteral("udCompRatioOut1")), Qt::Key_Up);
    EXPECT_EQ(EditText(QStringLiteral("cvdCompRatioOut2")), QStringLiteral("1:1.1"));
    EXPECT_EQ(W<QSpinBox>(QStringLiteral("udCompRatioOut2"))->value(), 1);
    EXPECT_EQ(CommandsFor(code::Comp, 4), 1);
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(DynamicsTest, MouseDownOnAColumnShowsItsCurveAndTheRefreshShowsTheFirstChannel) {
    // Start-up: the construction's curves, not redrawn by the start-up refresh.
    EXPECT_EQ(Drawn(page::kGate), Points(DefaultGateCurve()));
    EXPECT_EQ(Drawn(page::kComp), Points(UnityCurve()));
    {
        SuppressSending quiet(window->model());
        // Output 3 (channel 6) and output 1 (channel 4) are given records quietly; CompCurve takes
        // their threshold, knee and ratio, in that order.
        window->model().SetComp(6, CompParams{9, 49, 499, 4, 160});
        window->model().SetComp(4, CompParams{15, 49, 499, 2, 200});
    }
    window->rzbMenuInAClick(page::kComp);
    // Pressing on a column's label selects and draws that output without sending anything.
    QTest::mousePress(W<QLabel>(QStringLiteral("lbCompOut3")), Qt::LeftButton);
    EXPECT_EQ(Page(page::kComp).drawnChannel(), 6);
    EXPECT_EQ(Drawn(page::kComp), Points(CompCurve(160, 4, 9)));
    EXPECT_EQ(Text(QStringLiteral("lbHeadCompOut")), QStringLiteral("Out3"));
    EXPECT_TRUE(sent.empty());
    // The language switch keeps the channel shown.
    window->SelectLanguage(0);
    EXPECT_TRUE(Text(QStringLiteral("lbCompName")).startsWith(QStringLiteral("Out3  ")));
    window->SelectLanguage(2);

    // A full refresh sends nothing and redraws the first output, channel 4, from its record's 200,
    // 2 and 15.
    window->RefreshAllControls();
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(Page(page::kComp).drawnChannel(), 4);
    EXPECT_EQ(Drawn(page::kComp), Points(CompCurve(200, 2, 15)));
    // Ratio 9 shows 1:4.0, and the stored attack 49 shows as 50ms with a leading space.
    EXPECT_EQ(EditText(QStringLiteral("cvdCompRatioOut3")), QStringLiteral("1:4.0"));
    EXPECT_EQ(EditText(QStringLiteral("cvdCompAttackOut3")), QStringLiteral(" 50ms"));
}

TEST_F(DynamicsTest, MetersFeedTheColumnsAndTheShownChannel) {
    MeterFrame frame;
    // position is indexed by channel: 9 for input A, 8 for output 1, 2 for output 2 and 5 for
    // output 8. The compressor and limiter lamps are indexed from output 1 at 0, so [1] is output
    // 2 and [7] is output 8.
    frame.position = {9, 3, 0, 0, 8, 2, 0, 0, 0, 0, 0, 5};
    frame.compressor[1] = true;
    frame.limiter[7] = true;
    window->ShowMeters(frame);
    EXPECT_EQ(W<LevelBar>(QStringLiteral("pbLevelGateInA"))->Position(), 9);
    // The unsuffixed bars repeat the page's shown channel, and the gate page starts on input A.
    EXPECT_EQ(W<LevelBar>(QStringLiteral("pbLevelGateIn"))->Position(), 9);  // input A shown
    EXPECT_EQ(W<LevelBar>(QStringLiteral("pbLevelCompOut1"))->Position(), 8);
    EXPECT_EQ(W<LevelBar>(QStringLiteral("pbLimitCompOut2"))->Position(), 1);
    EXPECT_EQ(W<LevelBar>(QStringLiteral("pbLimitCompOut1"))->Position(), 0);
    EXPECT_EQ(W<LevelBar>(QStringLiteral("pbLimitLimitOut8"))->Position(), 1);
    EXPECT_EQ(W<LevelBar>(QStringLiteral("pbLimitCompOut8"))->Position(), 0);
    EXPECT_EQ(W<LevelBar>(QStringLiteral("pbLevelLimitOut8"))->Position(), 5);
    // The compressor page's shown lamp is off before output 2 is selected.
    EXPECT_EQ(W<LevelBar>(QStringLiteral("pbLimitCompOut"))->Position(), 0);

    window->rzbMenuInAClick(page::kComp);
    // Selecting output 2 and then feeding the same frame makes the shown lamp and level repeat
    // output 2's values, 1 and 2.
    QTest::mousePress(W<QLabel>(QStringLiteral("lbCompOut2")), Qt::LeftButton);
    window->ShowMeters(frame);
    EXPECT_EQ(W<LevelBar>(QStringLiteral("pbLimitCompOut"))->Position(), 1);
    EXPECT_EQ(W<LevelBar>(QStringLiteral("pbLevelCompOut"))->Position(), 2);
    // An empty frame clears every lamp and level.
    window->ShowMeters(MeterFrame{});
    EXPECT_EQ(W<LevelBar>(QStringLiteral("pbLimitCompOut"))->Position(), 0);
    EXPECT_EQ(W<LevelBar>(QStringLiteral("pbLevelGateInA"))->Position(), 0);
}

TEST_F(DynamicsTest, AWindowClosedWhileATextIsBeingTypedIntoGoesQuietly) {
    window->rzbMenuInAClick(page::kComp);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    auto* edit = W<QLineEdit>(QStringLiteral("cvdCompKneeOut2"));
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("5"));
    // No checks follow: the test passes when destroying the window with a text still being typed
    // into returns normally.
    window.reset();  // the text loses its focus while the window goes
}

// Where a label's or text's characters land inside it.
QRect TextRect(const QWidget* w) {
    QString text;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    // Labels use their full contents rectangle; edits lose two pixels on each side for the frame.
    QRect box = w->contentsRect();
    if (auto* label = qobject_cast<const QLabel*>(w)) {
        text = label->text();
        align = label->alignment();
    } else if (auto* edit = qobject_cast<const QLineEdit*>(w)) {
        text = edit->text();
        align = edit->alignment();
        box = box.adjusted(2, 0, -2, 0);  // the frame
    }
    // Empty text gives an empty rectangle, which the callers skip.
    if (text.isEmpty()) return {};
    const QSize size(w->fontMetrics().horizontalAdvance(text), w->fontMetrics().height());
    // The text's width and height are placed in the box by the widget's alignment, then moved into
    // window coordinates so rectangles from different panels can be compared.
    return QStyle::alignedRect(Qt::LeftToRight, align, size, box).translated(w->mapTo(w->window(), QPoint()));
}

TEST_F(DynamicsTest, NoTextIsClippedOrCoveredInEitherLanguage) {
    // Each page is checked in both languages, since text widths change with the language.
    for (const int language : {2, 0}) {
        window->SelectLanguage(language);
        for (const int p : {page::kGate, page::kComp, page::kLimit}) {
            window->rzbMenuInAClick(p);
            // The widest values every text can show.
            for (QLineEdit* edit : Page(p).lower()->findChildren<QLineEdit*>()) {
                const QString name = edit->objectName();
                if (name.contains(QLatin1String("Threshold"))) edit->setText(QStringLiteral("-90.0dB"));
                if (name.contains(QLatin1String("Release"))) edit->setText(QStringLiteral("3000ms"));
                if (name.contains(QLatin1String("Ratio"))) edit->setText(QStringLiteral("Limit"));
                if (name.contains(QLatin1String("Knee"))) edit->setText(QStringLiteral("12dB"));
            }
            // Rectangles of the texts already checked on this page; each new one must overlap none
            // of them.
            std::vector<std::pair<QString, QRect>> texts;
            for (QFrame* panel : {Page(p).upper(), Page(p).lower()}) {
                for (QWidget* w : panel->findChildren<QWidget*>()) {
                    if (!qobject_cast<QLabel*>(w) && !qobject_cast<QLineEdit*>(w)) continue;
                    // A spin box's own line edit is skipped, since its text is hidden.
                    if (qobject_cast<QSpinBox*>(w->parentWidget())) continue;
                    const QRect r = TextRect(w);
                    if (r.isEmpty()) continue;
                    // The widget's contents box in window coordinates, the same frame that
                    // TextRect returns.
                    const QRect box = w->contentsRect().translated(w->mapTo(w->window(), QPoint()));
                    EXPECT_TRUE(box.contains(r)) << "clipped: " << w->objectName().toStdString() << " \""
                                                 << TextRect(w).width() << " in " << box.width() << "\" lang " << language;
                    for (const auto& [other, rect] : texts)
                        EXPECT_FALSE(rect.intersects(r)) << w->objectName().toStdString() << " covers " << other.toStdString();
                    texts.emplace_back(w->objectName(), r);
                }
            }
            // Finding more than 40 texts shows the scan reached the page's labels and edits.
            EXPECT_GT(texts.size(), 40u);
        }
    }
}

// The sliders' captions stand in one row, each over its own slider's text box.
TEST_F(DynamicsTest, SliderCaptionsStandInOneRowOverTheirColumns) {
    for (const int language : {2, 0}) {
        window->SelectLanguage(language);
        for (const int p : {page::kGate, page::kComp, page::kLimit}) {
            window->rzbMenuInAClick(p);
            std::vector<int> tops;
            for (QSlider* slider : Page(p).lower()->findChildren<QSlider*>()) {
                // The caption and the text share the slider's stem, with the prefixes lb and cvd.
                const QString stem = slider->objectName().mid(2);  // "isGateAttackInA" -> "GateAttackInA"
                auto* caption = Page(p).lower()->findChild<QLabel*>(QStringLiteral("lb") + stem);
                auto* text = Page(p).lower()->findChild<QLineEdit*>(QStringLiteral("cvd") + stem);
                ASSERT_TRUE(caption != nullptr && text != nullptr) << stem.toStdString();
                tops.push_back(caption->y());
                // TextRect is in window coordinates; taking off the caption's window offset and
                // adding its position gives coordinates comparable with the text box's geometry.
                const QRect r = TextRect(caption).translated(-caption->mapTo(caption->window(), QPoint()) + caption->pos());
                const int centre = r.center().x();
                EXPECT_TRUE(centre >= text->x() && centre <= text->geometry().right())
                    << stem.toStdString() << " caption centred at " << centre << ", its text box " << text->x() << "..."
                    << text->geometry().right() << " lang " << language;
            }
            ASSERT_FALSE(tops.empty());
            // Every caption on the page must stand at the first caption's top.
            EXPECT_TRUE(std::all_of(tops.begin(), tops.end(), [&](int t) { return t == tops.front(); }))
                << "captions staggered on page " << p << " lang " << language;
        }
    }
}

// ---- Against the virtual unit ---------------------------------------------------------

class DynamicsUnitTest : public DynamicsTest {
protected:
    // Nothing is built at set-up: Start makes the window once the simulator's port is known.
    void SetUp() override {}
    // The window is given pointers to the scheduler and links, which are members destroyed after
    // TearDown, so the window goes first.
    void TearDown() override { window.reset(); }

    void Start(quint16 port) {
        links.emplace(scheduler, nullptr, [port] {
            NetworkSettings a;
            a.octets = {127, 0, 0, 1};
            a.port = port;
            return a;
        });
        links->SetSystemSerialPorts(false);
        MainWindow::Options options;
        options.scheduler = &scheduler;
        options.links = &*links;
        Make(options);
        // The window's context is given the same loopback address.
        window->context().SetAddress({127, 0, 0, 1});
        window->show();
    }

    QtScheduler scheduler;
    // Optional, so it can be built in Start with the port, after the scheduler it refers to.
    std::optional<EditorLinks> links;
};

TEST_F(DynamicsUnitTest, TheUnitHoldsWhatThePagesSetAndTheLampsFollowIt) {
    Simulator sim({QStringLiteral("--verbose")});
    // A port of 0 means the simulator process did not start.
    ASSERT_NE(sim.port(), 0) << "merida-sim did not start";
    Start(sim.port());
    // Level polling running shows the session is online.
    ASSERT_TRUE(WaitFor([&] { return window->session()->IsLevelPolling(); }));

    // The tone through a compressor with a low threshold: its lamp lights, and goes dark
    // again with the ratio back at 1:1.0.
    window->rzbMenuInAClick(page::kComp);
    window->session()->SetTestTone(3, 10);
    // At -90 dB with 1:4 the compressor works on the tone, so output 1's lamp and the page's shown
    // lamp light.
    Type(QStringLiteral("cvdCompThresholdOut1"), QStringLiteral("-90"));
    Type(QStringLiteral("cvdCompRatioOut1"), QStringLiteral("1:4"));
    auto* lamp = W<LevelBar>(QStringLiteral("pbLimitCompOut1"));
    EXPECT_TRUE(WaitFor([&] { return lamp->Position() == 1; }));
    EXPECT_EQ(W<LevelBar>(QStringLiteral("pbLimitCompOut"))->Position(), 1);
    // 1 is read as ratio 1:1.0, and with no compression the lamp goes dark again.
    Type(QStringLiteral("cvdCompRatioOut1"), QStringLiteral("1"));
    EXPECT_EQ(EditText(QStringLiteral("cvdCompRatioOut1")), QStringLiteral("1:1.0"));
    EXPECT_TRUE(WaitFor([&] { return lamp->Position() == 0; }));
    window->session()->SetTestTone(0, 0);

    // Outputs 3 and 4 linked; a threshold moved on output 4, a typed ratio and knee.
    window->model().SetLinkWord(6, 0x0C);
    window->model().SetLinkWord(7, 0);
    window->RefreshAllControls();
    sent.clear();
    auto* slider = W<QSlider>(QStringLiteral("isCompThresholdOut4"));
    DragHandle(slider, slider->height() / 3);
    // The dragged value is kept to predict the stored threshold, 180 plus this value.
    const int dragged = slider->value();
    EXPECT_LT(dragged, 40);
    const int dragCommands = CommandsFor(code::Comp, 7);
    EXPECT_GE(dragCommands, 1);
    Type(QStringLiteral("cvdCompRatioOut4"), QStringLiteral("2.2"));
    Type(QStringLiteral("cvdCompKneeOut4"), QStringLiteral("6"));
    // The typed ratio and knee add exactly one command each for output 4 (channel 7); output 3
    // gets none, yet its controls follow.
    EXPECT_EQ(CommandsFor(code::Comp, 7), dragCommands + 2);
    EXPECT_EQ(CommandsFor(code::Comp, 6), 0);
    EXPECT_EQ(W<QSlider>(QStringLiteral("isCompThresholdOut3"))->value(), dragged);
    EXPECT_EQ(EditText(QStringLiteral("cvdCompKneeOut3")), QStringLiteral("6dB"));

    window->rzbMenuInAClick(page::kGate);
    // Input C's gate gets hold 250 ms and threshold -40.5 dB, and output 5's limiter gets knee 4.
    Type(QStringLiteral("cvdGateHoldInC"), QStringLiteral("250"));
    Type(QStringLiteral("cvdGateThresholdInC"), QStringLiteral("-40.5"));
    window->rzbMenuInAClick(page::kLimit);
    Type(QStringLiteral("cvdLimitKneeOut5"), QStringLiteral("4"));

    // Everything reached the unit: disconnect, then read the unit's live settings.
    ASSERT_TRUE(WaitFor([&] { return sim.Log().contains(QStringLiteral("imit")); }));
    // The link button disconnects; the wait covers both the window's state and the session's link.
    QTest::mouseClick(Button(QStringLiteral("rzbMenuLink")), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return !window->IsOnline() && !window->session()->ActiveLinkKind(); }));
    // The unit's settings are read back over the port into a fresh model, apart from the window's
    // own.
    const std::optional<Image> image = PullUnitImage(sim.port());
    ASSERT_TRUE(image);
    UnitModel unit;
    unit.ReplaceImage(*image);
    // Ratio 6 is the 1:2.5 step typed as 2.2, attack 49 and release 499 (50 ms and 500 ms) were
    // not changed here, the knee is 6 and the threshold is 180 plus the dragged value.
    const CompParams linked{6, 49, 499, 6, static_cast<std::uint16_t>(dragged + 180)};
    EXPECT_EQ(unit.GetComp(7), linked);
    EXPECT_EQ(unit.GetComp(6), linked);  // the unit applies its own link group
    // Output 1 ended at ratio 1:1.0 and -90 dB, both stored as 0, since 180 + 2 × -90 = 0.
    EXPECT_EQ(unit.GetComp(4).ratio, 0);
    EXPECT_EQ(unit.GetComp(4).threshold, 0);
    // Input C is channel 2: hold 250 ms is stored as 249 and -40.5 dB as 180 - 81 = 99.
    EXPECT_EQ(unit.GetGate(2), (GateParams{0, 99, 249, 99}));
    // Output 5 is channel 8.
    EXPECT_EQ(unit.GetLimit(8).knee, 4);
}

}  // namespace
}  // namespace merida::test

// The PEQ band editor offscreen: layout, typing, current-band marking, bypass and labels.

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <memory>

#include "controls/Legibility.h"
#include "controls/BandEditor.h"
#include "model/Scales.h"

namespace merida {
namespace {

// Offscreen tests drive a BandEditor through its public setters, typed entries, clicks, mouse
// presses and wheel events, then check its row geometry, box texts, colours, current-band indices
// and emissions of its changed signal. The fixture builds a fresh editor for each test, or for
// each band count a test asks for, through Make. Make shows the editor, clears focus and only then
// attaches the spy, so setup work is never counted. Type and Green are the shared helpers: one
// simulates finishing an entry, the other reads which bands are marked current.
const QColor kWhite(255, 255, 255);
const QColor kSilver(192, 192, 192);
const QColor kBlack(0, 0, 0);

// An editor as the main window sets one up: 536 x 270, black texts on white boxes.
class BandEditorTest : public ::testing::Test {
protected:
    void SetUp() override { Make(8); }

    // Replaces any earlier editor and spy, so a test may call this again with another band count;
    // the colours are set before the count, which creates the rows.
    void Make(int bands) {
        editor = std::make_unique<BandEditor>();
        editor->SetLabelColor(kBlack);
        editor->SetEditBackColor(kWhite);
        editor->SetBypassBackColor(kSilver);
        editor->SetChannelNumber(bands);
        editor->resize(536, 270);
        editor->show();
        QCoreApplication::processEvents();
        // Nothing focused: leaving a box is an edit, which the tests make on purpose.
        if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
        // Created last so that the counts a test checks start at zero after setup.
        spy = std::make_unique<QSignalSpy>(editor.get(), &BandEditor::changed);
    }

    // Types into a box and presses Enter (or leaves the box).
    void Type(QLineEdit* box, const QString& text, bool enter = true) {
        box->setText(text);
        if (enter) {
            QTest::keyClick(box, Qt::Key_Return);
        } else {
            QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
            QCoreApplication::sendEvent(box, &out);
        }
    }

    // Band numbers whose box texts are green now.
    std::vector<int> Green() const {
        // Only bands below ChannelNumber are checked; the result is empty when no band is marked.
        std::vector<int> bands;
        for (int b = 0; b < editor->ChannelNumber(); ++b)
            if (editor->TextColor(b) == BandEditor::kCurrentTextColor) bands.push_back(b);
        return bands;
    }

    std::unique_ptr<BandEditor> editor;
    std::unique_ptr<QSignalSpy> spy;
};

TEST_F(BandEditorTest, RowsFollowTheLayoutFormulas) {
    struct Expect {
        int bands;
        int rowHeight;
    };
    // Both counts share the 536-pixel width, so only the row step changes: with 8 bands, band 1
    // sits at 15 + 29 + 8 - 1 = 51.
    for (const Expect e : {Expect{8, 29}, Expect{9, 26}}) {
        Make(e.bands);
        // Integer division: (536 - 68) / 5 = 468 / 5 = 93, the column width every x offset below
        // is built from.
        const int cw = (536 - 68) / 5;
        ASSERT_EQ(cw, 93);
        for (int b = 0; b < e.bands; ++b) {
            const int top = 15 + e.rowHeight * b + 8 - 1;
            SCOPED_TRACE(b);
            EXPECT_EQ(editor->FreqBox(b)->geometry().topLeft(), QPoint(40, top));
            EXPECT_EQ(editor->FreqBox(b)->width(), cw);
            EXPECT_EQ(editor->QBox(b)->geometry().topLeft(), QPoint(48 + cw, top));
            EXPECT_EQ(editor->GainBox(b)->geometry().topLeft(), QPoint(56 + 2 * cw, top));
            EXPECT_EQ(editor->TypeList(b)->geometry().topLeft(), QPoint(64 + 3 * cw, top));
            EXPECT_EQ(editor->TypeList(b)->width(), cw + 8);
            // With cw = 93 the button starts at 78 + 372 = 450 and is 79 wide, so its right edge
            // stays inside the 536 width.
            EXPECT_EQ(editor->BypassButton(b)->geometry().topLeft(), QPoint(78 + 4 * cw, top));
            EXPECT_EQ(editor->BypassButton(b)->width(), cw - 14);
            EXPECT_LE(editor->BypassButton(b)->geometry().right(), 536);
            EXPECT_TRUE(editor->FreqBox(b)->isVisible());
        }
        EXPECT_EQ(editor->FreqBox(e.bands), nullptr) << "no row past the count";
    }
    editor->SetUpdownVisable(true);
    // Turning on the up-down controls takes 20 pixels from the frequency box: 93 becomes 73.
    EXPECT_EQ(editor->FreqBox(0)->width(), 93 - 20);
    editor->SetChannelNumber(4);
    // Row 6 still exists after the count drops to 4; it is hidden rather than destroyed.
    EXPECT_FALSE(editor->FreqBox(6)->isVisible()) << "rows past a lowered count hide";
    editor->SetChannelNumber(0);
    // A zero count is raised to 1 instead of being stored.
    EXPECT_EQ(editor->ChannelNumber(), 1) << "the row height divides by the count";
    // Counts above the limit are clamped to kMaxBands.
    editor->SetChannelNumber(99);
    EXPECT_EQ(editor->ChannelNumber(), BandEditor::kMaxBands);
}

// Each band number takes its handle's colour, lightened only where that colour would not
// read on the editor's background (navy band 6 on the dark theme).
TEST_F(BandEditorTest, BandNumbersTakeTheirHandleColoursReadably) {
    Make(16);
    const std::vector<std::pair<int, QColor>> handles{
        {0, QColor(255, 0, 0)}, {1, QColor(255, 255, 0)}, {6, QColor(166, 202, 240)},
        {13, QColor(0, 0, 128)}, {14, QColor(255, 0, 0)}};
    for (const auto& [b, handle] : handles) {
        EXPECT_EQ(editor->NumberLabel(b)->text(), QString::number(b + 1));
        const QPalette p = editor->NumberLabel(b)->palette();
        const QColor shown = p.color(QPalette::WindowText);
        const QColor background = p.color(QPalette::Window);
        // Whatever colour is shown must reach a Contrast of at least 4.5 against the label's own
        // Window colour.
        EXPECT_GE(Contrast(shown, background), 4.5) << b;
        // The handle colour is required unchanged only when it already reaches 4.5 on that
        // background.
        if (Contrast(handle, background) >= 4.5) {
            EXPECT_EQ(shown, handle) << b;
        }
        // Lightened toward white, never changed in kind: the largest channel stays the largest.
        if (handle.blue() > handle.red() && handle.blue() > handle.green()) {
            // For a blue-dominant handle, blue must stay at least as large as red after
            // lightening.
            EXPECT_GE(shown.blue(), shown.red()) << b;
        }
    }
}

struct TypingCase {
    enum Box { Freq, Q, Gain } box;
    const char* typed;
    const char* shown;
    // shown is compared only when restored is false; restored cases compare against the text from
    // before typing.
    bool restored;  // invalid: the stored value comes back, caret at the end
};

TEST_F(BandEditorTest, TypedTextIsCheckedNormalisedAndReported) {
    // Out-of-range entries snap to the scale's ends rather than being refused: 25000 and 20k both
    // show 20.16KHz, Q 200 shows 128.00, gain -20 shows -12.0dB. A comma is read as the decimal
    // point, and 3.25 dB shows as 3.2dB.
    const TypingCase cases[] = {
        {TypingCase::Freq, "1k", "1.00KHz", false},    {TypingCase::Freq, "1K", "1.00KHz", false},
        {TypingCase::Freq, "1000", "1.00KHz", false},  {TypingCase::Freq, "1000Hz", "1.00KHz", false},
        {TypingCase::Freq, "1khz", "1.00KHz", false},  {TypingCase::Freq, "20k", "20.16KHz", false},
        {TypingCase::Freq, "25000", "20.16KHz", false}, {TypingCase::Freq, "10", "19.7Hz", false},
        {TypingCase::Freq, "1,5k", "1.52KHz", false},  {TypingCase::Freq, "0", "", true},
        {TypingCase::Freq, ".", "", true},             {TypingCase::Freq, "1.2.3", "", true},
        {TypingCase::Freq, "abc", "", true},           {TypingCase::Q, "200", "128.00", false},
        {TypingCase::Q, "0.1", "0.40", false},         {TypingCase::Q, "0.4", "0.40", false},
        {TypingCase::Q, "3", "3.00", false},           {TypingCase::Q, "0", "", true},
        {TypingCase::Gain, "3.25", "3.2dB", false},    {TypingCase::Gain, "-20", "-12.0dB", false},
        {TypingCase::Gain, "1.9", "1.9dB", false},     {TypingCase::Gain, "6dB", "6.0dB", false},
        {TypingCase::Gain, "0", "0.0dB", false},       {TypingCase::Gain, "5.", "", true},
        {TypingCase::Gain, "--3", "", true},
    };
    const int band = 2;
    // Every case runs twice, once ending with Enter and once by leaving the box, and both paths
    // must give the same text and signal count.
    for (const bool enter : {true, false}) {
        for (const TypingCase& c : cases) {
            SCOPED_TRACE(std::string(c.typed) + (enter ? " + Enter" : " + leaving the box"));
            // A known stored value that differs from every expected result.
            editor->SetEqParamValue(band, 500.0, 20, -5.0, 0, false);
            // Resetting the current band to 0 each time lets the checks confirm that the edit
            // moves it to band 2 and records 0 as previous.
            editor->SetNowIndex(0);
            spy->clear();
            QLineEdit* box = c.box == TypingCase::Freq ? editor->FreqBox(band)
                             : c.box == TypingCase::Q  ? editor->QBox(band)
                                                       : editor->GainBox(band);
            const QString before = box->text();
            Type(box, QString::fromLatin1(c.typed), enter);
            if (c.restored) {
                EXPECT_EQ(box->text(), before);
                EXPECT_EQ(box->cursorPosition(), box->text().size()) << "caret at the end";
            } else {
                EXPECT_EQ(box->text(), QString::fromLatin1(c.shown));
            }
            // Restored cases emit changed too, so an owner hears about a refused entry as well.
            EXPECT_EQ(spy->count(), 1) << "every typed entry is reported, valid or not";
            EXPECT_EQ(editor->GetNowIndex(), band);
            EXPECT_EQ(editor->PreviousIndex(), 0);
        }
    }
    // The values behind the last texts.
    Type(editor->FreqBox(band), QStringLiteral("20k"));
    Type(editor->QBox(band), QStringLiteral("3"));
    Type(editor->GainBox(band), QStringLiteral("1.9"));
    // The 20k entry stores the top of the frequency scale, the same value FreqIndexToHz gives for
    // kMaxFreqIndex.
    EXPECT_EQ(editor->GetFreqValue(band), FreqIndexToHz(kMaxFreqIndex));
    EXPECT_EQ(editor->GetQValue(band), 3.0);
    EXPECT_DOUBLE_EQ(editor->GetGainValue(band), 1.9);
}

TEST_F(BandEditorTest, OtherKeysAreLeftToTheBox) {
    const QString before = editor->GainBox(1)->text();
    // A plain character reaches the box as text and raises no changed signal; only finishing the
    // entry reports.
    QTest::keyClicks(editor->GainBox(1), QStringLiteral("x"));
    EXPECT_EQ(spy->count(), 0);
    EXPECT_NE(editor->GainBox(1)->text(), before);
}

TEST_F(BandEditorTest, SetNowIndexMarksOneBandAndDeselects) {
    editor->SetNowIndex(2);
    EXPECT_EQ(Green(), std::vector<int>{2});
    editor->SetNowIndex(5);
    EXPECT_EQ(Green(), std::vector<int>{5});
    // The owner's deselection.
    editor->SetNowIndex(BandEditor::kNoBand);
    // Both kNoBand and -1 deselect, and the stored index reads back as kNoBand afterwards.
    editor->SetNowIndex(-1);
    EXPECT_TRUE(Green().empty());
    // Deselected bands return to the label colour set in Make, black here.
    for (int b = 0; b < 8; ++b) EXPECT_EQ(editor->TextColor(b), kBlack) << b;
    EXPECT_EQ(editor->GetNowIndex(), BandEditor::kNoBand);
}

TEST_F(BandEditorTest, AnEditMakesItsBandCurrentAndTheOwnersMarkingMovesTheGreen) {
    editor->SetNowIndex(2);
    // The edit handler sets the current band without colouring ...
    Type(editor->GainBox(4), QStringLiteral("1"));
    EXPECT_EQ(editor->GetNowIndex(), 4);
    EXPECT_EQ(editor->PreviousIndex(), 2);
    EXPECT_EQ(Green(), std::vector<int>{2});
    // ... and the owner's marking of that band returns the earlier one to the label colour.
    editor->SetNowIndex(4);
    EXPECT_EQ(Green(), std::vector<int>{4});
    // After the owner's marking, previous and current are both 4, so a later edit will report 4 as
    // the previous band.
    EXPECT_EQ(editor->PreviousIndex(), 4);
}

TEST_F(BandEditorTest, BypassClickTogglesMakesCurrentAndReports) {
    editor->SetNowIndex(1);
    spy->clear();
    QPushButton* button = editor->BypassButton(3);
    // One click toggles bypass on, makes band 3 current with 1 as previous, and emits changed
    // once.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(editor->GetBypassValue(3));
    EXPECT_EQ(editor->GetNowIndex(), 3);
    EXPECT_EQ(editor->PreviousIndex(), 1);
    ASSERT_EQ(spy->count(), 1);
    EXPECT_EQ(button->palette().color(QPalette::Button), BandEditor::kBypassedColor);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(editor->GetBypassValue(3));
    // Un-bypassing returns the button to the bypass background set in Make, not to the bypassed
    // colour.
    EXPECT_EQ(button->palette().color(QPalette::Button), kSilver);
    EXPECT_EQ(spy->count(), 2);
}

TEST_F(BandEditorTest, SettersRecolourBypassButtonsOnlyWhileSomebodyListens) {
    // The fixture's spy is connected to changed, so this setter both recolours the button and
    // emits once.
    editor->SetBypassValue(2, true);
    EXPECT_EQ(editor->BypassButton(2)->palette().color(QPalette::Button), BandEditor::kBypassedColor);
    EXPECT_EQ(spy->count(), 1);

    // This editor has no connection to changed and is never shown: its value is stored but its
    // button keeps the silver background.
    BandEditor lonely;
    lonely.SetBypassBackColor(kSilver);
    lonely.SetChannelNumber(8);
    lonely.SetBypassValue(2, true);
    EXPECT_TRUE(lonely.GetBypassValue(2));
    EXPECT_EQ(lonely.BypassButton(2)->palette().color(QPalette::Button), kSilver);
}

TEST_F(BandEditorTest, EveryScaleValueRoundTripsThroughTheSetters) {
    // Each scale index goes to band index % 8, with Q, gain steps, type and bypass spread by
    // modulo, so every band sees many combinations and exact equality catches any rounding.
    for (int index = kMinFreqIndex; index <= kMaxFreqIndex; ++index) {
        const int q = index % kQTableSize;
        const int steps = index % (kMaxEqGain + 1);
        const int type = index % BandEditor::kTypeCount;
        const bool bypassed = index % 2 == 1;
        editor->SetEqParamValue(index % 8, FreqIndexToHz(index), q, GainStepsToDb(steps), type, bypassed);
        ASSERT_EQ(editor->GetFreqValue(index % 8), FreqIndexToHz(index)) << index;
        ASSERT_EQ(editor->GetQValue(index % 8), QIndexToQ(q)) << q;
        ASSERT_EQ(editor->GetGainValue(index % 8), GainStepsToDb(steps)) << steps;
        ASSERT_EQ(editor->GetTypeValue(index % 8), type);
        ASSERT_EQ(editor->GetBypassValue(index % 8), bypassed);
    }
    for (int steps = 0; steps <= kMaxEqGain; ++steps) {
        editor->SetGainValue(0, GainStepsToDb(steps));
        ASSERT_EQ(editor->GetGainValue(0), GainStepsToDb(steps)) << steps;
    }
    for (int q = 0; q < kQTableSize; ++q) {
        editor->SetQValue(0, q);
        ASSERT_EQ(editor->GetQValue(0), QIndexToQ(q));
        // The Q box text must match FormatQ for the same index, compared as std::string.
        EXPECT_EQ(editor->QBox(0)->text().toStdString(), FormatQ(q));
    }
    // Q index 35 is shown as 3.00 and -3.2 dB as -3.2dB, while 1000 Hz shows as 1.00KHz.
    editor->SetEqParamValue(0, 1000.0, 35, -3.2, 1, false);
    EXPECT_EQ(editor->FreqBox(0)->text(), QStringLiteral("1.00KHz"));
    EXPECT_EQ(editor->QBox(0)->text(), QStringLiteral("3.00"));
    EXPECT_EQ(editor->GainBox(0)->text(), QStringLiteral("-3.2dB"));
    EXPECT_EQ(editor->TypeList(0)->currentIndex(), 1);
}

TEST_F(BandEditorTest, ValuesFromOutsideAreChecked) {
    // Band indices at or past kMaxBands, and negative ones, are ignored by setters; the getters
    // return 0.0 for them.
    editor->SetFreqValue(BandEditor::kMaxBands, 1000.0);
    editor->SetGainValue(-1, 3.0);
    EXPECT_EQ(editor->GetFreqValue(-1), 0.0);
    EXPECT_EQ(editor->GetQValue(BandEditor::kMaxBands), 0.0);
    // A Q of 200.0 is clamped to the value at kMaxQIndex, and 40 dB is clamped to 12.
    editor->SetQValue(1, 200.0);
    EXPECT_EQ(editor->GetQValue(1), QIndexToQ(kMaxQIndex));
    editor->SetGainValue(1, 40.0);
    EXPECT_EQ(editor->GetGainValue(1), 12.0);
    // A type the list does not hold is kept for the owner and shows as no selection.
    editor->SetTypeValue(1, 9);
    EXPECT_EQ(editor->GetTypeValue(1), 9);
    EXPECT_EQ(editor->TypeList(1)->currentIndex(), -1);
    // A band past the rows keeps its values and shows them once its row exists.
    editor->SetEqParamValue(20, 2000.0, 50, 4.0, 2, true);
    editor->SetChannelNumber(21);
    EXPECT_EQ(editor->FreqBox(20)->text(), QStringLiteral("2.00KHz"));
    EXPECT_EQ(editor->TypeList(20)->currentIndex(), 2);
    EXPECT_EQ(editor->BypassButton(20)->palette().color(QPalette::Button), BandEditor::kBypassedColor);
}

TEST_F(BandEditorTest, TypeListChangeAndLanguage) {
    editor->SetNowIndex(0);
    spy->clear();
    QComboBox* list = editor->TypeList(5);
    list->setCurrentIndex(3);
    // setCurrentIndex alone does not raise activated in Qt, so the signal is emitted by hand to
    // reach the editor's handler for a user choice.
    emit list->activated(3);  // what a user's choice raises
    EXPECT_EQ(editor->GetTypeValue(5), 3);
    EXPECT_EQ(editor->GetNowIndex(), 5);
    EXPECT_EQ(spy->count(), 1);

    EXPECT_EQ(list->itemText(0), QStringLiteral(" Peak       "));
    EXPECT_EQ(editor->BypassButton(0)->text(), QStringLiteral("   BYPASS   "));
    // Index 9 lies past kTypeCount, so that string is ignored; new strings only show after
    // ChangeLanguage.
    editor->SetEqTypeString(QStringLiteral("Glocke"), 0);
    editor->SetEqTypeString(QStringLiteral("ignored"), 9);
    editor->SetBypassString(QStringLiteral("AUS"));
    EXPECT_EQ(list->itemText(0), QStringLiteral(" Peak       ")) << "shown from the next ChangeLanguage";
    editor->ChangeLanguage();
    EXPECT_EQ(list->itemText(0), QStringLiteral("Glocke"));
    EXPECT_EQ(list->count(), BandEditor::kTypeCount);
    // Refilling the lists in a new language keeps the count at kTypeCount and keeps band 5's
    // selection at 3.
    EXPECT_EQ(list->currentIndex(), 3) << "the selection is kept";
    EXPECT_EQ(editor->BypassButton(7)->text(), QStringLiteral("AUS"));
    // A size change lays the rows out again and keeps every band's type.
    editor->resize(600, 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(editor->GetTypeValue(5), 3);
    EXPECT_EQ(list->currentIndex(), 3);
    EXPECT_EQ(list->itemText(0), QStringLiteral("Glocke"));
    // A resize relays the rows from the new width: (600 - 68) / 5 = 106.
    EXPECT_EQ(editor->FreqBox(0)->width(), (600 - 68) / 5);
}

TEST_F(BandEditorTest, MousePressInABoxMakesItsBandCurrentFirst) {
    editor->SetNowIndex(1);
    int nowAtSignal = -1;
    // The spy and the lambda both listen; the lambda reads the current band at the moment
    // editMouseDown is emitted.
    QSignalSpy presses(editor.get(), &BandEditor::editMouseDown);
    QObject::connect(editor.get(), &BandEditor::editMouseDown, editor.get(),
                     [&] { nowAtSignal = editor->GetNowIndex(); });
    QTest::mousePress(editor->QBox(4), Qt::RightButton, Qt::ShiftModifier, QPoint(5, 6));
    ASSERT_EQ(presses.count(), 1);
    // The band is already 4 when the signal fires, with 1 kept as previous.
    EXPECT_EQ(nowAtSignal, 4);
    EXPECT_EQ(editor->PreviousIndex(), 1);
    // The signal carries button, modifiers, and the press position's x and y in the box's
    // coordinates, here 5 and 6.
    const QList<QVariant> args = presses.takeFirst();
    EXPECT_EQ(args.at(0).value<Qt::MouseButton>(), Qt::RightButton);
    EXPECT_EQ(args.at(1).value<Qt::KeyboardModifiers>(), Qt::ShiftModifier);
    EXPECT_EQ(args.at(2).toInt(), 5);
    EXPECT_EQ(args.at(3).toInt(), 6);
}

TEST_F(BandEditorTest, WheelOverATypeListGoesToTheOwnerWhoMayKeepTheTypeUnchanged) {
    editor->SetTypeValue(2, 4);
    QComboBox* seen = nullptr;
    QObject::connect(editor.get(), &BandEditor::peqTypeMouseWheel, editor.get(),
                     [&](QComboBox* list, QWheelEvent*, bool* handled) {
                         seen = list;
                         *handled = true;
                     });
    QComboBox* list = editor->TypeList(2);
    const QPointF at(10, 10);
    // An angle delta of (0, -120) is one wheel notch downward, which would otherwise move the
    // list's selection.
    QWheelEvent wheel(at, list->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(list, &wheel);
    EXPECT_EQ(seen, list);
    // Both the shown index and the stored type stay at 4, as set before the wheel event.
    EXPECT_EQ(list->currentIndex(), 4);
    EXPECT_EQ(editor->GetTypeValue(2), 4);
}

}  // namespace
}  // namespace merida

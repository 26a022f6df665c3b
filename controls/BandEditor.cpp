/*
 * A group box of per-band rows (number label, frequency, Q and gain boxes, type list, bypass
 * button) editing the stored band values in bands_. Values are kept in the curves encodings
 * (positions and indices) and shown through the curves text functions. Typed text is read back
 * when a box loses focus or gets Return or Enter, caught by the event filter. Rows are created
 * lazily by EnsureRows up to channelNumber_, and a lower count only hides them. Every value change
 * goes through ChangeStep, which recolours the bypass buttons and emits changed only while
 * something is connected. nowIndex_ and previousIndex_ track the current band, whose texts show in
 * kCurrentTextColor.
 */
#include "controls/BandEditor.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QWheelEvent>

#include <algorithm>

#include "controls/Legibility.h"
#include "controls/Tag.h"
#include "curves/PeqText.h"
#include "curves/Tables.h"

namespace merida {

namespace {

// Built-in captions, padded to 12 characters; the owner replaces them by the language
// texts.
constexpr std::array<const char*, BandEditor::kTypeCount> kBuiltInTypes{
    " Peak       ", " Low Shelf  ", " High Shelf ", " LPF -6dB   ", " LPF -12dB  ",
    " HPF -6dB   ", " HPF -12dB  ", " Allpass 1  ", " Allpass 2  "};
// Padded to the same 12 characters as the type captions.
constexpr const char* kBuiltInBypass = "   BYPASS   ";

// Six column headers, in the same order as the six lefts and widths in UpdateTitle.
constexpr std::array<const char*, 6> kTitles{"EQ", "Frequency", "Q", "Gain", "Type", "Bypass"};

// Height reserved above the rows while the titles show.
constexpr int kTitleHeight = 13;
constexpr int kNumberLeft = 12;
constexpr int kNumberWidth = 20;
// Pixels taken from each box's width while the up-down room is on.
constexpr int kUpdownRoom = 20;
// Typing limit of the frequency boxes, in characters.
constexpr int kFreqMaxLength = 7;

QString FromStd(const std::string& s) { return QString::fromStdString(s); }

// Leaves the palette untouched when the colour is already set, so no palette change is posted
// needlessly.
void SetTextColour(QWidget* w, const QColor& c) {
    if (w == nullptr) return;
    QPalette p = w->palette();
    if (p.color(QPalette::Text) == c) return;
    p.setColor(QPalette::Text, c);
    w->setPalette(p);
}

// Black on backgrounds lighter than 128, white otherwise.
QColor Contrast(const QColor& background) { return background.lightness() > 128 ? Qt::black : Qt::white; }

// Base, Button and Window are all set, so line edits, combo boxes and buttons alike take the
// colour.
void SetBase(QWidget* w, const QColor& c) {
    QPalette p = w->palette();
    p.setColor(QPalette::Base, c);
    p.setColor(QPalette::Button, c);
    p.setColor(QPalette::Window, c);
    // The type lists' texts stay readable on any background; the boxes' texts follow the
    // band marking instead.
    if (qobject_cast<QComboBox*>(w) != nullptr) {
        p.setColor(QPalette::Text, Contrast(c));
        p.setColor(QPalette::ButtonText, Contrast(c));
    }
    w->setPalette(p);
}

}  // namespace

// Only captions and default Q indices are set up here; rows are created later by EnsureRows, from
// SetChannelNumber or a layout pass.
BandEditor::BandEditor(QWidget* parent) : QGroupBox(parent) {
    for (int i = 0; i < kTypeCount; ++i) typeLabels_[static_cast<std::size_t>(i)] = QString::fromLatin1(kBuiltInTypes[static_cast<std::size_t>(i)]);
    bypassLabel_ = QString::fromLatin1(kBuiltInBypass);
    for (Band& band : bands_) band.q = curves::kBandDefaultQIndex;
    resize(490, 420);
}

BandEditor::~BandEditor() {
    // A focused box loses its focus while the rows are deleted: no typed-text handling then.
    for (const Row& r : rows_)
        for (QObject* o : {static_cast<QObject*>(r.freq), static_cast<QObject*>(r.q), static_cast<QObject*>(r.gain),
                           static_cast<QObject*>(r.type)})
            o->removeEventFilter(this);
}

// ---- Properties -----------------------------------------------------------------------

void BandEditor::SetChannelNumber(int n) {
    // At least one row: the row height divides by the count.
    n = std::clamp(n, 1, kMaxBands);
    // Returns early only when the count is unchanged and its rows exist. Otherwise missing rows
    // are created, rows beyond the count are hidden by the forced layout, and ChangeStep announces
    // the change.
    if (n == channelNumber_ && static_cast<int>(rows_.size()) >= n) return;
    channelNumber_ = n;
    EnsureRows();
    LayoutPass(true);
    ChangeStep();
}

// The layout is forced because the size has not changed, so the size check in LayoutPass would
// skip it.
void BandEditor::SetTopBottomSpace(int pixels) {
    if (pixels == topBottomSpace_) return;
    topBottomSpace_ = pixels;
    LayoutPass(true);
}

void BandEditor::SetTitleVisable(bool on) {
    if (on == titleVisible_) return;
    titleVisible_ = on;
    LayoutPass(true);
}

void BandEditor::SetUpdownVisable(bool on) {
    if (on == updownVisible_) return;
    updownVisible_ = on;
    LayoutPass(true);
}

// Only stored: existing boxes keep their colour until ColourTexts or a new row uses it.
void BandEditor::SetLabelColor(const QColor& c) { labelColor_ = c; }

// Repaints the boxes and type lists of the shown rows only.
void BandEditor::SetEditBackColor(const QColor& c) {
    if (c == editBackColor_) return;
    editBackColor_ = c;
    for (int b = 0; b < std::min<int>(channelNumber_, static_cast<int>(rows_.size())); ++b) {
        const Row& r = rows_[static_cast<std::size_t>(b)];
        for (QWidget* w : {static_cast<QWidget*>(r.freq), static_cast<QWidget*>(r.q), static_cast<QWidget*>(r.gain),
                           static_cast<QWidget*>(r.type)})
            SetBase(w, c);
    }
}

// Bypassed buttons keep kBypassedColor; only the others take the new colour.
void BandEditor::SetBypassBackColor(const QColor& c) {
    if (c == bypassBackColor_) return;
    bypassBackColor_ = c;
    for (int b = 0; b < std::min<int>(channelNumber_, static_cast<int>(rows_.size())); ++b)
        if (!bands_[static_cast<std::size_t>(b)].bypassed) ColourBypass(b);
}

// ---- Rows and layout ------------------------------------------------------------------

const BandEditor::Row* BandEditor::RowOf(int b) const {
    // Null for any band without a created row; every accessor below passes that null on.
    if (b < 0 || b >= static_cast<int>(rows_.size())) return nullptr;
    return &rows_[static_cast<std::size_t>(b)];
}

QLabel* BandEditor::NumberLabel(int b) const { return RowOf(b) ? RowOf(b)->number : nullptr; }
QLineEdit* BandEditor::FreqBox(int b) const { return RowOf(b) ? RowOf(b)->freq : nullptr; }
QLineEdit* BandEditor::QBox(int b) const { return RowOf(b) ? RowOf(b)->q : nullptr; }
QLineEdit* BandEditor::GainBox(int b) const { return RowOf(b) ? RowOf(b)->gain : nullptr; }
QComboBox* BandEditor::TypeList(int b) const { return RowOf(b) ? RowOf(b)->type : nullptr; }
QPushButton* BandEditor::BypassButton(int b) const { return RowOf(b) ? RowOf(b)->bypass : nullptr; }

// Reads the frequency box's text colour, standing for the whole row; an invalid QColor when there
// is no row.
QColor BandEditor::TextColor(int b) const {
    const QLineEdit* box = FreqBox(b);
    return box != nullptr ? box->palette().color(QPalette::Text) : QColor();
}

void BandEditor::EnsureRows() {
    // Rows are made only as far as the count asks: twelve editors of 50 rows each would
    // cost thousands of widgets that nobody sees.
    while (static_cast<int>(rows_.size()) < channelNumber_) CreateRow(static_cast<int>(rows_.size()));
}

// Must be called with b equal to rows_.size(), since the row is appended. Each widget is tagged
// with b so that FindBox can map an event back to its band, and the connections capture b for the
// same reason.
void BandEditor::CreateRow(int b) {
    Row r;
    const QString n = QString::number(b + 1);
    r.number = new QLabel(n, this);
    QFont big = r.number->font();
    big.setPointSize(12);
    r.number->setFont(big);
    r.number->setAlignment(Qt::AlignCenter);
    r.number->setAttribute(Qt::WA_TranslucentBackground);
    const curves::Rgb rgb = curves::HandleColour(b);
    QPalette lp = r.number->palette();
    // The band's handle colour, lightened where it would not read on the panel.
    lp.setColor(QPalette::WindowText, ReadableOn(QColor(rgb.r, rgb.g, rgb.b), lp.color(QPalette::Window)));
    r.number->setPalette(lp);

    const auto makeBox = [&](const QString& what) {
        auto* box = new QLineEdit(this);
        box->setAlignment(Qt::AlignCenter);
        box->setAccessibleName(QStringLiteral("Band %1 %2").arg(n, what));
        SetBase(box, editBackColor_);
        SetTextColour(box, labelColor_);
        SetTag(box, b);
        box->installEventFilter(this);
        return box;
    };
    r.freq = makeBox(QStringLiteral("frequency"));
    // A typing limit only: "20.16KHz" is longer and must still show (a maximum length
    // would cut texts set from here too).
    if (freqValidator_ == nullptr) {
        // One validator, parented to the editor, is shared by all frequency boxes and created with
        // the first row.
        freqValidator_ = new QRegularExpressionValidator(QRegularExpression(QStringLiteral(".{0,%1}").arg(kFreqMaxLength)), this);
    }
    r.freq->setValidator(freqValidator_);
    r.q = makeBox(QStringLiteral("Q"));
    r.gain = makeBox(QStringLiteral("gain"));

    r.type = new QComboBox(this);
    r.type->setAccessibleName(QStringLiteral("Band %1 type").arg(n));
    SetBase(r.type, editBackColor_);
    SetTag(r.type, b);
    r.type->installEventFilter(this);
    // activated fires only on a user's choice, and FillTypeList and ShowType block signals anyway,
    // so programmatic selection never reaches TypeChosen.
    connect(r.type, &QComboBox::activated, this, [this, b](int index) { TypeChosen(b, index); });

    r.bypass = new QPushButton(bypassLabel_, this);
    r.bypass->setAccessibleName(QStringLiteral("Band %1 bypass").arg(n));
    r.bypass->setAutoFillBackground(true);
    SetTag(r.bypass, b);
    connect(r.bypass, &QPushButton::clicked, this, [this, b] { BypassClicked(b); });

    SetTag(r.number, b);
    // The row must be in rows_ before the Show and colour calls, which find it through RowOf.
    rows_.push_back(r);
    FillTypeList(b);
    ShowFreq(b);
    ShowQ(b);
    ShowGain(b, curves::BandGainDb(bands_[static_cast<std::size_t>(b)].gain));
    ColourBypass(b);
    if (b == nowIndex_) ColourTexts(b, kCurrentTextColor);
}

void BandEditor::resizeEvent(QResizeEvent* event) {
    QGroupBox::resizeEvent(event);
    // Not forced: a resize to the size already laid out does nothing.
    LayoutPass(false);
}

void BandEditor::LayoutPass(bool force) {
    if (!force && laidOutFor_ == size()) return;
    laidOutFor_ = size();
    EnsureRows();
    const int t = titleVisible_ ? kTitleHeight : 0;
    // Five equal columns after 68 pixels of fixed margins and gaps. For example, width 490 gives
    // cw = 84, placing frequency at 40, Q at 132, gain at 224, the type list at 316 (92 wide) and
    // bypass at 414 (70 wide).
    const int cw = (width() - 68) / 5;
    // channelNumber_ is at least 1 through SetChannelNumber. For example, height 420 with no top
    // space and titles shown leaves 391 pixels to share among the rows.
    const int rh = (height() - topBottomSpace_ - t - 16) / channelNumber_;
    const int boxWidth = std::max(0, updownVisible_ ? cw - kUpdownRoom : cw);
    for (int b = 0; b < static_cast<int>(rows_.size()); ++b) {
        const Row& r = rows_[static_cast<std::size_t>(b)];
        const bool shown = b < channelNumber_;
        for (QWidget* w : {static_cast<QWidget*>(r.number), static_cast<QWidget*>(r.freq),
                           static_cast<QWidget*>(r.q), static_cast<QWidget*>(r.gain), static_cast<QWidget*>(r.type),
                           static_cast<QWidget*>(r.bypass)})
            w->setVisible(shown);
        if (!shown) continue;
        const int top = topBottomSpace_ + t + rh * b + 8;
        const int boxHeight = r.freq->sizeHint().height();
        r.number->setGeometry(kNumberLeft, top + (boxHeight - r.number->sizeHint().height()) / 2 - 1, kNumberWidth,
                              r.number->sizeHint().height());
        r.freq->setGeometry(40, top - 1, boxWidth, boxHeight);
        r.q->setGeometry(48 + cw, top - 1, boxWidth, boxHeight);
        r.gain->setGeometry(56 + 2 * cw, top - 1, boxWidth, boxHeight);
        // The type list is at least as tall as a box and up to 4 pixels taller where the row
        // height allows.
        r.type->setGeometry(64 + 3 * cw, top - 1, std::max(0, cw + 8), std::max(boxHeight, std::min(rh, boxHeight + 4)));
        r.bypass->setGeometry(78 + 4 * cw, top - 1, std::max(0, cw - 14), boxHeight);
        // Re-applied each pass, so a new bypass caption shows on every row after the next layout.
        r.bypass->setText(bypassLabel_);
    }
    UpdateTitle();
}

void BandEditor::UpdateTitle() {
    if (!titleVisible_) {
        for (QLabel* l : titleLabels_) l->hide();
        return;
    }
    // The title labels are created on the first visible call and afterwards only moved, shown or
    // hidden.
    if (titleLabels_.empty())
        for (const char* text : kTitles) titleLabels_.push_back(new QLabel(QString::fromLatin1(text), this));
    const int cw = (width() - 68) / 5;
    const std::array<int, 6> lefts{kNumberLeft - 4, 40, 48 + cw, 56 + 2 * cw, 64 + 3 * cw, 78 + 4 * cw};
    const std::array<int, 6> widths{kNumberWidth + 8, cw, cw, cw, cw + 8, cw - 14};
    for (std::size_t i = 0; i < titleLabels_.size(); ++i) {
        titleLabels_[i]->setAlignment(Qt::AlignCenter);
        titleLabels_[i]->setGeometry(lefts[i], topBottomSpace_, std::max(0, widths[i]), kTitleHeight + 4);
        titleLabels_[i]->show();
    }
}

// clear() drops the selection, so ShowType restores it; the blocker keeps the refill from reaching
// the connection as a user choice.
void BandEditor::FillTypeList(int b) {
    QComboBox* list = TypeList(b);
    if (list == nullptr) return;
    const QSignalBlocker quiet(list);
    list->clear();
    for (const QString& label : typeLabels_) list->addItem(label);
    ShowType(b);
}

// ---- Texts ----------------------------------------------------------------------------

void BandEditor::ShowFreq(int b) {
    if (QLineEdit* box = FreqBox(b)) box->setText(FromStd(curves::BandFrequencyText(bands_[static_cast<std::size_t>(b)].freq)));
}

void BandEditor::ShowQ(int b) {
    if (QLineEdit* box = QBox(b)) box->setText(FromStd(curves::BandQText(bands_[static_cast<std::size_t>(b)].q)));
}

// Shows the dB given rather than one derived from the stored position, so SetGainValue displays
// the caller's number.
void BandEditor::ShowGain(int b, double db) {
    if (QLineEdit* box = GainBox(b)) box->setText(FromStd(curves::BandGainText(db)));
}

void BandEditor::ShowType(int b) {
    QComboBox* list = TypeList(b);
    if (list == nullptr) return;
    const int type = bands_[static_cast<std::size_t>(b)].type;
    const QSignalBlocker quiet(list);
    // A stored type outside the list shows as no selection.
    list->setCurrentIndex(type >= 0 && type < kTypeCount ? type : -1);
}

void BandEditor::ColourTexts(int b, const QColor& c) {
    // Bands outside the rows are ignored: kNoBand stands for no band.
    if (b < 0 || b >= channelNumber_) return;
    const Row* r = RowOf(b);
    if (r == nullptr) return;
    SetTextColour(r->freq, c);
    SetTextColour(r->q, c);
    SetTextColour(r->gain, c);
}

void BandEditor::ColourBypass(int b) {
    QPushButton* button = BypassButton(b);
    if (button == nullptr) return;
    // A bypassed band always shows kBypassedColor; an active one shows bypassBackColor_.
    const QColor c = bands_[static_cast<std::size_t>(b)].bypassed ? kBypassedColor : bypassBackColor_;
    QPalette p = button->palette();
    if (p.color(QPalette::Button) == c) return;
    p.setColor(QPalette::Button, c);
    p.setColor(QPalette::Window, c);
    // Dark text on the light colours, light text on the dark default.
    p.setColor(QPalette::ButtonText, Contrast(c));
    button->setPalette(p);
}

// ---- Values ---------------------------------------------------------------------------

double BandEditor::GetFreqValue(int b) const {
    // Values are read back from the stored positions, so they come out quantised; a band that is
    // not Valid gives 0 or false.
    return Valid(b) ? curves::BandFrequencyHz(bands_[static_cast<std::size_t>(b)].freq) : 0.0;
}
double BandEditor::GetQValue(int b) const {
    return Valid(b) ? curves::BandQ(bands_[static_cast<std::size_t>(b)].q) : 0.0;
}
double BandEditor::GetGainValue(int b) const {
    return Valid(b) ? curves::BandGainDb(bands_[static_cast<std::size_t>(b)].gain) : 0.0;
}
int BandEditor::GetTypeValue(int b) const { return Valid(b) ? bands_[static_cast<std::size_t>(b)].type : 0; }
bool BandEditor::GetBypassValue(int b) const { return Valid(b) && bands_[static_cast<std::size_t>(b)].bypassed; }

void BandEditor::SetFreqValue(int b, double hz) {
    if (!Valid(b)) return;
    bands_[static_cast<std::size_t>(b)].freq = curves::BandFrequencyPosition(hz);
    ShowFreq(b);
    ChangeStep();
}

void BandEditor::SetQValue(int b, double qIndex) {
    if (!Valid(b)) return;
    bands_[static_cast<std::size_t>(b)].q = curves::BandQIndex(qIndex);
    ShowQ(b);
    ChangeStep();
}

void BandEditor::SetGainValue(int b, double db) {
    if (!Valid(b)) return;
    // Setting the gain alone truncates to a position, while SetEqParamValue rounds.
    bands_[static_cast<std::size_t>(b)].gain = curves::BandGainPositionTruncated(db);
    ShowGain(b, db);
    ChangeStep();
}

void BandEditor::SetTypeValue(int b, int type) {
    if (!Valid(b)) return;
    bands_[static_cast<std::size_t>(b)].type = type;
    ShowType(b);
    ChangeStep();
}

void BandEditor::SetBypassValue(int b, bool bypassed) {
    if (!Valid(b)) return;
    // No direct recolouring here: the button follows only through ChangeStep, and so only while
    // changed is connected.
    bands_[static_cast<std::size_t>(b)].bypassed = bypassed;
    ChangeStep();
}

// All six values are set with a single ChangeStep at the end, so the owner hears one change.
void BandEditor::SetEqParamValue(int b, double hz, double qIndex, double gainDb, int type, bool bypassed) {
    if (!Valid(b)) return;
    Band& band = bands_[static_cast<std::size_t>(b)];
    band.freq = curves::BandFrequencyPosition(hz);
    ShowFreq(b);
    band.gain = curves::BandGainPositionRounded(gainDb);
    ShowGain(b, gainDb);
    band.type = type;
    ShowType(b);
    band.bypassed = bypassed;
    band.q = curves::BandQIndex(qIndex);
    ShowQ(b);
    ChangeStep();
}

void BandEditor::SetNowIndex(int a) {
    // -1 uncolours the current band but keeps nowIndex_, so a later call with the same index
    // recolours it.
    if (a == -1) {
        ColourTexts(nowIndex_, labelColor_);
        return;
    }
    // The index equals the current one after a user edit has moved nowIndex_ there through
    // MakeCurrent. The band current before the edit is uncoloured once, and previousIndex_ then
    // equals a, so repeated calls return early.
    if (a == nowIndex_) {
        if (previousIndex_ == a) return;
        ColourTexts(previousIndex_, labelColor_);
        previousIndex_ = a;
    } else {
        ColourTexts(nowIndex_, labelColor_);
        nowIndex_ = a;
    }
    ColourTexts(a, kCurrentTextColor);
}

// ---- Language -------------------------------------------------------------------------

void BandEditor::SetEqTypeString(const QString& text, int i) {
    // Stored only; the lists show it after ChangeLanguage refills them.
    if (i < 0 || i >= kTypeCount) return;
    typeLabels_[static_cast<std::size_t>(i)] = text;
}

void BandEditor::SetBypassString(const QString& text) { bypassLabel_ = text; }

QString BandEditor::EqTypeString(int i) const {
    return i >= 0 && i < kTypeCount ? typeLabels_[static_cast<std::size_t>(i)] : QString();
}

void BandEditor::ChangeLanguage() {
    // Covers every created row, hidden ones too, so rows shown later already carry the new texts.
    for (int b = 0; b < static_cast<int>(rows_.size()); ++b) {
        FillTypeList(b);
        rows_[static_cast<std::size_t>(b)].bypass->setText(bypassLabel_);
    }
}

// ---- Change step and user edits --------------------------------------------------------

void BandEditor::ChangeStep() {
    // Nothing happens while no owner listens; a bypass click still colours its own button.
    if (!isSignalConnected(QMetaMethod::fromSignal(&BandEditor::changed))) return;
    // The recolouring loop covers the shown rows only.
    for (int b = 0; b < std::min<int>(channelNumber_, static_cast<int>(rows_.size())); ++b) ColourBypass(b);
    emit changed();
}

void BandEditor::MakeCurrent(int b) {
    // Records the band only; recolouring is left to SetNowIndex.
    previousIndex_ = nowIndex_;
    nowIndex_ = b;
}

// b must have a row, as FindBox ensures. On a good entry the value is stored and its text shown
// again, so the box reads in the standard form; on a bad one the stored value's text comes back.
void BandEditor::TypedText(int b, Box which) {
    Band& band = bands_[static_cast<std::size_t>(b)];
    const Row& r = rows_[static_cast<std::size_t>(b)];
    QLineEdit* box = which == Box::Freq ? r.freq : which == Box::Q ? r.q : r.gain;
    const std::string text = box->text().toStdString();
    std::optional<int> read;
    switch (which) {
    case Box::Freq:
        read = curves::ReadTypedFrequency(text);
        if (read) band.freq = *read;
        ShowFreq(b);
        break;
    case Box::Q:
        read = curves::ReadTypedQ(text);
        if (read) band.q = *read;
        ShowQ(b);
        break;
    case Box::Gain:
        read = curves::ReadTypedGain(text);
        if (read) band.gain = *read;
        ShowGain(b, curves::BandGainDb(band.gain));
        break;
    }
    // An invalid entry is never reported, only undone: the stored value is back and the
    // caret sits at its end, ready for another try.
    if (!read) box->end(false);
    MakeCurrent(b);
    ChangeStep();
}

void BandEditor::TypeChosen(int b, int index) {
    // The list already shows the choice, so no ShowType is needed.
    bands_[static_cast<std::size_t>(b)].type = index;
    MakeCurrent(b);
    ChangeStep();
}

void BandEditor::BypassClicked(int b) {
    MakeCurrent(b);
    Band& band = bands_[static_cast<std::size_t>(b)];
    band.bypassed = !band.bypassed;
    // Coloured directly because ChangeStep may return before recolouring.
    ColourBypass(b);
    ChangeStep();
}

bool BandEditor::FindBox(QObject* watched, int& band, Box& box) const {
    // The tag gives the band, and the identity checks ensure `watched` is one of that row's three
    // boxes; the type list and the other widgets give false.
    const int b = Tag(watched);
    const Row* r = RowOf(b);
    if (r == nullptr) return false;
    band = b;
    if (watched == r->freq) box = Box::Freq;
    else if (watched == r->q) box = Box::Q;
    else if (watched == r->gain) box = Box::Gain;
    else return false;
    return true;
}

// Focus loss commits typed text and lets the event go on. Return or Enter commits and is consumed.
// A mouse press makes the band current and reports the press in the box's own coordinates without
// consuming it. A wheel on a type list is offered to the owner and consumed only when the owner
// sets `handled`.
bool BandEditor::eventFilter(QObject* watched, QEvent* event) {
    int b = -1;
    Box box = Box::Freq;
    switch (event->type()) {
    case QEvent::FocusOut:
        if (FindBox(watched, b, box)) TypedText(b, box);
        break;
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && FindBox(watched, b, box)) {
            TypedText(b, box);
            return true;
        }
        break;
    }
    case QEvent::MouseButtonPress:
        if (FindBox(watched, b, box)) {
            MakeCurrent(b);
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint at = mouse->position().toPoint();
            emit editMouseDown(mouse->button(), mouse->modifiers(), at.x(), at.y());
        }
        break;
    case QEvent::Wheel:
        if (auto* list = qobject_cast<QComboBox*>(watched); list != nullptr && RowOf(Tag(list)) != nullptr) {
            bool handled = false;
            emit peqTypeMouseWheel(list, static_cast<QWheelEvent*>(event), &handled);
            if (handled) return true;
        }
        break;
    default:
        break;
    }
    return QGroupBox::eventFilter(watched, event);
}

}  // namespace merida

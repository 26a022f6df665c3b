/*
 * Edits the delay of every channel. Each channel gets a row in the lower area with a caption, a
 * slider in samples and a text entry. In the upper area it gets a line with a speaker picture,
 * dashes, the delay time and the channel name. Slider changes go to the model and notify the
 * channel's whole group. The context's channelsChanged rewrites the marked rows under
 * SuppressSending, so that display update is not sent back. The three unit buttons only change how
 * samples are written. Dragging the picture on a line sets the slider through the event filter.
 * Layout resizes both panels and PlaceRows spaces the lines to fit them.
 */
#include "ui/pages/DelayPage.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <cstdlib>

#include "controls/Tag.h"
#include "model/UnitModel.h"
#include "model/StripEntry.h"
#include "ui/Accessibility.h"
#include "ui/EditorContext.h"
#include "ui/Theme.h"
#include "ui/pages/LevelStrip.h"

namespace merida {

namespace {
// A page step moves the slider by 6 samples, for Page Up/Page Down and clicks in the groove.
constexpr int kDelayPageStep = 6;
constexpr int kPictureWidth = 30;
constexpr int kPictureHeight = 24;
constexpr int kLineHeight = 26;
// The delay line arithmetic places a zero delay's picture 40 pixels in and keeps 50 free
// at the end; the drawn line starts where that picture does.
constexpr int kLineOrigin = 40;
constexpr int kLineEnd = 50;

int LineSpan(const QWidget* line) { return line->width() + kLineEnd; }
// Indexed by unit button id.
constexpr std::array<const char*, 3> kUnitKeys{"SID_UNIT_MS", "SID_UNIT_M", "SID_UNIT_FT"};

// Drawn once in the constructor; the same pixmap is set on every row's picture.
QPixmap SpeakerPicture() {
    QPixmap pixmap(kPictureWidth, kPictureHeight);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(200, 200, 200), 1));
    p.setBrush(QColor(90, 90, 90));
    p.drawRect(3, 7, 8, 10);
    p.setBrush(QColor(160, 160, 160));
    p.drawPolygon(QPolygon({QPoint(11, 7), QPoint(22, 1), QPoint(22, 23), QPoint(11, 17)}));
    p.setPen(QPen(theme::kSelectedCaption, 1.5));
    // Arc angles are in 1/16 degree, so this draws from -60 to +60 degrees on the speaker's right.
    p.drawArc(20, 6, 8, 12, -60 * 16, 120 * 16);
    return pixmap;
}

// The unit is read from the model each time, so the text always matches the model's unit word.
DelayUnit CurrentUnit(const UnitModel& model) { return DelayUnitFromWord(model.GetDelayUnit()); }

}  // namespace

DelayPage::DelayPage(EditorContext& context, QWidget* area) : Page(context, page::kDelay, area) {
    lineHeadingIn_ = MakeHeading("lbFftDelayIn", upper(), QRect(14, 4, 200, 20));
    lineHeadingOut_ = MakeHeading("lbFftDelayOut", upper(), QRect(562, 4, 200, 20));
    lineIn_ = MakeChartArea(QStringLiteral("pnDelayIn"), upper());
    lineIn_->setGeometry(10, kChartTop, 520, 234);
    lineOut_ = MakeChartArea(QStringLiteral("pnDelayOut"), upper());
    lineOut_->setGeometry(560, kChartTop, 520, 234);
    inputHeading_ = MakeHeading("lbDelayInput", lower(), QRect(12, 6, 200, 20));
    outputHeading_ = MakeHeading("lbDelayOutput", lower(), QRect(372, 6, 200, 20));
    unitHeading_ = MakeHeading("lbDelayUnit", lower(), QRect(900, 6, 150, 20));

    const QPixmap speaker = SpeakerPicture();
    for (int ch = 0; ch < kChannelCount; ++ch) {
        const QString suffix = ChannelSuffix(ch);
        Row& r = rows_[static_cast<std::size_t>(ch)];
        const bool input = IsInput(ch);
        const int x = input ? 12 : 372;
        // Rows sit 31 pixels apart: SideIndex 0 at y 30, 1 at y 61.
        const int y = 30 + SideIndex(ch) * 31;
        r.caption = MakeLabel(QStringLiteral("lbDelayName") + suffix, suffix, lower());
        r.caption->setGeometry(x, y, 70, 26);  // room for a channel name
        theme::SetTextColour(r.caption, theme::kSelectedCaption);
        r.slider = new QSlider(Qt::Horizontal, lower());
        r.slider->setObjectName(QStringLiteral("isDelay") + suffix);
        r.slider->setRange(kDelayRange.min, kDelayRange.max);
        r.slider->setPageStep(kDelayPageStep);
        // Output rows start at x 372 and get a 334-pixel slider, against 164 for inputs.
        r.slider->setGeometry(x + 72, y, input ? 164 : 334, 26);
        SetTag(r.slider, ch);
        // Shows zero in ms until Refresh or ShowDelay writes the model's value.
        r.text = new QLineEdit(QString::fromStdString(FormatDelay(0, DelayUnit::Ms)), lower());
        r.text->setObjectName(QStringLiteral("cvdDelay") + suffix);
        r.text->setGeometry(x + (input ? 240 : 410), y, 100, 26);
        SetTag(r.text, ch);

        QFrame* panel = input ? lineIn_ : lineOut_;
        r.line = MakeLabel(QStringLiteral("lbDelayLine") + suffix, QString(), panel);
        r.line->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        theme::SetTextColour(r.line, QColor(160, 160, 160));
        r.line->setMouseTracking(true);
        // The filter on the line takes all mouse input for dragging. The picture, time and name
        // let the mouse through to the line.
        r.line->installEventFilter(this);
        SetTag(r.line, ch);
        r.picture = MakeLabel(QStringLiteral("imDelay") + suffix, QString(), r.line);
        r.picture->setPixmap(speaker);
        r.picture->setAttribute(Qt::WA_TransparentForMouseEvents);
        SetTag(r.picture, ch);
        r.time = MakeLabel(QStringLiteral("lbFftDelayTime") + suffix, QString(), r.line);
        r.time->setAttribute(Qt::WA_TransparentForMouseEvents);
        theme::SetTextColour(r.time, theme::kSelectedCaption);
        SetTag(r.time, ch);
        // The speaker carries its channel's name after the time.
        r.speakerName = MakeLabel(QStringLiteral("lbDelaySpeaker") + suffix, suffix, r.line);
        r.speakerName->setAttribute(Qt::WA_TransparentForMouseEvents);
        theme::SetTextColour(r.speakerName, QColor(200, 200, 200));
        SetTag(r.speakerName, ch);
        for (QLabel* label : {r.time, r.speakerName}) {
            // Drawn over the dashes when they sit left of the speaker.
            label->setAutoFillBackground(true);
            QPalette palette = label->palette();
            palette.setColor(QPalette::Window, Qt::black);  // the chart area's
            label->setPalette(palette);
        }

        // valueChanged also fires on setValue from code. SliderChanged's suppression check is what
        // keeps ShowDelay under the guard from sending.
        connect(r.slider, &QSlider::valueChanged, this, [this, ch](int s) { SliderChanged(ch, s); });
        connect(r.text, &QLineEdit::editingFinished, this, [this, ch] { Typed(ch); });
    }
    unitGroup_ = new QButtonGroup(this);
    unitGroup_->setExclusive(true);
    for (int u = 0; u < 3; ++u) {
        auto* button = new QPushButton(lower());
        button->setObjectName(QStringLiteral("rzbUnit") + QString::number(u));
        button->setCheckable(true);
        button->setGeometry(900, 30 + u * 31, 80, 26);
        theme::SetDownColour(button, theme::kAccent);
        SetTag(button, u);
        unitGroup_->addButton(button, u);
        unitButtons_[static_cast<std::size_t>(u)] = button;
        connect(button, &QPushButton::clicked, this, [this, u] { UnitClicked(u); });
    }
    unitButtons_[0]->setChecked(true);
    connect(&context_, &EditorContext::channelsChanged, this, [this](unsigned channels) {
        // Bit ch of channels selects the rows to rewrite: 0b101 rewrites channels 0 and 2.
        SuppressSending guard(context_.model());
        for (int ch = 0; ch < kChannelCount; ++ch) {
            if ((channels & (1u << ch)) != 0) ShowDelay(ch);
        }
    });
    // First placement uses the constructor's panel sizes; Layout places the rows again later.
    PlaceRows();
}

void DelayPage::SliderChanged(int ch, int samples) {
    UnitModel& model = context_.model();
    if (model.IsSendingSuppressed()) return;
    model.SetDelay(ch, samples);
    // Every channel of ch's group is notified, so linked rows show the new delay through the
    // channelsChanged handler.
    context_.NotifyChannelsChanged(context_.model().GroupChannels(ch));
}

void DelayPage::Typed(int ch) {
    const Row& r = rows_[static_cast<std::size_t>(ch)];
    const DelayUnit unit = CurrentUnit(context_.model());
    // Text that does not parse leaves the slider as it is; a parsed value goes through the slider
    // to the model. The entry is then always rewritten from the slider, so bad input reverts to
    // the current delay in the current unit.
    if (const std::optional<int> samples = ParseDelayEntry(r.text->text().toStdString(), unit)) {
        r.slider->setValue(*samples);
    }
    r.text->setText(QString::fromStdString(FormatDelay(r.slider->value(), unit)));
    // The cursor moves to the end without selecting text.
    r.text->end(false);
}

void DelayPage::UnitClicked(int unit) {
    UnitModel& model = context_.model();
    // While sending is suppressed, the model's unit is not written, but the display still switches
    // to the clicked unit.
    if (!model.IsSendingSuppressed()) model.SetDelayUnit(DelayUnitFromWord(static_cast<unsigned>(unit)));
    // Only the written form changes: the sample values on the sliders stay the same.
    const DelayUnit u = DelayUnitFromWord(static_cast<unsigned>(unit));
    for (const Row& r : rows_) {
        const QString text = QString::fromStdString(FormatDelay(r.slider->value(), u));
        r.text->setText(text);
        r.time->setText(text);
        SetAccessibleValueName(r.time, context_, Role::Delay, text, ChannelSuffix(Tag(r.time)));
        // The new time text has a different width, so the picture and labels are placed again.
        PlacePicture(Tag(r.time));
    }
}

void DelayPage::ShowDelay(int ch) {
    const Row& r = rows_[static_cast<std::size_t>(ch)];
    // The model's value is clamped into the slider range so the text, the picture and the slider
    // agree.
    const int samples = kDelayRange.Clamp(context_.model().GetDelay(ch));
    r.slider->setValue(samples);
    const QString text = QString::fromStdString(FormatDelay(samples, CurrentUnit(context_.model())));
    r.text->setText(text);
    r.time->setText(text);
    SetAccessibleValueName(r.time, context_, Role::Delay, text, ChannelSuffix(ch));
    PlacePicture(ch);
}

void DelayPage::PlacePicture(int ch) {
    const Row& r = rows_[static_cast<std::size_t>(ch)];
    const int left = SpeakerLeft(r.slider->value(), LineSpan(r.line));
    const int top = (r.line->height() - kPictureHeight) / 2;
    // A SpeakerLeft result of 40, the zero-delay position, puts the picture at x 0 on the line.
    const int pictureLeft = left - kLineOrigin;
    r.picture->setGeometry(pictureLeft, top, kPictureWidth, kPictureHeight);
    // The time and the name follow the speaker on its right; near the end of the line, where
    // they would be cut off, they go to its left.
    const QFontMetrics metrics(r.time->font());
    const int timeWidth = metrics.horizontalAdvance(r.time->text()) + 6;
    const int nameWidth = QFontMetrics(r.speakerName->font()).horizontalAdvance(r.speakerName->text()) + 6;
    int x = pictureLeft + kPictureWidth;
    // Line width 500 and picture left 400 give x 430. With a time 60 wide and a name 40 wide, 530
    // exceeds 500, so x becomes max(0, 400 - 100) = 300.
    if (x + timeWidth + nameWidth > r.line->width()) x = std::max(0, pictureLeft - timeWidth - nameWidth);
    // With a line height of 26, top is 1 and the labels sit at y 3.
    const int y = top + kPictureHeight / 4 - 4;
    r.time->setGeometry(x, y, timeWidth, 20);
    r.speakerName->setGeometry(x + timeWidth, y, nameWidth, 20);
    // DelayLineDashes turns the speaker position into a count of dashes drawn on the line.
    r.line->setText(QString(DelayLineDashes(left), QLatin1Char('-')));
}

void DelayPage::Shown(int /*p*/, int ch) {
    if (!IsChannel(ch)) return;
    lower()->show();  // a hidden widget takes no focus
    // The row of the channel asked for gets the focus.
    rows_[static_cast<std::size_t>(ch)].text->setFocus(Qt::OtherFocusReason);
}

void DelayPage::ShowNames() {
    for (int ch = 0; ch < kChannelCount; ++ch) {
        const Row& r = rows_[static_cast<std::size_t>(ch)];
        const QString title = context_.ChannelTitle(ch);
        SetFittedText(r.caption, context_.ChannelNameText(ch), title);
        r.speakerName->setText(context_.ChannelNameText(ch));
        for (QWidget* w : std::initializer_list<QWidget*>{r.picture, r.line}) w->setToolTip(title);
        SetAccessibleName(r.caption, context_, Role::Heading, title);
        SetAccessibleName(r.slider, context_, Role::Delay, title);
        SetAccessibleName(r.text, context_, Role::DelayText, title);
        SetAccessibleName(r.line, context_, Role::DelayPicture, title);
        SetAccessibleName(r.picture, context_, Role::DelayPicture, title);
        SetAccessibleName(r.speakerName, context_, Role::Heading, title);
        // A new channel name changes the name label's width, so the row is placed again.
        PlacePicture(ch);
    }
}

void DelayPage::Refresh() {
    const int unit = static_cast<int>(CurrentUnit(context_.model()));
    // The DelayUnit value is used as the index of its button.
    unitButtons_[static_cast<std::size_t>(unit)]->setChecked(true);
    for (int ch = 0; ch < kChannelCount; ++ch) ShowDelay(ch);
}

bool DelayPage::eventFilter(QObject* watched, QEvent* event) {
    auto* line = qobject_cast<QLabel*>(watched);
    const int ch = Tag(line);
    // Events of other objects, and of labels that are not a row's line, go to the base filter.
    if (line == nullptr || !IsChannel(ch) || rows_[static_cast<std::size_t>(ch)].line != line) return Page::eventFilter(watched, event);
    const Row& r = rows_[static_cast<std::size_t>(ch)];
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease) {
        return Page::eventFilter(watched, event);
    }
    // The position is relative to the line, the same coordinates the picture is placed in.
    const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
    // The picture is grabbed where it is drawn and follows the cursor with its middle.
    const int drawnLeft = SpeakerLeft(r.slider->value(), LineSpan(line)) - kLineOrigin;
    // A point counts as over the picture when it is within 15 pixels of the picture's centre
    // across and of the line's middle height.
    const bool overPicture =
        std::abs(at.x() - drawnLeft - kPictureWidth / 2) < 15 && std::abs(at.y() - line->height() / 2) < 15;
    switch (type) {
    case QEvent::MouseButtonPress:
        if (overPicture) dragging_ = ch;
        // A press anywhere on the line is consumed; only a press over the picture starts a drag.
        return true;
    case QEvent::MouseMove:
        if (dragging_ == ch) {
            // The slider's valueChanged writes the model and notifies the group before the picture
            // is moved.
            r.slider->setValue(DelayForDrag(at.x(), LineSpan(line)));
            PlacePicture(ch);
        } else {
            line->setCursor(overPicture ? Qt::PointingHandCursor : Qt::ArrowCursor);
        }
        return true;
    default:
        // A release ends any drag.
        dragging_ = -1;
        return true;
    }
}

void DelayPage::Retranslate() {
    lineHeadingIn_->setText(context_.Text(std::string_view("SID_IN_DELAY")));
    lineHeadingOut_->setText(context_.Text(std::string_view("SID_OUT_DELAY")));
    inputHeading_->setText(context_.Text(std::string_view("SID_IN")));
    outputHeading_->setText(context_.Text(std::string_view("SID_OUT")));
    unitHeading_->setText(context_.Text(std::string_view("SID_DELAY_UNIT")));
    SetAccessibleName(lineIn_, context_, Role::Heading, lineHeadingIn_->text());
    SetAccessibleName(lineOut_, context_, Role::Heading, lineHeadingOut_->text());
    for (int u = 0; u < 3; ++u) {
        QPushButton* b = unitButtons_[static_cast<std::size_t>(u)];
        b->setText(context_.Text(std::string_view(kUnitKeys[static_cast<std::size_t>(u)])));
        SetAccessibleName(b, context_, Role::DelayUnitButton, QString(), b->text());
    }
    for (int ch = 0; ch < kChannelCount; ++ch) {
        const Row& r = rows_[static_cast<std::size_t>(ch)];
        const QString suffix = ChannelSuffix(ch);
        SetAccessibleName(r.caption, context_, Role::Heading, suffix);
        SetAccessibleName(r.slider, context_, Role::Delay, suffix);
        SetAccessibleName(r.text, context_, Role::DelayText, suffix);
        SetAccessibleName(r.line, context_, Role::DelayPicture, suffix);
        SetAccessibleName(r.picture, context_, Role::DelayPicture, suffix);
        SetAccessibleValueName(r.time, context_, Role::Delay, r.time->text(), suffix);
    }
    // ShowNames runs last and replaces the caption, slider, text, line and picture names set here
    // with the channel titles.
    ShowNames();
}

void DelayPage::PlaceRows() {
    for (int ch = 0; ch < kChannelCount; ++ch) {
        const Row& r = rows_[static_cast<std::size_t>(ch)];
        QFrame* panel = IsInput(ch) ? lineIn_ : lineOut_;
        const int rows = IsInput(ch) ? kInputCount : kOutputCount;
        // A low window gives the lines less room: they come closer, down to 18 pixels.
        const int pitch = std::max((panel->height() - 8) / rows, 18);
        const int height = std::min(kLineHeight, pitch);
        // Each line is inset 10 pixels on the left and is 20 pixels narrower than its panel.
        r.line->setGeometry(10, 4 + SideIndex(ch) * pitch + (pitch - height) / 2, panel->width() - 20, height);
        PlacePicture(ch);
    }
}

void DelayPage::Layout(const FormGeometry& g) {
    Page::Layout(g);
    // The panels share the extra width dw: with dw 100, each panel is 570 wide and the output
    // panel starts at x 610. The height shrinks as H decreases.
    lineIn_->setGeometry(10, kChartTop, g.dw / 2 + 520, g.H - 493);
    lineOut_->setGeometry(g.dw / 2 + 560, kChartTop, g.dw / 2 + 520, g.H - 493);
    lineHeadingOut_->move(g.dw / 2 + 562, lineHeadingOut_->y());
    // The lines are spaced and placed again because the panel sizes changed.
    PlaceRows();
}

}  // namespace merida

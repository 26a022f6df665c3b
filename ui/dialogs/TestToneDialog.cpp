/*
 * Lets the user pick one of four test sources in a button group with ids 0..3; the sine source
 * shares its row with a frequency combo. Each radio click or frequency choice goes through Send.
 * Send passes the mode and frequency index to the session when there is one, otherwise to the
 * model's PlayTestTone, and then emits toneChanged. ShowModel writes the controls from the model
 * with showing_ set, so the handlers send nothing while it runs. Describe turns a mode and index
 * into words without any dialog instance.
 */
#include "ui/dialogs/TestToneDialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "session/Session.h"
#include "ui/DialogTexts.h"
#include "ui/EditorContext.h"

namespace merida {

namespace {

// Both tables are indexed by source id, and that id is the mode that is sent; id 3 is the sine
// wave.
constexpr std::array<const char*, 4> kSourceNames{"rbAnalogIn", "rbPinkNoise", "rbWhiteNoise", "rbSineWave"};
constexpr std::array<const char*, 4> kSourceKeys{"SID_ANALOG_IN", "SID_PINK_IN", "SID_WHITE_IN", "SID_SINE_IN"};
constexpr int kSine = 3;
// A combo item's position is the frequency index that is sent, so the item order must match this
// table.
constexpr std::array<const char*, 31> kFrequencies{
    "20Hz",   "25Hz",   "31.5Hz", "40Hz",    "50Hz",   "63Hz",    "80Hz", "100Hz",  "125Hz", "160Hz", "200Hz",
    "250Hz",  "315Hz",  "400Hz",  "500Hz",   "630Hz",  "800Hz",   "1KHz", "1.25KHz", "1.6KHz", "2KHz", "2.5KHz",
    "3.15KHz", "4KHz",  "5KHz",   "6.3KHz",  "8KHz",   "10KHz",   "12.5KHz", "16KHz", "20KHz"};

}  // namespace

TestToneDialog::TestToneDialog(EditorContext& context, QWidget* parent)
    : EditorDialog(context.texts(), QStringLiteral("TestToneDialog"), parent),
      context_(context),
      group_(new QButtonGroup(this)),
      cbSineFreq_(new QComboBox(this)),
      bnExit_(new QPushButton(this)) {
    RemoveBorderIcons();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 12);
    layout->setSpacing(10);
    for (std::size_t i = 0; i < sources_.size(); ++i) {
        auto* rb = new QRadioButton(this);
        rb->setObjectName(QLatin1String(kSourceNames[i]));
        // The Tag property equals the group id, which idClicked passes to rbAnalogInClick.
        rb->setProperty("Tag", static_cast<int>(i));
        group_->addButton(rb, static_cast<int>(i));
        sources_[i] = rb;
        if (static_cast<int>(i) == kSine) {
            auto* row = new QHBoxLayout;
            row->addWidget(rb);
            // The combo takes the stretch of the sine row.
            row->addWidget(cbSineFreq_, 1);
            layout->addLayout(row);
        } else {
            layout->addWidget(rb);
        }
    }
    // The analogue input stays checked until ShowModel sets the model's mode.
    sources_[0]->setChecked(true);
    cbSineFreq_->setObjectName(QStringLiteral("cbSineFreq"));
    for (const char* f : kFrequencies) cbSineFreq_->addItem(QLatin1String(f));
    cbSineFreq_->setCurrentIndex(0);
    cbSineFreq_->setMaxVisibleItems(16);
    bnExit_->setObjectName(QStringLiteral("bnExit"));
    bnExit_->setMinimumWidth(88);
    bnExit_->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bnExit_);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    // clicked, not toggled: a click on the button already selected sends again, as a click
    // on the unit's own control would.
    connect(group_, &QButtonGroup::idClicked, this, &TestToneDialog::rbAnalogInClick);
    // activated fires only on user choices, not on the setCurrentIndex call in ShowModel.
    connect(cbSineFreq_, &QComboBox::activated, this, &TestToneDialog::cbSineFreqSelect);
    connect(bnExit_, &QPushButton::clicked, this, &QDialog::accept);
}

void TestToneDialog::FormShow() {
    setWindowTitle(T("SID_TEST_TITLE"));
    for (std::size_t i = 0; i < sources_.size(); ++i) sources_[i]->setText(T(kSourceKeys[i]));
    cbSineFreq_->setAccessibleName(DialogText(texts_, Say::SineFrequency));
    bnExit_->setText(T("SID_EXIT"));
    // Runs after the captions are set, so every show starts from the model's current mode and
    // index.
    ShowModel();
}

void TestToneDialog::ShowModel() {
    showing_ = true;
    const int mode = context_.model().GetTestToneMode();
    const int index = context_.model().GetTestToneIndex();
    // A mode or index outside the controls' range leaves that control as it was.
    if (mode >= 0 && mode < static_cast<int>(sources_.size())) sources_[static_cast<std::size_t>(mode)]->setChecked(true);
    if (index >= 0 && index < cbSineFreq_->count()) cbSineFreq_->setCurrentIndex(index);
    showing_ = false;
}

void TestToneDialog::Send(int mode, int index) {
    if (Session* session = context_.session()) {
        session->SetTestTone(mode, index);
    } else {
        context_.model().PlayTestTone(mode, index);
    }
    emit toneChanged();
}

QString TestToneDialog::Describe(const Texts& texts, int mode, int index) {
    // Mode 0 (analogue input) and any mode outside the table give an empty string.
    if (mode <= 0 || mode >= static_cast<int>(kSourceKeys.size())) return {};
    QString text = texts.LookupText(QLatin1String(kSourceKeys[static_cast<std::size_t>(mode)]));
    // Mode 3 with index 17 gives the SID_SINE_IN text followed by " 1KHz". An index outside the
    // table gives the bare source text.
    if (mode == 3 && index >= 0 && index < static_cast<int>(kFrequencies.size()))
        text += QLatin1Char(' ') + QLatin1String(kFrequencies[static_cast<std::size_t>(index)]);
    return text;
}

void TestToneDialog::rbAnalogInClick(int tag) {
    if (showing_ || tag < 0 || tag >= static_cast<int>(sources_.size())) return;
    // The current combo index is sent with every source, not only with the sine wave.
    Send(tag, cbSineFreq_->currentIndex());
}

void TestToneDialog::cbSineFreqSelect(int index) {
    if (showing_ || index < 0 || index >= cbSineFreq_->count()) return;
    // activated comes after the combo's index has changed, so both sends carry mode 3 and the
    // picked index.
    if (!sources_[kSine]->isChecked()) {
        // Selecting the sine wave runs its click as well: the command goes out twice.
        sources_[kSine]->setChecked(true);
        rbAnalogInClick(kSine);
    }
    Send(kSine, index);
}

}  // namespace merida

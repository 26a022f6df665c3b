#pragma once
// Accessible names: every control a user operates or reads says what it is for, in the
// current language, built here from the channel and the role ("InA Gain", "Out3 PEQ band 2
// frequency"), so that screen readers and UI automation reach every control. Pages set
// them when they build a control and again in Retranslate.

#include <QString>
#include <string_view>

class QWidget;

namespace merida {

class EditorContext;
class Texts;

// What a control is for. Each role has an English and a Chinese pattern; %1 is the
// channel ("InA", "Out3") or the page caption, %2 a band or item number.
enum class Role {
    PageButton,       // "%1 page"
    ConnectionButton, // "Connection to the unit"
    CurrentPresetName,   // "Current preset name"
    CurrentPresetNumber, // "Current preset number"
    InterfaceLabel,   // "Link in use"
    AddressLabel,     // "Unit IP address"
    UnitIdLabel,      // "Unit ID"
    Block,            // "%1 %2 block" (%2 the block's caption)
    ChannelNameLabel, // "%1 name"
    Routing,          // "Routing from inputs to outputs"
    Chart,            // "%1 response chart"
    PeqBandSelect,    // "%1 PEQ band %2"
    PeqBandFrequency, // "%1 PEQ band %2 frequency"
    PeqBandQ,         // "%1 PEQ band %2 Q"
    PeqBandGain,      // "%1 PEQ band %2 gain"
    PeqBandType,      // "%1 PEQ band %2 type"
    PeqBandBypass,    // "%1 PEQ band %2 bypass"
    EqPanel,          // "%1 selected band %2" (%2 the parameter caption)
    EqPanelValue,     // "%1 selected band %2 value"
    Crossover,        // "%1 %2 frequency" (%2 the filter's caption)
    CrossoverValue,   // "%1 %2 frequency value"
    CrossoverSlope,   // "%1 %2 slope"
    CrossoverBypass,  // "%1 %2 bypass"
    EqShowAll,        // "%1 show all band parameters"
    EqReset,          // "%1 reset PEQ"
    EqBypass,         // "%1 EQ bypass"
    MagnitudeView,    // "%1 magnitude view"
    PhaseView,        // "%1 phase view"
    CurveOverlay,     // "%2 curve on the %1 chart"
    TransferPlot,     // "%1 transfer curve"
    Level,            // "%1 level"
    Heading,          // "%1" (a page's or column's heading)
    AddressOctet,     // "IP address, part %2"
    UnitIdEdit,       // "Unit ID"
    SerialPort,       // "Serial port"
    Parameter,        // "%1 %2" (%2 the block and parameter captions)
    ParameterValue,   // "%1 %2 value"
    ActivityLamp,     // "%1 %2 active" (%2 the block's caption)
    Gain,             // "%1 gain"
    GainText,         // "%1 gain value"
    Mute,             // "%1 mute"
    Polarity,         // "%1 polarity"
    DynamicsLamp,     // "%1 compressor or limiter acting"
    Delay,            // "%1 delay"
    DelayText,        // "%1 delay value"
    DelayUnitButton,  // "Delay unit %2"
    DelayPicture,     // "%1 speaker position"
    RoutingButton,    // "%2 to %1" (%1 the output, %2 the input)
    MixLevel,         // "%2 to %1 mixing level"
    MixArrows,        // "%2 to %1 mixing level step"
    GeqBand,          // "%1 GEQ %2 Hz"
    GeqBandValue,     // "%1 GEQ %2 Hz value"
    GeqBypass,        // "%1 GEQ bypass"
    GeqReset,         // "%1 GEQ reset"
    GeqSelect,        // "%1 GEQ" (the page selector of input %1)
    OverviewToggle,   // "Show %1 on the overview"
};

// The name of a control of channel/caption `subject` in the current language.
QString AccessibleName(const Texts& texts, Role role, const QString& subject = {}, const QString& item = {});
// Sets it on the widget.
void SetAccessibleName(QWidget* widget, const Texts& texts, Role role, const QString& subject = {},
                       const QString& item = {});
void SetAccessibleName(QWidget* widget, const EditorContext& context, Role role, const QString& subject = {},
                       const QString& item = {});
// A label that shows a value is read with it: "Current preset: Bühne 1", "Unit ID: 1".
// Called again whenever the value changes.
void SetAccessibleValueName(QWidget* widget, const EditorContext& context, Role role, const QString& value,
                            const QString& subject = {}, const QString& item = {});

}  // namespace merida

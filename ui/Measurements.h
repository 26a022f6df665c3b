#pragma once
// The loudspeaker measurements loaded onto the channel charts (File > Load measurement...),
// one per channel at most, and the texts of the measurement and fit features.
//
// A channel's chart draws its measurement level-matched: moved so that its mean level over
// the fit range (the Fit dialog's last range, 40 Hz - 16 kHz until then) is 0 dB, since the
// absolute level of a measurement is not the EQ's business. The values on the response
// model's grid are kept here, computed once per load or range change; the page adds the
// channel's total to them for the predicted result.

#include <QObject>
#include <QString>
#include <array>
#include <optional>
#include <vector>

#include "measure/Measurement.h"

namespace merida {

class Texts;

enum class MeasureSay {
    LoadMenu,         // File menu items
    FitMenu,
    Refused,          // %1 file, %2 reason (the reason stays in English)
    NeedChannelPage,  // a menu item used away from a channel page
    NeedMeasurement,  // %1 channel
    Toggle,           // the page's show/hide toggle
    Clear,            // the page's clear button
    Measured,         // legend
    Predicted,
    ToggleTip,        // %1 file, %2 level offset in dB
    FitTitle,         // %1 channel
    FitFile,          // %1 file, %2 points and range
    FitBands,
    FitRange,
    FitTarget,
    TargetFlat,
    TargetTilt,
    TargetFile,
    TiltUnit,
    ChooseFile,
    FitMaxBoost,
    FitShelves,
    FitCrossovers,
    FitSmoothing,
    SmoothingNone,
    FitButton,
    ApplyButton,
    CloseButton,
    FitPrompt,       // before the first Fit
    FitResult,       // %1 before, %2 after (dB)
    FitFailed,       // %1 reason
    ProposedBands,   // caption of the proposed bands
    TargetMissing,   // a target file was asked for but none chosen
    TargetRefused,   // %1 file, %2 reason
    EqBypassed,      // %1 channel: its EQ is bypassed
    FitAutoRange,    // the range check box
    FitBoostQ,       // the narrowest boosting peak
    SmoothingAuto,
    FitEq,           // %1 mean EQ, %2 highest boost (dB)
    FitPreamp,       // %1 preamp (dB), %2 bands needed of the fitted ones ("4 of 9")
    FitRangeUsed,    // %1 from (with why), %2 to (with why)
    RangeDefault,    // why a range end lies where it does
    RangeGiven,
    RangeMeasurement,
    RangeGrid,
    RangeRollOff,
    RangeCrossover,
    RangeTargetFile,
    AssumedThrough,  // the measurement and the crossovers
    AssumedBare,
    DipsIgnored,     // %1 the dips' frequencies
    WarnTargetShort,   // %1 from, %2 to
    WarnCrossovers,    // %1 the filters ("a high-pass at 80 Hz")
    WarnBandAtEnd,     // %1 band, %2 frequency
    WarnPreamp,        // %1 dB
};

// The text in the current language; %1 and %2 replaced by the arguments given.
QString MeasureText(const Texts& texts, MeasureSay what, const QString& a1 = {}, const QString& a2 = {});

// A measurement file read whole (at most measure::kMaxFileBytes) or the reason it was refused,
// with its line number where there is one.
struct MeasurementFile {
    std::optional<measure::Measurement> measurement;
    QString error;
};
MeasurementFile ReadMeasurementFile(const QString& path);

class Measurements final : public QObject {
    Q_OBJECT
public:
    struct Entry {
        measure::Measurement measurement;
        QString name;   // the file name as shown
        bool shown = true;
        double offsetDb = 0.0;       // added to every level: the level matching
        std::vector<double> xs;      // grid positions inside the measured range
        std::vector<double> levels;  // level-matched dB at those positions
        int firstGrid = 0;           // grid index of xs[0]
    };

    Measurements();

    // The channel's measurement; nullptr without one (or for a channel outside 0-11).
    const Entry* Of(int ch) const;
    void Load(int ch, measure::Measurement measurement, const QString& name);
    void Clear(int ch);
    void SetShown(int ch, bool shown);
    bool IsShown(int ch) const;

    // The range the charts level-match over.
    double lowHz() const { return lowHz_; }
    double highHz() const { return highHz_; }
    void SetRange(double lowHz, double highHz);

signals:
    // Channel ch's measurement was loaded, cleared, shown or hidden, or re-levelled.
    void changed(int ch);

private:
    void Level(Entry& e) const;

    std::array<std::optional<Entry>, 12> entries_;
    double lowHz_;
    double highHz_;
};

}  // namespace merida

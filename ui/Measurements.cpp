/*
 * Keeps at most one loaded loudspeaker measurement for each of the twelve channels, supplies the
 * bilingual texts of the measurement and fit features, and reads measurement files into either a
 * parsed measurement or a reason for refusal. Load stores an entry, and SetRange changes the
 * shared frequency range, which re-levels every stored entry. Level computes, once per load or
 * range change, the offset that brings the measurement's mean level over that range to 0 dB. It
 * also computes the offset values at each response-grid index the measurement covers. Every change
 * to a channel's entry ends with the changed signal for that channel, so listeners redraw from
 * fully computed data.
 */
#include "ui/Measurements.h"

#include <algorithm>
#include <cmath>

#include "curves/Grid.h"
#include "measure/Fit.h"
#include "model/FileIo.h"
#include "ui/Language.h"

namespace merida {

namespace {

// One row of the text table: the key it answers to and its English and Chinese wording, with %1
// and %2 left for MeasureText to fill in.
struct Entry {
    MeasureSay key;
    const char16_t* english;
    const char16_t* chinese;
};

constexpr std::array kEntries{
    Entry{MeasureSay::LoadMenu, u"Load measurement…", u"载入测量…"},
    Entry{MeasureSay::FitMenu, u"Fit bands…", u"拟合频段…"},
    Entry{MeasureSay::Refused, u"\"%1\" cannot be read as a measurement: %2. Nothing was changed.",
          u"无法将“%1”读取为测量数据：%2。未做任何更改。"},
    Entry{MeasureSay::NeedChannelPage, u"Show the page of the channel (InA … Out8) that was measured first.",
          u"请先显示被测量通道（InA … Out8）的页面。"},
    Entry{MeasureSay::NeedMeasurement, u"Load a measurement of %1 first (File ▸ Load measurement…).",
          u"请先载入 %1 的测量（文件 ▸ 载入测量…）。"},
    Entry{MeasureSay::Toggle, u"Measurement", u"测量"},
    Entry{MeasureSay::Clear, u"Clear measurement", u"清除测量"},
    Entry{MeasureSay::Measured, u"Measured", u"测量值"},
    Entry{MeasureSay::Predicted, u"Predicted", u"预测值"},
    Entry{MeasureSay::ToggleTip, u"%1, level-matched by %2 dB; the predicted curve adds the channel's response",
          u"%1，电平匹配 %2 dB；预测曲线为测量加上通道响应"},
    Entry{MeasureSay::FitTitle, u"Fit bands of %1", u"拟合 %1 的频段"},
    Entry{MeasureSay::FitFile, u"Measurement: %1 (%2)", u"测量：%1（%2）"},
    Entry{MeasureSay::FitBands, u"Bands", u"频段数"},
    Entry{MeasureSay::FitRange, u"Range (Hz)", u"频率范围 (Hz)"},
    Entry{MeasureSay::FitTarget, u"Target", u"目标"},
    Entry{MeasureSay::TargetFlat, u"Flat", u"平直"},
    Entry{MeasureSay::TargetTilt, u"Tilt", u"倾斜"},
    Entry{MeasureSay::TargetFile, u"Target file", u"目标文件"},
    Entry{MeasureSay::TiltUnit, u" dB/oct", u" dB/倍频程"},
    Entry{MeasureSay::ChooseFile, u"Choose…", u"选择…"},
    Entry{MeasureSay::FitMaxBoost, u"Max boost", u"最大提升"},
    Entry{MeasureSay::FitShelves, u"Low and high shelf for the outermost bands", u"最外侧频段可用低架和高架"},
    Entry{MeasureSay::FitCrossovers, u"Include the crossovers", u"包含分频器"},
    Entry{MeasureSay::FitSmoothing, u"Smoothing", u"平滑"},
    Entry{MeasureSay::SmoothingNone, u"None", u"无"},
    Entry{MeasureSay::FitButton, u"Fit", u"拟合"},
    Entry{MeasureSay::ApplyButton, u"Apply", u"应用"},
    Entry{MeasureSay::CloseButton, u"Close", u"关闭"},
    Entry{MeasureSay::FitPrompt, u"Press Fit to compute the bands. Nothing changes until you press Apply.",
          u"按“拟合”计算频段。按下“应用”之前不会做任何更改。"},
    Entry{MeasureSay::FitResult,
          u"RMS deviation from the target: before %1 dB, after %2 dB. Nothing changes until you press Apply.",
          u"与目标的均方根偏差：之前 %1 dB，之后 %2 dB。按下“应用”之前不会做任何更改。"},
    Entry{MeasureSay::FitFailed, u"No fit: %1.", u"无法拟合：%1。"},
    Entry{MeasureSay::ProposedBands, u"Proposed bands", u"建议的频段"},
    Entry{MeasureSay::TargetMissing, u"Choose a target file first.", u"请先选择目标文件。"},
    Entry{MeasureSay::TargetRefused, u"The target \"%1\" cannot be read: %2.", u"无法读取目标“%1”：%2。"},
    Entry{MeasureSay::EqBypassed, u"The EQ of %1 is bypassed: the bands take effect once the bypass is off.",
          u"%1 的均衡器已旁通：关闭旁通后频段才会生效。"},
    Entry{MeasureSay::FitAutoRange, u"Find the range", u"自动确定范围"},
    Entry{MeasureSay::FitBoostQ, u"Narrowest boost (Q)", u"提升的最大 Q 值"},
    Entry{MeasureSay::SmoothingAuto, u"Automatic", u"自动"},
    Entry{MeasureSay::FitEq, u"EQ mean %1 dB, highest boost %2 dB", u"均衡器平均 %1 dB，最大提升 %2 dB"},
    Entry{MeasureSay::FitPreamp, u"preamp %1 dB; bands needed: %2", u"前级衰减 %1 dB；所需频段：%2"},
    Entry{MeasureSay::FitRangeUsed, u"Range %1 - %2", u"范围 %1 - %2"},
    Entry{MeasureSay::RangeDefault, u"default", u"默认"},
    Entry{MeasureSay::RangeGiven, u"as set", u"按设定"},
    Entry{MeasureSay::RangeMeasurement, u"end of the measurement", u"测量数据的端点"},
    Entry{MeasureSay::RangeGrid, u"end of the unit's range", u"设备频率范围的端点"},
    Entry{MeasureSay::RangeRollOff, u"above the speaker's roll-off", u"扬声器低频滚降之上"},
    Entry{MeasureSay::RangeCrossover, u"inside the crossovers", u"分频器通带之内"},
    Entry{MeasureSay::RangeTargetFile, u"end of the target file", u"目标文件的端点"},
    Entry{MeasureSay::AssumedThrough, u"The measurement is taken as made through the processor (crossovers already in it).",
          u"测量视为经过处理器所得（已包含分频器）。"},
    Entry{MeasureSay::AssumedBare, u"The measurement is taken as of the bare speaker (the crossovers are added).",
          u"测量视为扬声器本身所得（另加分频器）。"},
    Entry{MeasureSay::DipsIgnored, u"Narrow dips left out: %1", u"已忽略的窄凹陷：%1"},
    Entry{MeasureSay::WarnTargetShort, u"The target file covers only %1 - %2; beyond it the target is held at its end values.",
          u"目标文件仅覆盖 %1 - %2；超出部分按端点值延伸。"},
    Entry{MeasureSay::WarnCrossovers, u"The channel's crossovers (%1) are not counted: tick \"Include the crossovers\" for a measurement of the bare speaker.",
          u"未计入通道的分频器（%1）：如测量的是扬声器本身，请勾选“包含分频器”。"},
    Entry{MeasureSay::WarnBandAtEnd, u"Band %1 at %2 lies at an end of the range.", u"频段 %1（%2）位于范围端点。"},
    Entry{MeasureSay::WarnPreamp, u"The result needs %1 dB of preamp.", u"结果需要 %1 dB 的前级衰减。"},
};

// Converts the bytes as UTF-8 with an explicit length, so the whole string is taken even if it
// holds a null byte.
QString FromStd(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

QString MeasureText(const Texts& texts, MeasureSay what, const QString& a1, const QString& a2) {
    // An empty QString comes back when the lookup yields nothing, so callers never need to handle
    // a missing text.
    return LookUpBilingual(texts, kEntries, what, a1, a2).value_or(QString());
}

MeasurementFile ReadMeasurementFile(const QString& path) {
    MeasurementFile result;
    // The size cap is passed to the reader, so an oversized file is refused before it is parsed.
    const FileBytes file = ReadWholeFile(path.toStdString(), measure::kMaxFileBytes);
    // Too large a file is checked before the generic failure, so it gets its own explanation
    // rather than the generic description.
    if (file.error == FileError::TooLarge) {
        result.error = QStringLiteral("the file is larger than 4 MiB; a measurement is a few hundred kB");
        return result;
    }
    if (!file.ok()) {
        result.error = FromStd(std::string(Describe(file.error)));
        return result;
    }
    // Parsing runs only on bytes read in full; on success the result carries no error text, and on
    // failure it carries no measurement.
    auto read = measure::Read(file.bytes);
    if (!read.measurement) {
        result.error = FromStd(read.error);
        return result;
    }
    result.measurement = std::move(read.measurement);
    return result;
}

// The range starts at the measure library's defaults until SetRange is first called with a valid
// range.
Measurements::Measurements() : lowHz_(measure::kDefaultLowHz), highHz_(measure::kDefaultHighHz) {}

// Returns a pointer into the stored optional; it stays valid only until that channel is loaded
// again or cleared.
const Measurements::Entry* Measurements::Of(int ch) const {
    if (ch < 0 || ch >= static_cast<int>(entries_.size())) return nullptr;
    const auto& e = entries_[static_cast<std::size_t>(ch)];
    return e ? &*e : nullptr;
}

// An out-of-range channel is ignored without a signal. A second load replaces the channel's
// earlier measurement and resets shown to true.
void Measurements::Load(int ch, measure::Measurement measurement, const QString& name) {
    if (ch < 0 || ch >= static_cast<int>(entries_.size())) return;
    Entry e;
    e.measurement = std::move(measurement);
    e.name = name;
    // Levelling runs before the entry is stored, so listeners of changed never see an entry
    // without its offset and grid values.
    Level(e);
    entries_[static_cast<std::size_t>(ch)] = std::move(e);
    emit changed(ch);
}

void Measurements::Clear(int ch) {
    // Clearing a channel that has no measurement does nothing and emits nothing.
    if (Of(ch) == nullptr) return;
    entries_[static_cast<std::size_t>(ch)].reset();
    emit changed(ch);
}

void Measurements::SetShown(int ch, bool shown) {
    // Emits only on a real change, so repeated calls with the same value cause no redraw.
    if (Of(ch) == nullptr || Of(ch)->shown == shown) return;
    entries_[static_cast<std::size_t>(ch)]->shown = shown;
    emit changed(ch);
}

bool Measurements::IsShown(int ch) const { return Of(ch) != nullptr && Of(ch)->shown; }

void Measurements::SetRange(double lowHz, double highHz) {
    // The negated test also rejects NaN. A range identical to the current one is skipped, which
    // avoids re-levelling every channel for nothing.
    if (!(lowHz > 0.0 && highHz > lowHz) || (lowHz == lowHz_ && highHz == highHz_)) return;
    lowHz_ = lowHz;
    highHz_ = highHz;
    // Every loaded channel is re-levelled against the new range and signalled separately; empty
    // slots are skipped.
    for (std::size_t ch = 0; ch < entries_.size(); ++ch) {
        if (!entries_[ch]) continue;
        Level(*entries_[ch]);
        emit changed(static_cast<int>(ch));
    }
}

// The offset that moves the mean level over the range (within the measurement) to 0 dB,
// and the level-matched values on every grid point the measurement covers.
void Measurements::Level(Entry& e) const {
    const measure::Measurement& m = e.measurement;
    double lo = std::max(lowHz_, m.Low());
    double hi = std::min(highHz_, m.High());
    // Example: with a range of 40 Hz – 16 kHz and a measurement covering 20–500 Hz, lo is 40 and
    // hi is 500. A measurement covering only 18–20 kHz gives lo 18000 and hi 16000, so its own
    // span is used.
    if (!(hi > lo)) {  // the range misses the measurement: its whole span counts
        lo = m.Low();
        hi = m.High();
    }
    const auto points = measure::LogPoints(lo, hi, measure::kRmsPointsPerOctave);
    double sum = 0.0;
    for (const double f : points) sum += measure::LevelAt(m, f);
    // The offset is the negated mean level, so a mean of 85 dB gives −85 dB. With no sample points
    // the offset is 0.
    e.offsetDb = points.empty() ? 0.0 : -sum / static_cast<double>(points.size());
    e.xs.clear();
    e.levels.clear();
    e.firstGrid = -1;
    // Only grid points inside the measurement's own span are kept, not just those in the fit
    // range, so the chart shows the whole measured curve shifted by one offset.
    for (int i = 0; i < curves::kGridSize; ++i) {
        const double f = curves::GridFrequency(i);
        if (f < m.Low() || f > m.High()) continue;
        if (e.firstGrid < 0) e.firstGrid = i;
        // xs holds grid indices as doubles, not frequencies, and levels holds the matching levels
        // with the offset added.
        e.xs.push_back(static_cast<double>(i));
        e.levels.push_back(measure::LevelAt(m, f) + e.offsetDb);
    }
    // When no grid point falls inside the measurement, xs and levels stay empty and firstGrid
    // falls back to 0.
    if (e.firstGrid < 0) e.firstGrid = 0;
}

}  // namespace merida

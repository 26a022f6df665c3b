// A preset file from outside: checked and applied, played to the virtual unit command by
// command, and drawn - every channel chart and every graphic EQ chart, in magnitude and in
// phase mode. Any input is first offered as it stands (the length and mark checks), then
// as the image bytes of a well-formed file, so the fuzzer spends its time on the values.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "curves/CurveAssembly.h"
#include "curves/Plot.h"
#include "fuzz/CheckingChart.h"
#include "fuzz/FuzzInput.h"
#include "model/UnitModel.h"
#include "model/PresetFile.h"
#include "protocol/Commands.h"
#include "sim/UnitCore.h"

using namespace merida;

namespace {

PresetFileBytes WellFormed(ByteView imageBytes) {
    PresetFileBytes file = MakePresetFile(DefaultImage());
    std::copy_n(imageBytes.begin(), std::min(imageBytes.size(), kPresetImageBytes), file.begin() + kFileMarkSize);
    return file;
}

// Every channel chart, and one graphic EQ chart, in one mode: the grid evaluation under the
// sanitizers is slow, so the input's first byte picks the mode and the GEQ chart and the
// fuzzer covers them all.
void Draw(const UnitModel& model, std::uint8_t pick) {
    const bool phase = (pick & 1u) != 0;
    fuzz::CheckingChart chart;
    curves::Plot plot(&chart);
    plot.SetPhaseMode(phase);
    for (int ch = 0; ch < kChannelCount; ++ch) {
        curves::RefreshChannelCurves(plot, ch, model);
        plot.ShowBandParameters(curves::kHandlePeqBand, ch % kOutputPeqBands, 0.0F, 1.0F, true);
    }
    curves::RefreshGeqCurves(plot, curves::kFirstGeqPlot + (pick >> 1) % kInputCount, model);
    FUZZ_CHECK(chart.draws > 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ByteView input(data, size);

    // As it stands: a wrong file leaves the image alone.
    Image image = DefaultImage();
    const PresetFileError error = ApplyPresetFile(input, image);
    FUZZ_CHECK((error == PresetFileError::None) == (CheckPresetFile(input) == PresetFileError::None));
    if (error != PresetFileError::None) FUZZ_CHECK(image == DefaultImage());

    // As the image of a well-formed file.
    const PresetFileBytes file = WellFormed(input);
    image = DefaultImage();
    FUZZ_CHECK(ApplyPresetFile(file, image) == PresetFileError::None);
    FUZZ_CHECK(MakePresetFile(image) == file);
    // Bytes outside the preset slice are not the file's.
    FUZZ_CHECK(image[layout::kMarker] == DefaultImage()[layout::kMarker]);
    FUZZ_CHECK(std::equal(image.begin() + layout::kTestToneMode, image.end(),
                          DefaultImage().begin() + layout::kTestToneMode));

    UnitModel model;
    model.SetSuppressSending(true);
    model.ReplaceImage(image);

    // Every command a file plays is one the unit takes.
    const auto commands = PresetPlayOrder(model.image(), 1);
    FUZZ_CHECK(commands.size() == kPresetPlayCount);
    sim::UnitCore unit;
    for (const auto& queued : commands) {
        FUZZ_CHECK(queued.keep);
        const Bytes frame = MakeFrame(queued.cmd, true);
        FUZZ_CHECK(frame.size() <= kMaxFrameSize);
        const auto outcome = unit.HandleFrame(frame);
        FUZZ_CHECK(outcome.reply.has_value() && !outcome.restart);
        FUZZ_CHECK(outcome.reply->size() > 5 && (*outcome.reply)[5] == code::Ack);
    }

    Draw(model, size > 0 ? data[0] : 0);
    return 0;
}

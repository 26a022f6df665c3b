// Parameter commands from outside applied to the model, as the virtual unit applies every
// command it receives. The model may start from any image (any link words, any bypass
// bits). Checks: a refused command changes nothing and sends nothing; an accepted one sends
// at most its own command once, reports curve changes only for real channels, and applying
// it a second time changes nothing more.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "model/ApplyCommand.h"
#include "model/UnitModel.h"

using namespace merida;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput in(data, size);

    UnitModel model;
    const bool sending = in.Flag();
    model.SetSuppressSending(!sending);
    std::vector<Command> sent;
    model.SetSender([&sent](const Command& cmd, bool) { sent.push_back(cmd); });
    model.SetCurvesChangedHandler([](int ch) { FUZZ_CHECK(IsChannel(ch)); });
    if (in.Flag()) {
        const ByteView image = in.Take(layout::kImageSize);
        std::copy(image.begin(), image.end(), model.image().begin());
    }

    while (!in.Empty()) {
        Command cmd(1, in.Byte());
        cmd.AddBytes(in.Run(24));
        const Image before = model.image();
        sent.clear();
        if (!ApplyParameterCommand(model, cmd)) {
            FUZZ_CHECK(model.image() == before);
            FUZZ_CHECK(sent.empty());
            continue;
        }
        FUZZ_CHECK(sent.size() <= 1);
        if (!sending) FUZZ_CHECK(sent.empty());
        for (const Command& out : sent) {
            FUZZ_CHECK(out.code == cmd.code);
            FUZZ_CHECK(MakeFrame(out).size() <= kMaxFrameSize);
        }
        const Image once = model.image();
        FUZZ_CHECK(ApplyParameterCommand(model, cmd));
        FUZZ_CHECK(model.image() == once);
    }
    return 0;
}

#pragma once
// Applying a received parameter command to a model, as the unit itself does: the virtual
// unit keeps its state in an UnitModel with sending suppressed and feeds every received
// parameter command through here.

#include "model/UnitModel.h"
#include "protocol/Command.h"

namespace merida {

// Decodes a parameter command (0x15, 0x2A, 0x30-0x36, 0x38, 0x39, 0x3A-0x3F, 0x41, 0x48,
// 0x49) into the matching setter. Link groups apply as for an edit in the editor (the
// editor sends one command for the edited channel and relies on the unit to apply it to
// the whole group); 0x3C and 0x49 set the EQ/GEQ bypass bit of the channel's group.
// Returns false, changing nothing, for any other code, a payload shorter than its layout,
// a channel, band or input out of range or on the wrong side, a delay unit above 2, or a
// copy between sides. Sending is left as the model is configured (suppress it).
bool ApplyParameterCommand(UnitModel& unit, const Command& cmd);

}  // namespace merida

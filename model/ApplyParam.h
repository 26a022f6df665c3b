#pragma once
// Applying one parameter of another image to the model through the parameter's setter, so
// that the unit receives the command a user's edit of it would send (the undo history
// steps back this way, a parameter at a time).

#include "model/Param.h"

namespace merida {

class UnitModel;

// Writes `target`'s value of `param` into `model` with its setter. Parameters that no edit
// writes (the preset name, the test tone, bits no channel uses) are left as they are;
// returns whether a setter was called.
bool ApplyParam(UnitModel& model, const UnitModel& target, const ParamId& param);

}  // namespace merida

#include "model/ApplyCommand.h"

namespace merida {

bool ApplyParameterCommand(LUnitControl&, const LCmd&) { return false; }

}  // namespace merida

#include "sdk/model/Slot.h"

namespace iotSdk {

// The children are other slots of the unit, which owns them; only the list goes.
Slot::~Slot() = default;

} // namespace iotSdk

#include "blebridge/core/OpTaskInit.h"

#include "blebridge/core/OpDispatcher.h"

namespace iotBtWindows {

int32_t OpTaskInit::accept(OpDispatcher& dispatcher) { return dispatcher.dispatchInit(*this); }

} // namespace iotBtWindows

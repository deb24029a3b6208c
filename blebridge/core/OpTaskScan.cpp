#include "blebridge/core/OpTaskScan.h"

#include "blebridge/core/OpDispatcher.h"

namespace iotBtWindows {

int32_t OpTaskScan::accept(OpDispatcher& dispatcher) { return dispatcher.dispatchScan(*this); }

} // namespace iotBtWindows

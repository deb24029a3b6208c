#include "blebridge/core/OpTaskStatus.h"

#include "blebridge/core/OpDispatcher.h"

namespace iotBtWindows {

int32_t OpTaskStatus::accept(OpDispatcher& dispatcher) { return dispatcher.dispatchStatus(*this); }

} // namespace iotBtWindows

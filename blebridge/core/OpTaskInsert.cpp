#include "blebridge/core/OpTaskInsert.h"

#include "blebridge/core/OpDispatcher.h"

namespace iotBtWindows {

int32_t OpTaskInsert::accept(OpDispatcher& dispatcher) { return dispatcher.dispatchInsert(*this); }

} // namespace iotBtWindows

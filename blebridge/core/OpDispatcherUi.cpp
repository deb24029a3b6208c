#include "blebridge/core/OpDispatcherUi.h"

namespace iotBtWindows {

int32_t OpDispatcherUi::dispatchStatus(OpTaskStatus&) { return 0; }
int32_t OpDispatcherUi::dispatchScan(OpTaskScan&) { return 0; }
int32_t OpDispatcherUi::dispatchInsert(OpTaskInsert&) { return 0; }
int32_t OpDispatcherUi::dispatchInit(OpTaskInit&) { return 0; }

} // namespace iotBtWindows

#include "blebridge/core/OpDispatcherCore.h"

namespace iotBtWindows {

int32_t OpDispatcherCore::dispatchStatus(OpTaskStatus&) { return 0; }
int32_t OpDispatcherCore::dispatchScan(OpTaskScan&) { return 0; }
int32_t OpDispatcherCore::dispatchInsert(OpTaskInsert&) { return 0; }
int32_t OpDispatcherCore::dispatchInit(OpTaskInit&) { return 0; }

} // namespace iotBtWindows

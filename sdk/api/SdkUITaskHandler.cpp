#include "sdk/api/SdkUITaskHandler.h"

#include "sdk/runtime/Task.h"

namespace iotSdk {

void SdkUITaskHandler::drop(Task* task) { delete task; }

} // namespace iotSdk

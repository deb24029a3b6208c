#include "sdk/api/SdkUITaskHandler.h"

#include "sdk/base/Task.h"

namespace iotSdk {

void SdkUITaskHandler::drop(Task* task) { delete task; }

} // namespace iotSdk

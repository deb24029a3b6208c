#include "sdk/base/SdkUIThread.h"

#include "sdk/base/SdkContext.h"
#include "sdk/base/SdkMessageHold.h"
#include "sdk/base/Task.h"

namespace iotSdk {

void SdkUIThread::postTask(Task* task) {
    post(static_cast<int32_t>(task->type), static_cast<int32_t>(task->subtype), task->a, task->b,
         task->c, task->d);
}

void postToHost(SdkContext* context, int32_t type, int32_t subtype, int64_t a, int64_t b, int64_t c,
                int64_t d) {
    if (context == nullptr || context->uiThread == nullptr) {
        return;
    }
    if (!SdkMessageHold::holdBack(context, type, subtype, a, b, c, d)) {
        context->uiThread->post(type, subtype, a, b, c, d);
    }
}

void postTaskToHost(SdkContext* context, Task* task) {
    if (context == nullptr || context->uiThread == nullptr || task == nullptr) {
        return;
    }
    if (!SdkMessageHold::holdBack(context, static_cast<int32_t>(task->type),
                                  static_cast<int32_t>(task->subtype), task->a, task->b, task->c,
                                  task->d)) {
        context->uiThread->postTask(task);
    }
}

} // namespace iotSdk

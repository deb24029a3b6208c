#pragma once

#include <jni.h>

#include "sdk/api/SdkPlatformCWindows.h"

namespace iotSdk {

// The Java host's platform: keeps the VM, the host object and its callback method ids, and
// attaches new threads to the VM. Without a VM (C factory) it behaves as its base.
class SdkPlatformJavaWindows : public SdkPlatformCWindows {
public:
    explicit SdkPlatformJavaWindows(SdkContext* context) : SdkPlatformCWindows(context) {}
    ~SdkPlatformJavaWindows() override = default;

    void attachThread(AppThread* thread) override;

    JavaVM* javaVm = nullptr;
    jobject javaObject = nullptr;
    jmethodID appEnqueueCoreTaskMethod = nullptr;
    jmethodID appEnqueueUiTaskMethod = nullptr;
    jmethodID appExecuteCoreTaskMethod = nullptr;
    jmethodID appExecuteRxTxTaskMethod = nullptr;
    jmethodID appExecuteUiTaskMethod = nullptr;
};

} // namespace iotSdk

#include "sdk/api/SdkPlatformJavaWindows.h"

#include "sdk/runtime/AppThread.h"

namespace iotSdk {

void SdkPlatformJavaWindows::attachThread(AppThread* thread) {
    if (javaVm == nullptr) {
        thread->env.store(nullptr);
        return;
    }
    JavaVMAttachArgs args{JNI_VERSION_1_2, nullptr, nullptr};
    JNIEnv* env = nullptr;
    if (javaVm->AttachCurrentThread(reinterpret_cast<void**>(&env), &args) != JNI_OK) {
        env = nullptr;
    }
    thread->env.store(env);
}

} // namespace iotSdk

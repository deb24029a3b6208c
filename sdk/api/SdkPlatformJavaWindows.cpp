#include "sdk/api/SdkPlatformJavaWindows.h"

#include "sdk/runtime/AppThread.h"

namespace iotSdk {

void SdkPlatformJavaWindows::attachThread(AppThread* thread) {
    if (javaVm == nullptr) {
        thread->env.store(nullptr);
        return;
    }
    // Attached as a daemon: the worker runs for the life of the process, and a thread
    // attached otherwise would keep the VM from exiting when the host's main thread ends.
    JavaVMAttachArgs args{JNI_VERSION_1_2, nullptr, nullptr};
    JNIEnv* env = nullptr;
    if (javaVm->AttachCurrentThreadAsDaemon(reinterpret_cast<void**>(&env), &args) != JNI_OK) {
        env = nullptr;
    }
    thread->env.store(env);
}

} // namespace iotSdk

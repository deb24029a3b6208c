#include "sdk/api/SdkUIThreadDesktop.h"

#include <jni.h>

#include "sdk/api/SdkPlatformJavaWindows.h"
#include "sdk/base/SdkContext.h"

namespace iotSdk {

void SdkUIThreadDesktop::post(int32_t type, int32_t subtype, int64_t a, int64_t b, int64_t c,
                              int64_t d) {
    if (a == kDroppedItem) {
        return;
    }
    auto* platform = dynamic_cast<SdkPlatformJavaWindows*>(context->platform);
    if (platform == nullptr || platform->javaVm == nullptr || platform->javaObject == nullptr ||
        platform->appEnqueueUiTaskMethod == nullptr) {
        return;
    }
    JavaVM* vm = platform->javaVm;

    // A Java thread inside a native method, or the worker (attached when it started), is
    // attached already: use its environment and leave it attached. Any other thread is
    // attached for this call only.
    JNIEnv* env = nullptr;
    bool attachedHere = false;
    const jint state = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_2);
    if (state == JNI_EDETACHED) {
        JavaVMAttachArgs args{JNI_VERSION_1_2, nullptr, nullptr};
        if (vm->AttachCurrentThread(reinterpret_cast<void**>(&env), &args) != JNI_OK) {
            return;
        }
        attachedHere = true;
    } else if (state != JNI_OK || env == nullptr) {
        return;
    }

    if (env->ExceptionCheck()) {
        env->ExceptionClear();
    }
    env->CallVoidMethod(platform->javaObject, platform->appEnqueueUiTaskMethod,
                        static_cast<jint>(type), static_cast<jint>(subtype), static_cast<jlong>(a),
                        static_cast<jlong>(b), static_cast<jlong>(c), static_cast<jlong>(d));
    // Whatever the host's method threw ends here; the next message goes out as usual.
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
    }
    if (attachedHere) {
        vm->DetachCurrentThread();
    }
}

} // namespace iotSdk

// The Java Native Interface binding of the core library: the native methods of
// com.korvane.software.KorvaneSdk.
//
// Java arrays are checked before anything is stored, queued or sent: a null array, a negative
// length or an array shorter than the bytes to copy raises the Java exception (null pointer or
// index out of bounds) that stays pending for the caller, and an export with a status returns 2.
#include <jni.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <optional>
#include <tuple>
#include <vector>

#include "sdk/api/SdkCoreTaskHandler.h"
#include "sdk/api/SdkExportGuard.h"
#include "sdk/api/SdkFactory.h"
#include "sdk/api/SdkHostCalls.h"
#include "sdk/api/SdkPlatformJavaWindows.h"
#include "sdk/api/SdkUITaskHandler.h"
#include "sdk/api/SdkUIThreadDesktop.h"
#include "sdk/base/ItemSize.h"
#include "sdk/base/ProductRecord.h"
#include "sdk/base/SdkContext.h"
#include "sdk/base/SdkStatus.h"
#include "sdk/base/Task.h"
#include "sdk/model/DataAccessor.h"
#include "sdk/model/SdkFlashUnit.h"
#include "sdk/protocol/SdkTarvexModule.h"
#include "sdk/runtime/SdkRxTxTaskHandler.h"
#include "sdk/runtime/SdkRxTxThread.h"
#include "sdk/transport/SdkBridgeDevice.h"

using namespace iotSdk;
namespace host = iotSdk::SdkHostCalls;

namespace {

constexpr const char* kCallbackSignature = "(IIJJJJ)V";

void throwJava(JNIEnv* env, const char* className, const char* message) {
    if (env->ExceptionCheck()) {
        return;
    }
    jclass type = env->FindClass(className);
    if (type != nullptr) {
        env->ThrowNew(type, message);
        env->DeleteLocalRef(type);
    }
}

// True when the count bytes from index 0 lie within the array. Otherwise raises the exception
// that the JNI region calls raise for such a range (or a null pointer exception for a null
// array, which those calls do not check) and returns false.
bool checkRegion(JNIEnv* env, jbyteArray array, jlong count) {
    if (array == nullptr) {
        throwJava(env, "java/lang/NullPointerException", "byte array is null");
        return false;
    }
    if (count < 0 || count > env->GetArrayLength(array)) {
        throwJava(env, "java/lang/ArrayIndexOutOfBoundsException",
                  count < 0 ? "negative length" : "array shorter than the length");
        return false;
    }
    return true;
}

// Reads count bytes from index 0 of the array; false (with a pending Java exception) when the
// array does not hold them.
bool readJavaBytes(JNIEnv* env, jbyteArray array, jlong count, uint8_t* out) {
    if (!checkRegion(env, array, count)) {
        return false;
    }
    if (count > 0) {
        env->GetByteArrayRegion(array, 0, static_cast<jsize>(count), reinterpret_cast<jbyte*>(out));
    }
    return !env->ExceptionCheck();
}

bool writeJavaBytes(JNIEnv* env, jbyteArray array, jlong count, const uint8_t* bytes) {
    if (!checkRegion(env, array, count)) {
        return false;
    }
    if (count > 0) {
        env->SetByteArrayRegion(array, 0, static_cast<jsize>(count),
                                reinterpret_cast<const jbyte*>(bytes));
    }
    return !env->ExceptionCheck();
}

// Bytes that addProduct copies for a field of fixed size: the smaller of the field and length
// (a negative length stays negative and is refused by the array check).
template <typename Field>
jlong fieldCount(jint length) {
    return std::min<jlong>(length, static_cast<jlong>(std::tuple_size_v<Field>));
}

// Bytes that a product kind copies from the array; none for a kind outside 0 to 6.
std::optional<jlong> productCopyCount(jint kind, jint length) {
    switch (kind) {
    case ProductKind::Descriptor:
        return fieldCount<decltype(ProductRecord::descriptor)>(length);
    case ProductKind::HostBytesA:
        return fieldCount<decltype(ProductRecord::hostBytesA)>(length);
    case ProductKind::DefaultName:
        return fieldCount<decltype(ProductRecord::defaultName)>(length);
    case ProductKind::HostBytesB:
        return fieldCount<decltype(ProductRecord::hostBytesB)>(length);
    case ProductKind::Commands:
    case ProductKind::BleName:
    case ProductKind::SecondName:
        return length;
    default:
        return std::nullopt;
    }
}

// Looks up the five callback methods. A missing one leaves no exception pending: the optional
// four are never called, and the factory reports a missing appEnqueueUiTask by returning 0.
void lookUpCallbacks(JNIEnv* env, jobject self, SdkPlatformJavaWindows* platform) {
    jclass type = env->GetObjectClass(self);
    if (type == nullptr) {
        return;
    }
    struct Callback {
        const char* name;
        jmethodID SdkPlatformJavaWindows::*field;
    };
    static constexpr Callback kCallbacks[] = {
        {"appEnqueueCoreTask", &SdkPlatformJavaWindows::appEnqueueCoreTaskMethod},
        {"appEnqueueUiTask", &SdkPlatformJavaWindows::appEnqueueUiTaskMethod},
        {"appExecuteCoreTask", &SdkPlatformJavaWindows::appExecuteCoreTaskMethod},
        {"appExecuteRxTxTask", &SdkPlatformJavaWindows::appExecuteRxTxTaskMethod},
        {"appExecuteUiTask", &SdkPlatformJavaWindows::appExecuteUiTaskMethod},
    };
    for (const Callback& callback : kCallbacks) {
        platform->*callback.field = env->GetMethodID(type, callback.name, kCallbackSignature);
        if (env->ExceptionCheck()) {
            env->ExceptionClear();
        }
    }
    env->DeleteLocalRef(type);
}

SdkUIThread* makeDesktopChannel(SdkContext* context) { return new SdkUIThreadDesktop(context); }

enum class Visitor { Core, RxTx, Ui };

HandlableTask* visitorOf(SdkContext* context, Visitor visitor) {
    switch (visitor) {
    case Visitor::Core:
        return context->coreTaskHandler;
    case Visitor::RxTx:
        return context->rxTxTaskHandler;
    case Visitor::Ui:
        return context->uiTaskHandler;
    }
    return nullptr;
}

// The three execute methods: build the task and run it through the visitor on this thread.
// They report nothing: 0 for every input.
jint executeOn(Visitor which, jlong handle, jint type, jint subtype, jlong a, jlong b, jlong c,
               jlong d) {
    guardedExport([&] {
        const SdkHandleLease lease = host::enter(static_cast<uint64_t>(handle));
        SdkContext* context = host::moduleContext(lease);
        HandlableTask* visitor = context != nullptr ? visitorOf(context, which) : nullptr;
        if (visitor == nullptr) {
            return;
        }
        Task* task = host::buildTask(type, subtype, a, b, c, d);
        if (task == nullptr) {
            return;
        }
        if (which == Visitor::RxTx) {
            // Runs beside the worker loop: hold its turn lock so the two never interleave.
            std::lock_guard<TurnLock> turn(context->rxTxThread->turnLock());
            host::dispatch(visitor, task);
        } else {
            host::dispatch(visitor, task);
        }
    });
    return 0;
}

} // namespace

extern "C" {

JNIEXPORT jlong JNICALL Java_com_korvane_software_KorvaneSdk_factoryApi(JNIEnv* env, jobject self) {
    SdkContext* context = nullptr;
    try {
        context = SdkFactory::begin();
        auto* platform = static_cast<SdkPlatformJavaWindows*>(context->platform);
        JavaVM* vm = nullptr;
        if (env->GetJavaVM(&vm) == JNI_OK) {
            platform->javaVm = vm;
        }
        platform->javaObject = env->NewGlobalRef(self);
        lookUpCallbacks(env, self, platform);
        SdkTarvexModule* module = SdkFactory::finish(context, &makeDesktopChannel);
        // Without appEnqueueUiTask no message could reach the host. The instance stays
        // allocated; its handle is not given out.
        if (platform->appEnqueueUiTaskMethod == nullptr) {
            return 0;
        }
        return static_cast<jlong>(module->context->sdkHandle);
    } catch (...) {
        // A failure while building: what was built goes, nothing leaves the export.
        guardedExport([context] { SdkFactory::release(context); });
        return 0;
    }
}

JNIEXPORT jint JNICALL Java_com_korvane_software_KorvaneSdk_freeApi(JNIEnv*, jobject, jlong) {
    // The instance lives as long as the process: the worker and the host object stay.
    return 0;
}

JNIEXPORT void JNICALL Java_com_korvane_software_KorvaneSdk_addProduct(JNIEnv* env, jobject,
                                                                       jlong handle, jint productId,
                                                                       jint kind, jint length,
                                                                       jbyteArray data, jint key) {
    guardedExport([&] {
        const SdkHandleLease lease = host::enter(static_cast<uint64_t>(handle));
        SdkContext* context = host::moduleContext(lease);
        const std::optional<jlong> copied = productCopyCount(kind, length);
        if (context == nullptr || !copied) {
            return;
        }
        const jlong count = *copied;
        if (!checkRegion(env, data, count)) {
            return;
        }
        std::vector<uint8_t> bytes(static_cast<size_t>(count));
        if (count > 0) {
            env->GetByteArrayRegion(data, 0, static_cast<jsize>(count),
                                    reinterpret_cast<jbyte*>(bytes.data()));
        }
        if (env->ExceptionCheck()) {
            return;
        }
        context->module->addProduct(static_cast<uint32_t>(productId), kind,
                                    static_cast<uint32_t>(count), bytes.data(),
                                    static_cast<uint32_t>(key));
    });
}

JNIEXPORT void JNICALL Java_com_korvane_software_KorvaneSdk_set(JNIEnv*, jobject, jlong handle,
                                                                jlong index, jbyte value) {
    guardedExport([&] {
        const SdkHandleLease lease = host::enter(static_cast<uint64_t>(handle));
        if (DataAccessor* store = host::accessorOf(lease)) {
            store->setFlag(static_cast<uint64_t>(index), static_cast<uint8_t>(value));
        }
    });
}

JNIEXPORT jint JNICALL Java_com_korvane_software_KorvaneSdk_get(JNIEnv*, jobject, jlong handle,
                                                                jlong index) {
    return guardedExport<jint>(0, [&]() -> jint {
        const SdkHandleLease lease = host::enter(static_cast<uint64_t>(handle));
        DataAccessor* store = host::accessorOf(lease);
        return store != nullptr ? static_cast<jint>(store->getFlag(static_cast<uint64_t>(index)))
                                : 0;
    });
}

JNIEXPORT jint JNICALL Java_com_korvane_software_KorvaneSdk_send(JNIEnv* env, jobject,
                                                                 jlong unitHandle, jlong item,
                                                                 jint length, jbyteArray data) {
    return guardedExport<jint>(StatusUnsupported, [&]() -> jint {
        const SdkHandleLease lease = host::enter(static_cast<uint64_t>(unitHandle));
        SdkFlashUnit* unit = lease.unit();
        if (unit == nullptr) {
            return StatusNullHandle;
        }
        const auto itemId = static_cast<uint64_t>(item);
        const int32_t writable = host::checkWritable(unit, itemId);
        if (writable != StatusOk) {
            return writable;
        }
        // The new value starts as the one the unit last reported (zeros when it never did);
        // the given bytes replace its start, so the whole item is always requested.
        const size_t size = static_cast<size_t>(itemSizeOf(itemId));
        std::array<uint8_t, kMaxItemSize> value{};
        unit->copyValue(itemId, size, value.data());
        const jlong count = std::min<jlong>(length, static_cast<jlong>(size));
        if (!readJavaBytes(env, data, count, value.data())) {
            return StatusSizeDiffers;
        }
        // Stored before the write is counted, so the worker never registers the new count
        // with the old value.
        const int32_t status = unit->setRequest(itemId, size, value.data());
        host::countAndQueueWrite(unit, itemId);
        return status;
    });
}

JNIEXPORT jint JNICALL Java_com_korvane_software_KorvaneSdk_read(JNIEnv* env, jobject,
                                                                 jlong unitHandle, jlong item,
                                                                 jlong length, jbyteArray out) {
    return guardedExport<jint>(StatusUnsupported, [&]() -> jint {
        const SdkHandleLease lease = host::enter(static_cast<uint64_t>(unitHandle));
        SdkFlashUnit* unit = lease.unit();
        if (unit == nullptr) {
            return StatusNullHandle;
        }
        const auto itemId = static_cast<uint64_t>(item);
        if (!host::isBufferedItem(itemId)) {
            return StatusUnsupported;
        }
        const jlong count = std::min<jlong>(length, static_cast<jlong>(itemSizeOf(itemId)));
        if (!checkRegion(env, out, count)) {
            return StatusSizeDiffers;
        }
        std::array<uint8_t, kMaxItemSize> value{};
        const int32_t status =
            host::readItem(unit, itemId, static_cast<uint64_t>(length), value.data());
        if (!writeJavaBytes(env, out, count, value.data())) {
            return StatusSizeDiffers;
        }
        return status;
    });
}

JNIEXPORT void JNICALL Java_com_korvane_software_KorvaneSdk_trigger(JNIEnv*, jobject, jlong handle,
                                                                    jint a, jint b) {
    guardedExport([&] { host::queueTrigger(host::enter(static_cast<uint64_t>(handle)), a, b); });
}

JNIEXPORT jint JNICALL Java_com_korvane_software_KorvaneSdk_bridgeDeviceGet(JNIEnv* env, jobject,
                                                                            jlong bridgeHandle,
                                                                            jint id, jint length,
                                                                            jbyteArray out) {
    return guardedExport<jint>(StatusUnsupported, [&]() -> jint {
        const SdkHandleLease lease = host::enter(static_cast<uint64_t>(bridgeHandle));
        SdkBridgeDevice* bridge = lease.bridge();
        if (bridge == nullptr) {
            return StatusNullHandle;
        }
        size_t size = 0;
        uint8_t* data = nullptr;
        int32_t status = bridge->getProperty(static_cast<uint32_t>(id), &size, &data);
        if (status == StatusOk && static_cast<jlong>(size) != length) {
            status = StatusSizeDiffers;
        }
        if (data == nullptr) {
            size = 0;
        }
        const jlong count = std::min<jlong>(static_cast<jlong>(size), length);
        if (!writeJavaBytes(env, out, count, data)) {
            return StatusSizeDiffers;
        }
        return status;
    });
}

JNIEXPORT jint JNICALL Java_com_korvane_software_KorvaneSdk_sdkEnqueueRxTxTask(
    JNIEnv*, jobject, jlong handle, jint type, jint subtype, jlong a, jlong b, jlong c, jlong d) {
    guardedExport([&] {
        const SdkHandleLease lease = host::enter(static_cast<uint64_t>(handle));
        SdkContext* context = host::moduleContext(lease);
        if (context == nullptr) {
            return;
        }
        if (Task* task = host::buildTask(type, subtype, a, b, c, d)) {
            context->rxTxThread->pushCommand(task);
        }
    });
    return 0;
}

JNIEXPORT jint JNICALL Java_com_korvane_software_KorvaneSdk_sdkExecuteCoreTask(
    JNIEnv*, jobject, jlong handle, jint type, jint subtype, jlong a, jlong b, jlong c, jlong d) {
    return executeOn(Visitor::Core, handle, type, subtype, a, b, c, d);
}

JNIEXPORT jint JNICALL Java_com_korvane_software_KorvaneSdk_sdkExecuteRxTxTask(
    JNIEnv*, jobject, jlong handle, jint type, jint subtype, jlong a, jlong b, jlong c, jlong d) {
    return executeOn(Visitor::RxTx, handle, type, subtype, a, b, c, d);
}

JNIEXPORT jint JNICALL Java_com_korvane_software_KorvaneSdk_sdkExecuteUiTask(
    JNIEnv*, jobject, jlong handle, jint type, jint subtype, jlong a, jlong b, jlong c, jlong d) {
    return executeOn(Visitor::Ui, handle, type, subtype, a, b, c, d);
}

} // extern "C"

/* C interface of the KorvaneSoftwareSdk core library.
 *
 * Handles are 64-bit values: the SDK handle returned by kvIotSdk_factoryApi, unit handles and
 * bridge handles received in host messages. Every export runs on the calling thread and never
 * throws; results are status codes (0 success, 2 size differs, 3 null or unknown handle,
 * 4 unsupported type/index, 6 item not supported by the unit, 8 no value reported yet). */
#ifndef KORVANE_KVIOTSDK_H
#define KORVANE_KVIOTSDK_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#  define KV_IOT_SDK_EXPORT __declspec(dllexport)
#else
#  define KV_IOT_SDK_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

KV_IOT_SDK_EXPORT uint64_t kvIotSdk_factoryApi(uint64_t hostValue1, uint64_t hostValue2);
KV_IOT_SDK_EXPORT void kvIotSdk_freeApi(uint64_t handle);
KV_IOT_SDK_EXPORT void kvIotSdk_addProduct(uint64_t handle, uint32_t productId, uint32_t kind,
                                           uint32_t length, const void* data, uint32_t key);
KV_IOT_SDK_EXPORT void kvIotSdk_set(uint64_t handle, uint64_t index, uint8_t value);
KV_IOT_SDK_EXPORT uint8_t kvIotSdk_get(uint64_t handle, uint64_t index);
KV_IOT_SDK_EXPORT int32_t kvIotSdk_send(uint64_t unit, uint64_t item, uint64_t length,
                                        const uint8_t* data);
KV_IOT_SDK_EXPORT int32_t kvIotSdk_read(uint64_t unit, uint64_t item, uint64_t length,
                                        uint8_t* out);
KV_IOT_SDK_EXPORT void kvIotSdk_trigger(uint64_t handle, int32_t a, int32_t b);
KV_IOT_SDK_EXPORT int32_t kvIotSdk_decode(uint64_t handle, size_t length, const uint8_t* bytes);
KV_IOT_SDK_EXPORT int32_t kvIotSdk_enqueueCoreTask(uint64_t handle, int32_t type, int32_t subtype,
                                                   int64_t a, int64_t b, int64_t c, int64_t d);
KV_IOT_SDK_EXPORT int32_t kvIotSdk_enqueueRxTxTask(uint64_t handle, int32_t type, int32_t subtype,
                                                   int64_t a, int64_t b, int64_t c, int64_t d);
KV_IOT_SDK_EXPORT int32_t kvIotSdk_enqueueUiTask(uint64_t handle, int32_t type, int32_t subtype,
                                                 int64_t a, int64_t b, int64_t c, int64_t d);
KV_IOT_SDK_EXPORT int32_t kvIotSdk_executeCoreTask(uint64_t handle, int32_t type, int32_t subtype,
                                                   int64_t a, int64_t b, int64_t c, int64_t d);
KV_IOT_SDK_EXPORT int32_t kvIotSdk_executeRxTxTask(uint64_t handle, int32_t type, int32_t subtype,
                                                   int64_t a, int64_t b, int64_t c, int64_t d);
KV_IOT_SDK_EXPORT int32_t kvIotSdk_executeUiTask(uint64_t handle, int32_t type, int32_t subtype,
                                                 int64_t a, int64_t b, int64_t c, int64_t d);

#ifdef __cplusplus
}
#endif

#endif

/* C boundary of the BLE bridge libraries (KorvaneSoftwareBleWin10, KorvaneSoftwareBleWin8).
 *
 * Only the core library calls these. It loads a bridge library by file name, binds the nine
 * exports below by name and creates one library instance with kvIotBle_factoryApi, passing
 * its SDK handle as the host context and seven of its own exports as callbacks.
 *
 * Handles are opaque pointers made by the library: the API handle returned by the factory and
 * bridge objects handed to the core in insert tasks. The library owns no thread: its exports run
 * on the caller's thread, and it calls back from the Bluetooth stack's threads only through
 * decode and enqueueRxTxTask. Nothing throws across these functions. */
#ifndef KORVANE_KVIOTBLE_H
#define KORVANE_KVIOTBLE_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#define KV_IOT_BLE_EXPORT __declspec(dllexport)
#else
#define KV_IOT_BLE_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* A task for the host: (host context, type, subtype, a, b, c, d); the library passes d = 0. */
typedef int32_t (*KvIotBleTaskCallback)(void* hostContext, int32_t type, int32_t subtype, int64_t a,
                                        int64_t b, int64_t c, int64_t d);
/* The bytes of one notification received from a bridge. */
typedef int32_t (*KvIotBleDecodeCallback)(void* hostContext, size_t length, const uint8_t* bytes);

/* Builds a library instance and returns its API handle. */
KV_IOT_BLE_EXPORT void* kvIotBle_factoryApi(void* hostContext, KvIotBleDecodeCallback decode,
                                            KvIotBleTaskCallback enqueueCoreTask,
                                            KvIotBleTaskCallback enqueueRxTxTask,
                                            KvIotBleTaskCallback enqueueUiTask,
                                            KvIotBleTaskCallback executeCoreTask,
                                            KvIotBleTaskCallback executeRxTxTask,
                                            KvIotBleTaskCallback executeUiTask);
/* Releases an instance for its host: disconnects its bridges and stops its discovery, and from
 * then on calls no callback. Its objects live on, as long as the process; a second call does
 * nothing. Called on the thread that runs the instance's tasks, with none running. */
KV_IOT_BLE_EXPORT void kvIotBle_freeApi(void* handle);
/* Sets the advertised-name prefix of a product (replacing an earlier one): 0; 3 for a null
 * handle or a null name with a length above 0, 2 for a length that cannot be stored (nothing is
 * stored then). */
KV_IOT_BLE_EXPORT int32_t kvIotBle_bleAddProdut(void* handle, int32_t productId, size_t length,
                                                const char* name);
/* Run a task of kind 4 (initialise), 6 (insert), 7 (scan) or 8 (status) at once: 0, 3 for a
 * null handle, 4 for another kind. Only the RxTx dispatcher acts; the other two do nothing. */
KV_IOT_BLE_EXPORT int32_t kvIotBle_executeCoreTask(void* handle, int32_t kind, int32_t code,
                                                   void* data, uint64_t value, void* owner);
KV_IOT_BLE_EXPORT int32_t kvIotBle_executeRxTxTask(void* handle, int32_t kind, int32_t code,
                                                   void* data, uint64_t value, void* owner);
KV_IOT_BLE_EXPORT int32_t kvIotBle_executeUiTask(void* handle, int32_t kind, int32_t code,
                                                 void* data, uint64_t value, void* owner);
/* Write a frame to a bridge; the second then writes the poll byte. Both return 0 and do
 * nothing for a null bridge. */
KV_IOT_BLE_EXPORT int32_t kvIotBle_write(void* bridge, size_t length, const uint8_t* data);
KV_IOT_BLE_EXPORT int32_t kvIotBle_writeAndListen(void* bridge, size_t length, const uint8_t* data);
/* A bridge property (2 matched product, 3 name, 4 address): 0 with a pointer into the bridge's
 * own buffer and its length, 3 for a null bridge, 4 for another id. */
KV_IOT_BLE_EXPORT int32_t kv_BleBridgeDevice_get(void* bridge, uint32_t id, size_t* size,
                                                 uint8_t** data);

/* The exports' types, for a loader that binds them by name. */
typedef void* (*KvIotBleFactoryApiFn)(void*, KvIotBleDecodeCallback, KvIotBleTaskCallback,
                                      KvIotBleTaskCallback, KvIotBleTaskCallback,
                                      KvIotBleTaskCallback, KvIotBleTaskCallback,
                                      KvIotBleTaskCallback);
typedef void (*KvIotBleFreeApiFn)(void*);
typedef int32_t (*KvIotBleAddProductFn)(void*, int32_t, size_t, const char*);
typedef int32_t (*KvIotBleExecuteTaskFn)(void*, int32_t, int32_t, void*, uint64_t, void*);
typedef int32_t (*KvIotBleWriteFn)(void*, size_t, const uint8_t*);
typedef int32_t (*KvIotBleBridgeGetFn)(void*, uint32_t, size_t*, uint8_t**);

#ifdef __cplusplus
}
#endif

#endif

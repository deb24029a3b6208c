/* C boundary of the BLE bridge libraries (KorvaneSoftwareBleWin10, KorvaneSoftwareBleWin8).
 *
 * Only the core library calls these. It loads a bridge library by file name, binds the nine
 * exports below by name and creates one library instance with kvIotBle_factoryApi, passing
 * its SDK handle as the host context and seven of its own exports as callbacks.
 *
 * Handles are opaque pointers made by the library: the API handle returned by the factory and
 * bridge objects handed to the core in insert tasks. The library owns no thread: its exports run
 * on the caller's thread, and it calls back from the Bluetooth stack's threads only through
 * decode and enqueueRxTxTask. Nothing throws across these functions.
 *
 * Pointer arguments: an API handle may be null (refused as each export says) or one the
 * factory returned; it is used as the instance's own pointer, so no other value may be
 * passed. A bridge (the bridge argument, a task's owner, a found bridge in a task's data) may
 * be any value: the library looks it up among its live bridge objects and takes one that
 * names none, null included, for no bridge. Each export's comment says which of its other
 * pointers may be null. */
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

/* Builds a library instance and returns its API handle (null when it cannot be made).
 * hostContext is passed back to the callbacks as given, null included. Any callback may be
 * null: the library then never calls it. */
KV_IOT_BLE_EXPORT void* kvIotBle_factoryApi(void* hostContext, KvIotBleDecodeCallback decode,
                                            KvIotBleTaskCallback enqueueCoreTask,
                                            KvIotBleTaskCallback enqueueRxTxTask,
                                            KvIotBleTaskCallback enqueueUiTask,
                                            KvIotBleTaskCallback executeCoreTask,
                                            KvIotBleTaskCallback executeRxTxTask,
                                            KvIotBleTaskCallback executeUiTask);
/* Releases an instance for its host: disconnects its bridges and stops its discovery, and from
 * then on calls no callback. Its objects live on, as long as the process; a second call, and a
 * null handle, do nothing. Called on the thread that runs the instance's tasks, with none
 * running. */
KV_IOT_BLE_EXPORT void kvIotBle_freeApi(void* handle);
/* Sets the advertised-name prefix of a product (replacing an earlier one): 0; 3 for a null
 * handle or a null name with a length above 0, 2 for a length that cannot be stored (nothing is
 * stored then). */
KV_IOT_BLE_EXPORT int32_t kvIotBle_bleAddProdut(void* handle, int32_t productId, size_t length,
                                                const char* name);
/* Run a task of kind 4 (initialise), 6 (insert), 7 (scan) or 8 (status) at once: 0, 3 for a
 * null handle, 4 for another kind. Only the RxTx dispatcher acts; the other two do nothing.
 * data and owner may be null: owner is taken only when it names a live bridge of this
 * instance, data only as the task reads it (a found bridge is looked up the same way, a host
 * id is read as a number). */
KV_IOT_BLE_EXPORT int32_t kvIotBle_executeCoreTask(void* handle, int32_t kind, int32_t code,
                                                   void* data, uint64_t value, void* owner);
KV_IOT_BLE_EXPORT int32_t kvIotBle_executeRxTxTask(void* handle, int32_t kind, int32_t code,
                                                   void* data, uint64_t value, void* owner);
KV_IOT_BLE_EXPORT int32_t kvIotBle_executeUiTask(void* handle, int32_t kind, int32_t code,
                                                 void* data, uint64_t value, void* owner);
/* Write a frame to a bridge; the second then writes the poll byte. Both return 0 and do
 * nothing for a null bridge. data may be null (or length 0): then no frame is written, and
 * the second writes the poll byte alone. */
KV_IOT_BLE_EXPORT int32_t kvIotBle_write(void* bridge, size_t length, const uint8_t* data);
KV_IOT_BLE_EXPORT int32_t kvIotBle_writeAndListen(void* bridge, size_t length, const uint8_t* data);
/* A bridge property: 0 with *data pointing into the bridge's own buffer and *size its length,
 * 3 for a null bridge (or one that names no live bridge), 4 for another id. size and data may
 * each be null; that one is then not set.
 *   2 matched product (1 byte): the low byte of the id of the product whose registered name
 *     the advertisement matched;
 *   3 name (32 bytes): the advertised name, cut at 32 bytes and padded with zero bytes to 32,
 *     so a name of 32 bytes or more has no zero after it (Windows 10 library: the bytes of the
 *     advertisement's Complete Local Name; Windows 8.1 library: the low byte of each character
 *     of the device's name);
 *   4 address (8 bytes): the Bluetooth address, least significant byte first, then two zero
 *     bytes: C0:FF:EE:5A:10:01 reads 01 10 5A EE FF C0 00 00.
 * Discovery sets these before it reports the bridge, and nothing changes them later. The
 * pointer stays valid as long as the bridge object lives: a registered bridge (one answered
 * with insert 3) is never freed, not even by kvIotBle_freeApi, so for the life of the process.
 * The only object the library frees is a found bridge that it does not register (a second
 * object for an address registered since the last restart), inside the insert 2 call that
 * hands it back; a pointer into it ends there. */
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

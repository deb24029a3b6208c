/* C interface of the KorvaneSoftwareSdk core library (libKorvaneSoftwareSdk).
 *
 * Handles are opaque 64-bit values: the SDK handle returned by kvIotSdk_factoryApi, unit handles
 * and bridge handles. Each is issued once in the process and never again, so a handle kept after
 * its instance is released stays unknown, whatever instance comes next. Every number the interface
 * takes or gives has a name in kvIotSdkCodes.h (included below): results KV_STATUS_*, task types
 * and subtypes, host messages, options, items and their sizes, unit attributes and product kinds.
 *
 * Threads: every export runs on the thread that calls it and may be called from any thread.
 * Two wait: kvIotSdk_executeRxTxTask for the worker's turn in progress, kvIotSdk_freeApi for
 * the calls already inside the instance; the others take no lock of the SDK's beyond a queue's
 * lock for one push.
 * The only thread the SDK creates is its worker, started by the start task. No export throws:
 * results are status codes or nothing. Unknown handles are refused like null ones.
 *
 * Ownership: the SDK never keeps a pointer the host passes; it copies the bytes before the
 * call returns. The SDK handle is the host's until kvIotSdk_freeApi; unit and bridge handles
 * belong to their SDK instance and stay valid as long as it lives (a bridge's handle stays
 * valid across a restart scan, which reports the bridge again under a new handle).
 *
 * Null pointers: four exports take a pointer, and each may be null only with a length of 0:
 * kvIotSdk_addProduct's data, kvIotSdk_send's data, kvIotSdk_read's out and kvIotSdk_decode's
 * bytes. Null with a length above 0 is refused as each export's comment says, and nothing is
 * read or written through it. No other export takes a pointer.
 *
 * Bridge properties: what the Java binding's bridgeDeviceGet copies into the host's array for
 * a bridge handle, by id (KV_BRIDGEPROP_*, sizes KV_BRIDGEPROP_*_SIZE), during the call: the
 * host gets no pointer into the SDK. The C interface has no export that reads them.
 *   KV_BRIDGEPROP_PRODUCT_ID (1 byte): the bridge's product: a BLE bridge's matched product
 *       (below); the USB bridge reads 199.
 *   KV_BRIDGEPROP_CONNECTED (1 byte): the USB bridge reads 1. A BLE bridge reads 0 until the
 *       SDK has set it up after its selection, then 1; a later selection sets it back to 0
 *       until it is up again, and a dropped connection leaves it as it is.
 *   KV_BRIDGEPROP_MATCHED_PRODUCT (1 byte): a BLE bridge's: the low byte of the id of the
 *       product whose BLE name its advertisement matched. The USB bridge reads 0.
 *   KV_BRIDGEPROP_NAME (32 bytes): the name, cut at 32 bytes and padded with zero bytes to 32,
 *       so a name of 32 bytes or more has no zero after it. A BLE bridge's is its advertised
 *       name as the platform reports it (over Windows 8.1's library the low byte of each
 *       character); the USB bridge's is "Korvane Bridge".
 *   KV_BRIDGEPROP_ADDRESS (8 bytes): a BLE bridge's Bluetooth address, least significant
 *       byte first, then two zero bytes: C0:FF:EE:5A:10:01 reads 01 10 5A EE FF C0 00 00. The
 *       USB bridge reads 8 zero bytes.
 * A BLE bridge's matched product, name and address are the library's (kvIotBle.h) and do not
 * change once the bridge is reported.
 *
 * What a C host can and cannot do. An instance made by kvIotSdk_factoryApi has no channel to
 * its host: the SDK's messages (initialised, bridge available, unit found, item changed) are
 * dropped, so a C host never learns a bridge or unit handle. It can create and release an
 * instance, set and read the options, add products, start the SDK, connect the USB bridge and
 * queue tasks; it cannot select a bridge, and so it finds no units and has none to read,
 * write or trigger. Driving bridges and units needs the Java binding (class
 * com.korvane.software.KorvaneSdk), whose instance receives every message. The C interface
 * also serves the BLE bridge libraries: the core library hands seven of these exports to the
 * bridge library it loads, which calls kvIotSdk_decode, kvIotSdk_enqueueRxTxTask and
 * kvIotSdk_executeRxTxTask as its callbacks. */
#ifndef KORVANE_KVIOTSDK_H
#define KORVANE_KVIOTSDK_H

#include <stddef.h>
#include <stdint.h>

#include "korvane/kvIotSdkCodes.h"

#if defined(_WIN32)
#define KV_IOT_SDK_EXPORT __declspec(dllexport)
#else
#define KV_IOT_SDK_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Instance ---------------------------------------------------------------------------- */

/* Creates an SDK instance and returns its SDK handle (0 when it cannot be made). The two host
 * values are kept and not used. No thread runs yet; next, set options 0-30, add the products
 * and execute the start task. Any thread; the handle is the caller's to release. */
KV_IOT_SDK_EXPORT uint64_t kvIotSdk_factoryApi(uint64_t hostValue1, uint64_t hostValue2);

/* Releases the instance with its units and bridges. It first takes the instance's handles out
 * (calls made from then on see an unknown handle, as for a null one, also once a new instance
 * exists), waits for the export calls already inside the instance to leave, stops the worker
 * thread, has the loaded BLE bridge library disconnect its bridges and stop its discovery (the
 * library stays loaded and reaches the released instance no more) and frees the instance. A
 * null or unknown handle, and so a second free of the same handle, does nothing. Any host
 * thread. */
KV_IOT_SDK_EXPORT void kvIotSdk_freeApi(uint64_t handle);

/* Stores a piece of the record of product productId (created zeroed on first use):
 *   KV_PRODUCT_DESCRIPTOR   up to KV_PRODUCT_DESCRIPTOR_SIZE bytes from byte 0
 *   KV_PRODUCT_HOST_BYTES_A up to KV_PRODUCT_HOST_BYTES_A_SIZE bytes
 *   KV_PRODUCT_COMMANDS     appends the length command codes to the list of firmware version
 *                           key (major * 256 + minor); the only kind that reads key
 *   KV_PRODUCT_DEFAULT_NAME up to KV_PRODUCT_DEFAULT_NAME_SIZE bytes
 *   KV_PRODUCT_HOST_BYTES_B up to KV_PRODUCT_HOST_BYTES_B_SIZE bytes
 * A longer value is cut, a shorter one leaves the rest of the field as it was. Add every
 * product before the start task. A null handle, another kind or null data with a nonzero
 * length: nothing. data may be null with length 0 (a commands piece of length 0 adds nothing);
 * it is read during the call only. */
KV_IOT_SDK_EXPORT void kvIotSdk_addProduct(uint64_t handle, uint32_t productId, uint32_t kind,
                                           uint32_t length, const void* data, uint32_t key);

/* ---- Options and attributes -------------------------------------------------------------- */

/* On the SDK handle: sets option index (KV_OPTION_*). On a unit handle: sets attribute index
 * (KV_ATTR_*). An index outside the table or a null handle: nothing. Any thread. */
KV_IOT_SDK_EXPORT void kvIotSdk_set(uint64_t handle, uint64_t index, uint8_t value);

/* On the SDK handle: option index (KV_OPTION_*); on a unit handle: attribute index (KV_ATTR_*,
 * e.g. KV_ATTR_LINK_QUALITY). 0 for an index outside the table or a null handle. Any thread. */
KV_IOT_SDK_EXPORT uint8_t kvIotSdk_get(uint64_t handle, uint64_t index);

/* ---- Items ------------------------------------------------------------------------------- */

/* Requests a new value of item (KV_ITEM_*, 0-14) of a unit and queues its write: the worker
 * writes it, reads it back and resends until the unit reports it or KV_OPTION_SDK_MAX_RETRIES
 * resends have passed. The length bytes are copied; the item's size is KV_ITEMSIZE_* and a
 * shorter value is zero-filled, a longer one cut. Results: KV_STATUS_OK; KV_STATUS_SIZE_DIFFERS
 * when length is not the item's size (the value is still stored and written);
 * KV_STATUS_NULL_HANDLE; KV_STATUS_UNSUPPORTED for an item that takes no writes (outside 0-14,
 * or the flash count); KV_STATUS_ITEM_NOT_SUPPORTED when the unit does not support it, or is a
 * first-generation unit without a radio id (KV_LINKSTATE_NO_FREE_RADIO_ID); nothing is written
 * for these last three. data may be null with length 0, which requests an all-zero value like
 * any shorter one; null data with a length above 0 gives KV_STATUS_SIZE_DIFFERS after the
 * handle check, and nothing is stored or written. Any thread, one sending thread per unit at a
 * time.
 * The Java binding's send differs on a value of another size: it completes a shorter value
 * from the unit's reported value (a longer one is cut) and answers KV_STATUS_OK (0) where this
 * export answers KV_STATUS_SIZE_DIFFERS. The value layouts: "Item values" in kvIotSdkCodes.h. */
KV_IOT_SDK_EXPORT int32_t kvIotSdk_send(uint64_t unit, uint64_t item, uint64_t length,
                                        const uint8_t* data);

/* Copies item (KV_ITEM_*, 0-14) of a unit into out: the requested value while a write of it
 * is outstanding, else the value the unit reported. The smaller of length and the item's size
 * is copied in any case. Results: KV_STATUS_OK; KV_STATUS_SIZE_DIFFERS when length is not the
 * item's size; KV_STATUS_NO_VALUE_REPORTED when the unit never reported it (out holds zeros);
 * KV_STATUS_NULL_HANDLE; KV_STATUS_UNSUPPORTED for an item outside 0-14. out may be null with
 * length 0 (nothing is copied); null out with a length above 0 gives KV_STATUS_SIZE_DIFFERS
 * after the handle check, and nothing is copied. Any thread. */
KV_IOT_SDK_EXPORT int32_t kvIotSdk_read(uint64_t unit, uint64_t item, uint64_t length,
                                        uint8_t* out);

/* Fires flash units, ahead of every other queued task. a = KV_TRIGGER_GROUP_1 to _4 fires that
 * group, any other nonzero value (KV_TRIGGER_ALL_GROUPS, or a combination such as
 * KV_TRIGGER_GROUP_1 | KV_TRIGGER_GROUP_2: the values are not bit flags) all groups, with the
 * SDK handle or a unit handle; a = KV_TRIGGER_UNIT fires the unit given as handle alone. b is
 * passed on and not used. A null handle, or KV_TRIGGER_UNIT with a handle that is not a unit:
 * nothing. Any thread. */
KV_IOT_SDK_EXPORT void kvIotSdk_trigger(uint64_t handle, int32_t a, int32_t b);

/* ---- Tasks ------------------------------------------------------------------------------- *
 * A task is (type KV_TASKTYPE_*, subtype, a, b, c, d). What a host sends:
 *   (KV_TASKTYPE_INIT, KV_INITSTEP_START) through kvIotSdk_executeCoreTask: builds the code map
 *       from options 0-22, opens the USB and BLE transports on the calling thread, starts the
 *       worker thread, which then posts the initialised message;
 *   (KV_TASKTYPE_INIT, KV_INITSTEP_CONNECT_USB_BRIDGE) through kvIotSdk_enqueueRxTxTask: opens
 *       the USB bridge, posted as bridge available; it finds no BLE bridge;
 *   (KV_TASKTYPE_INIT, KV_INITSTEP_RESTART_SCAN) through kvIotSdk_enqueueRxTxTask: drops the
 *       selected bridge, opens the USB bridge again and starts the BLE bridge library's
 *       discovery, the only way to find BLE bridges (which bridges, in what order the demo
 *       asks, and how long a search takes: at kvIotSdk_InitStep in kvIotSdkCodes.h);
 *   (KV_TASKTYPE_SCAN, KV_SCANSTEP_SELECT_BRIDGE, c = bridge handle) through
 *       kvIotSdk_enqueueRxTxTask: selects and sets up the bridge, posted as scanning, then
 *       every unit that answers as unit found;
 *   (KV_TASKTYPE_STATUS, KV_STATUSKIND_POLL_STATUS) through kvIotSdk_executeCoreTask: polls the
 *       selected bridge's status into KV_OPTION_SDK_BRIDGE_STATUS.
 * A task the SDK builds from these values is its own; the host keeps nothing. */

/* Received bytes from a BLE bridge library (a callback): copies them and queues them for the
 * answer parser on the worker thread. Returns 0, a null handle included. bytes may be null with
 * length 0; null bytes with a length above 0 queue nothing. Any thread. */
KV_IOT_SDK_EXPORT int32_t kvIotSdk_decode(uint64_t handle, size_t length, const uint8_t* bytes);

/* Does nothing; returns 0 (a callback slot of the BLE bridge libraries). */
KV_IOT_SDK_EXPORT int32_t kvIotSdk_enqueueCoreTask(uint64_t handle, int32_t type, int32_t subtype,
                                                   int64_t a, int64_t b, int64_t c, int64_t d);

/* Queues a task of type KV_TASKTYPE_INIT, _INSERT, _SCAN, _STATUS or _TRIGGER on the worker's
 * command queue; any other type and a null handle queue nothing. Returns 0. Any thread; also
 * the BLE bridge libraries' task callback. */
KV_IOT_SDK_EXPORT int32_t kvIotSdk_enqueueRxTxTask(uint64_t handle, int32_t type, int32_t subtype,
                                                   int64_t a, int64_t b, int64_t c, int64_t d);

/* Does nothing; returns 0 (a callback slot of the BLE bridge libraries). */
KV_IOT_SDK_EXPORT int32_t kvIotSdk_enqueueUiTask(uint64_t handle, int32_t type, int32_t subtype,
                                                 int64_t a, int64_t b, int64_t c, int64_t d);

/* Runs a task through the core handler on the calling thread: the start task and the status
 * poll take effect (see above), every other task is dropped. Results: KV_STATUS_OK;
 * KV_STATUS_NULL_HANDLE; KV_STATUS_UNSUPPORTED for a type other than KV_TASKTYPE_INIT, _INSERT,
 * _SCAN, _STATUS and _TRIGGER. The start task returns once the transports are open. */
KV_IOT_SDK_EXPORT int32_t kvIotSdk_executeCoreTask(uint64_t handle, int32_t type, int32_t subtype,
                                                   int64_t a, int64_t b, int64_t c, int64_t d);

/* Runs a task through the worker's task handler at once on the calling thread, between two
 * turns of the worker. Results: KV_STATUS_OK; KV_STATUS_NULL_HANDLE; KV_STATUS_UNSUPPORTED for a
 * type other than KV_TASKTYPE_INIT, _INSERT, _SCAN and _STATUS. Meant for the BLE bridge
 * libraries, which call it from inside a call the worker made into them. */
KV_IOT_SDK_EXPORT int32_t kvIotSdk_executeRxTxTask(uint64_t handle, int32_t type, int32_t subtype,
                                                   int64_t a, int64_t b, int64_t c, int64_t d);

/* Does nothing; returns 0 (a callback slot of the BLE bridge libraries). */
KV_IOT_SDK_EXPORT int32_t kvIotSdk_executeUiTask(uint64_t handle, int32_t type, int32_t subtype,
                                                 int64_t a, int64_t b, int64_t c, int64_t d);

#ifdef __cplusplus
}
#endif

#endif

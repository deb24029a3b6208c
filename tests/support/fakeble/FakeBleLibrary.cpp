// A stand-in BLE bridge library: the nine exports of the real one, recording every call and
// answering as a library with no radio would (writes succeed, tasks are taken).

#include <cstring>
#include <list>

#include "FakeBleRecord.h"
#include "korvane/kvIotBle.h"

// C linkage keeps each name unmangled, so dlsym finds it by its plain string. Default visibility
// keeps it exported even in a build that hides symbols.
#define FAKE_BLE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// One record for each loaded copy of the library. The exports that append to it or count in it
// hold its mutex.
fakeBle::Record record;
// Only the address matters: it is the handle that the factory returns and that the record carries
// as api.
int apiToken = 0;
// A list, since tests keep pointers to its elements and adding another must not move them. Nothing
// is erased, so a bridge lives as long as the library.
std::list<fakeBle::FakeBridge> bridges;

// The data and owner pointers are kept as passed, not what they point to, so a test may follow
// them only while the caller's object lives.
int32_t recordTask(int entry, void* api, int32_t kind, int32_t code, void* data, uint64_t value,
                   void* owner) {
    std::lock_guard<std::mutex> lock(record.mutex);
    record.tasks.push_back(fakeBle::TaskCall{entry, api, kind, code, data, value, owner});
    return 0;
}

int32_t recordWrite(bool listen, void* bridge, size_t length, const uint8_t* bytes) {
    std::lock_guard<std::mutex> lock(record.mutex);
    fakeBle::WriteCall call;
    call.listen = listen;
    call.bridge = bridge;
    if (bytes != nullptr) {
        // The bytes are copied because the caller may reuse its buffer before the test looks. With
        // null bytes the call is still recorded, with an empty list whatever the length.
        call.bytes.assign(bytes, bytes + length);
    }
    record.writes.push_back(std::move(call));
    return 0;
}

} // namespace

FAKE_BLE_EXPORT fakeBle::Record* fakeBle_record() {
    // Variant and api are filled in here, not at load, and Record::clear leaves both alone.
    record.variant = FAKE_BLE_VARIANT;
    record.api = &apiToken;
    return &record;
}

FAKE_BLE_EXPORT fakeBle::FakeBridge* fakeBle_newBridge(uint8_t matchedProduct, const char* name) {
    std::lock_guard<std::mutex> lock(record.mutex);
    fakeBle::FakeBridge& bridge = bridges.emplace_back();
    bridge.matchedProduct[0] = matchedProduct;
    if (name != nullptr) {
        const size_t length = std::strlen(name);
        // The field starts zeroed, so a 3-letter name is followed by 29 zero bytes. A name of 32
        // or more fills it with no terminator, so readers must go by the size.
        std::memcpy(bridge.name, name, length < sizeof(bridge.name) ? length : sizeof(bridge.name));
    }
    for (int i = 0; i < 8; ++i) {
        // Gives A0 to A7 for every bridge, so the address can't tell two bridges apart.
        bridge.address[i] = static_cast<uint8_t>(0xA0 + i);
    }
    return &bridge;
}

#if !defined(FAKE_BLE_PARTIAL)

// A build with FAKE_BLE_PARTIAL lacks this export and kvIotBle_write, so looking them up there
// fails. A repeated call replaces the stored context and callbacks and returns the same handle.
FAKE_BLE_EXPORT void* kvIotBle_factoryApi(void* hostContext, KvIotBleDecodeCallback decode,
                                          KvIotBleTaskCallback enqueueCoreTask,
                                          KvIotBleTaskCallback enqueueRxTxTask,
                                          KvIotBleTaskCallback enqueueUiTask,
                                          KvIotBleTaskCallback executeCoreTask,
                                          KvIotBleTaskCallback executeRxTxTask,
                                          KvIotBleTaskCallback executeUiTask) {
    std::lock_guard<std::mutex> lock(record.mutex);
    ++record.factoryCalls;
    record.hostContext = hostContext;
    record.decode = decode;
    record.taskCallbacks = {enqueueCoreTask, enqueueRxTxTask, enqueueUiTask,
                            executeCoreTask, executeRxTxTask, executeUiTask};
    return &apiToken;
}

FAKE_BLE_EXPORT int32_t kvIotBle_write(void* bridge, size_t length, const uint8_t* data) {
    return recordWrite(false, bridge, length, data);
}

#endif

FAKE_BLE_EXPORT int32_t kvIotBle_writeAndListen(void* bridge, size_t length, const uint8_t* data) {
    return recordWrite(true, bridge, length, data);
}

FAKE_BLE_EXPORT int32_t kvIotBle_bleAddProdut(void* handle, int32_t productId, size_t length,
                                              const char* name) {
    std::lock_guard<std::mutex> lock(record.mutex);
    // The length decides where the name ends, so zero bytes inside it are kept.
    record.products.push_back(
        fakeBle::ProductCall{handle, productId, std::string(name != nullptr ? name : "", length)});
    return 0;
}

// Only counts the call: record and bridges stay readable afterwards.
FAKE_BLE_EXPORT void kvIotBle_freeApi(void*) {
    std::lock_guard<std::mutex> lock(record.mutex);
    ++record.freeCalls;
}

FAKE_BLE_EXPORT int32_t kvIotBle_executeCoreTask(void* handle, int32_t kind, int32_t code,
                                                 void* data, uint64_t value, void* owner) {
    return recordTask(0, handle, kind, code, data, value, owner);
}

FAKE_BLE_EXPORT int32_t kvIotBle_executeRxTxTask(void* handle, int32_t kind, int32_t code,
                                                 void* data, uint64_t value, void* owner) {
    return recordTask(1, handle, kind, code, data, value, owner);
}

FAKE_BLE_EXPORT int32_t kvIotBle_executeUiTask(void* handle, int32_t kind, int32_t code, void* data,
                                               uint64_t value, void* owner) {
    return recordTask(2, handle, kind, code, data, value, owner);
}

// Hands out pointers into the bridge itself, with the full field size: id 3 gives 32 even for a
// short name. On a null bridge (3) or an unknown id (4), size and data are left untouched.
FAKE_BLE_EXPORT int32_t kv_BleBridgeDevice_get(void* bridge, uint32_t id, size_t* size,
                                               uint8_t** data) {
    if (bridge == nullptr) {
        return 3;
    }
    auto* fake = static_cast<fakeBle::FakeBridge*>(bridge);
    switch (id) {
    case 2:
        *size = sizeof(fake->matchedProduct);
        *data = fake->matchedProduct;
        return 0;
    case 3:
        *size = sizeof(fake->name);
        *data = fake->name;
        return 0;
    case 4:
        *size = sizeof(fake->address);
        *data = fake->address;
        return 0;
    default:
        return 4;
    }
}

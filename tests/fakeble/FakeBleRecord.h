#pragma once

// What the fake BLE bridge library records of the calls it receives. Tests find the record of a
// loaded copy through its export fakeBle_record.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace fakeBle {

struct FakeBridge {
    uint8_t matchedProduct[1] = {0};
    uint8_t name[32] = {};
    uint8_t address[8] = {};
};

struct WriteCall {
    bool listen = false;
    void* bridge = nullptr;
    std::vector<uint8_t> bytes;
};

struct TaskCall {
    int entry = 0; // 0 executeCoreTask, 1 executeRxTxTask, 2 executeUiTask
    void* api = nullptr;
    int32_t type = 0;
    int32_t subtype = 0;
    int64_t a = 0;
    int64_t b = 0;
    int64_t c = 0;
    int64_t d = 0;
};

struct ProductCall {
    void* api = nullptr;
    int32_t productId = 0;
    std::string name;
};

struct Record {
    std::mutex mutex;
    std::string variant;
    int factoryCalls = 0;
    uint64_t sdkHandle = 0;
    // decode, enqueueCore, enqueueRxTx, enqueueUi, executeCore, executeRxTx, executeUi
    std::vector<void*> callbacks;
    std::vector<ProductCall> products;
    std::vector<WriteCall> writes;
    std::vector<TaskCall> tasks;
    int freeCalls = 0;
    // The library handle that factoryApi returns.
    void* api = nullptr;

    void clear() {
        std::lock_guard<std::mutex> lock(mutex);
        factoryCalls = 0;
        sdkHandle = 0;
        callbacks.clear();
        products.clear();
        writes.clear();
        tasks.clear();
        freeCalls = 0;
    }
};

using RecordEntry = Record* (*)();
using NewBridgeEntry = FakeBridge* (*)(uint8_t matchedProduct, const char* name);

} // namespace fakeBle

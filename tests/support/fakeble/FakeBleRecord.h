#pragma once

// What the fake BLE bridge library records of the calls it receives. Tests find the record of a
// loaded copy through its export fakeBle_record.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "korvane/kvIotBle.h"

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
    int32_t kind = 0;
    int32_t code = 0;
    void* data = nullptr;
    uint64_t value = 0;
    void* owner = nullptr;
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
    void* hostContext = nullptr;
    KvIotBleDecodeCallback decode = nullptr;
    // enqueueCoreTask, enqueueRxTxTask, enqueueUiTask, executeCoreTask, executeRxTxTask,
    // executeUiTask
    std::vector<KvIotBleTaskCallback> taskCallbacks;
    std::vector<ProductCall> products;
    std::vector<WriteCall> writes;
    std::vector<TaskCall> tasks;
    int freeCalls = 0;
    // The library handle that factoryApi returns.
    void* api = nullptr;

    void clear() {
        std::lock_guard<std::mutex> lock(mutex);
        factoryCalls = 0;
        hostContext = nullptr;
        decode = nullptr;
        taskCallbacks.clear();
        products.clear();
        writes.clear();
        tasks.clear();
        freeCalls = 0;
    }
};

using RecordEntry = Record* (*)();
using NewBridgeEntry = FakeBridge* (*)(uint8_t matchedProduct, const char* name);

} // namespace fakeBle

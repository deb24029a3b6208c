#pragma once

// The test bridge library loaded by file name, one fresh instance per test, with callbacks
// that record what the library sends to its host.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BridgeExports.h"
#include "FakeBleWorld.h"
#include "HostCallLog.h"
#include "blebridge/core/BleContext.h"
#include "blebridge/core/BleManager.h"
#include "blebridge/core/BridgeDevice.h"
#include "blebridge/core/Platform.h"
#include "korvane/kvIotBle.h"

namespace bleTest {

using bleTestSupport::Bytes;
using bleTestSupport::HostCall;

// What the host side received, shared with the library's threads.
struct HostRecord : bleTestSupport::HostCallLog {
    // The instance these callbacks serve, and the next host record an executed Insert 3 is
    // answered with (SetHostId, nested, as the core SDK does).
    void* api = nullptr;
    int64_t nextHostId = 0x5000;

    // Waits (bounded) until a call of the kind and type/subtype has arrived; the first such.
    bool waitFor(HostCall::Kind kind, int32_t type, int32_t subtype, HostCall* found = nullptr) {
        std::unique_lock<std::mutex> lock(mutex);
        auto match = [&] {
            for (const HostCall& call : calls) {
                if (call.kind == kind && call.type == type && call.subtype == subtype) {
                    if (found != nullptr) {
                        *found = call;
                    }
                    return true;
                }
            }
            return false;
        };
        return changed.wait_for(lock, std::chrono::seconds(10), match);
    }
};

// The library's exports, bound by name.
struct BleLibrary : bleTestSupport::BridgeExports {
    static const BleLibrary& instance() {
        static const BleLibrary library{load(win10Library(KV_TEST_BLE_DIR))};
        return library;
    }
};

namespace hostCallbacks {

inline int32_t enqueue(void* host, int32_t type, int32_t subtype, int64_t a, int64_t b, int64_t c,
                       int64_t d) {
    static_cast<HostRecord*>(host)->add(
        HostCall{HostCall::Enqueue, type, subtype, a, b, c, d, {}, {}});
    return 0;
}

inline int32_t execute(void* host, int32_t type, int32_t subtype, int64_t a, int64_t b, int64_t c,
                       int64_t d);

inline int32_t decode(void* host, size_t length, const uint8_t* bytes) {
    HostCall call;
    call.kind = HostCall::Decode;
    call.a = static_cast<int64_t>(length);
    call.bytes.assign(bytes, bytes + length);
    static_cast<HostRecord*>(host)->add(std::move(call));
    return 0;
}

// Never called by the library; they make a call visible as a test failure.
inline int32_t unexpected(void*, int32_t type, int32_t subtype, int64_t, int64_t, int64_t,
                          int64_t) {
    ADD_FAILURE() << "unexpected host callback for task " << type << "/" << subtype;
    return 0;
}

} // namespace hostCallbacks

// One library instance over a reset fake world.
struct BleLibraryFixture : ::testing::Test {
    const BleLibrary& lib = BleLibrary::instance();
    fakeBleWorld::World& world = fakeBleWorld::World::instance();
    HostRecord host;
    void* api = nullptr;

    void SetUp() override {
        world.reset();
        ASSERT_NE(lib.factoryApi, nullptr);
        api = makeInstance(&host);
    }

    void* makeInstance(HostRecord* record) {
        record->api = lib.factoryApi(record, hostCallbacks::decode, hostCallbacks::unexpected,
                                     hostCallbacks::enqueue, hostCallbacks::unexpected,
                                     hostCallbacks::unexpected, hostCallbacks::execute,
                                     hostCallbacks::unexpected);
        keepInstance(record->api);
        return record->api;
    }

    // A library instance lives as long as the process; the tests keep every handle, as the
    // core SDK keeps its own.
    static void keepInstance(void* handle) {
        static std::vector<void*>* kept = new std::vector<void*>();
        if (handle != nullptr) {
            kept->push_back(handle);
        }
    }

    static iotBtWindows::BleContext* contextOf(void* handle) {
        return static_cast<iotBtWindows::BleManager*>(handle)->context;
    }

    // A bridge as discovery makes it, for a device the world knows.
    iotBtWindows::BridgeDevice* newBridge(void* handle, uint64_t address, const std::string& name) {
        iotBtWindows::BridgeDevice* bridge = contextOf(handle)->platform->createBridgeDevice();
        bridge->address = address;
        const uint8_t product = 1;
        bridge->setPropertyBytes(2, 1, &product);
        bridge->setPropertyString(3, name);
        bridge->setPropertyU64(4, address);
        return bridge;
    }

    int32_t run(void* handle, int32_t kind, int32_t code, void* data, void* owner) {
        return lib.executeRxTxTask(handle, kind, code, data, 0, owner);
    }

    // Registers the bridge (Insert 2, answered with SetHostId).
    void registerBridge(void* handle, iotBtWindows::BridgeDevice* bridge) {
        run(handle, 6, 2, bridge, nullptr);
    }

    // Connects a registered bridge through the backend, handing back each step as the core
    // SDK does, until Connected.
    void connectBridge(void* handle, HostRecord& record, iotBtWindows::BridgeDevice* bridge) {
        record.clear();
        bridge->connect();
        ASSERT_TRUE(record.waitFor(HostCall::Enqueue, 7, 2));
        run(handle, 7, 2, nullptr, bridge);
        ASSERT_TRUE(record.waitFor(HostCall::Enqueue, 7, 3));
        run(handle, 7, 3, nullptr, bridge);
        ASSERT_TRUE(record.waitFor(HostCall::Enqueue, 7, 4));
        ASSERT_EQ(bridge->state(), 4);
        record.clear();
    }
};

namespace hostCallbacks {

inline int32_t execute(void* host, int32_t type, int32_t subtype, int64_t a, int64_t b, int64_t c,
                       int64_t d) {
    auto* record = static_cast<HostRecord*>(host);
    record->add(HostCall{HostCall::Execute, type, subtype, a, b, c, d, {}, {}});
    if (type == 6 && subtype == 3) {
        // A bridge record for it, told to the library nested in this call.
        int64_t id = 0;
        {
            std::lock_guard<std::mutex> lock(record->mutex);
            id = record->nextHostId++;
        }
        BleLibrary::instance().executeRxTxTask(record->api, 6, 4, reinterpret_cast<void*>(id), 0,
                                               reinterpret_cast<void*>(a));
    }
    return 0;
}

} // namespace hostCallbacks

} // namespace bleTest

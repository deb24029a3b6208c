#pragma once

// The Windows 8.1 bridge library as built, loaded by its file name over whichever platform
// layer the test links, one fresh instance per test, with host callbacks that record what the
// library sends and answer as the core SDK's task handler does.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "blebridge/core/BleContext.h"
#include "blebridge/core/BleManager.h"
#include "blebridge/core/BridgeDevice.h"
#include "korvane/kvIotBle.h"
#include "tests/blebridge/core/BridgeExports.h"
#include "tests/blebridge/core/HostCallLog.h"

namespace win81Test {

using bleTestSupport::Bytes;
using bleTestSupport::HostCall;

struct Exports : bleTestSupport::BridgeExports {
    static const Exports& instance() {
        static const Exports exports{load(KV_WIN81_LIBRARY)};
        return exports;
    }
};

// The host side. Its record of a bridge is the bridge object itself, so a task's c names the
// library's bridge as the core SDK's translation would.
struct Host : bleTestSupport::HostCallLog {
    void* api = nullptr;

    std::vector<HostCall> of(HostCall::Kind kind, int32_t type, int32_t subtype) {
        std::vector<HostCall> found;
        for (const HostCall& call : snapshot()) {
            if (call.kind == kind && call.type == type && call.subtype == subtype) {
                found.push_back(call);
            }
        }
        return found;
    }
    // Waits (bounded) until count calls of the kind and task have arrived.
    bool waitFor(HostCall::Kind kind, int32_t type, int32_t subtype, size_t count) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(20), [&] {
            size_t seen = 0;
            for (const HostCall& call : calls) {
                seen += call.kind == kind && call.type == type && call.subtype == subtype;
            }
            return seen >= count;
        });
    }

    static int32_t enqueue(void* host, int32_t type, int32_t subtype, int64_t a, int64_t, int64_t c,
                           int64_t) {
        static_cast<Host*>(host)->add(
            HostCall{HostCall::Enqueue, type, subtype, a, 0, c, 0, {}, {}});
        return 0;
    }
    // Insert 3 is answered with SetHostId, Scan 2 handed back at once, both nested.
    static int32_t execute(void* host, int32_t type, int32_t subtype, int64_t a, int64_t, int64_t c,
                           int64_t) {
        auto* self = static_cast<Host*>(host);
        self->add(HostCall{HostCall::Execute, type, subtype, a, 0, c, 0, {}, {}});
        const Exports& lib = Exports::instance();
        if (type == 6 && subtype == 3) {
            lib.executeRxTxTask(self->api, 6, 4, reinterpret_cast<void*>(a), 0,
                                reinterpret_cast<void*>(a));
        } else if (type == 7 && subtype == 2) {
            lib.executeRxTxTask(self->api, 7, 2, nullptr, 0, reinterpret_cast<void*>(c));
        }
        return 0;
    }
    static int32_t decode(void* host, size_t length, const uint8_t*) {
        static_cast<Host*>(host)->add(
            HostCall{HostCall::Decode, 0, 0, static_cast<int64_t>(length), 0, 0, 0, {}, {}});
        return 0;
    }
    static int32_t unexpected(void*, int32_t type, int32_t subtype, int64_t, int64_t, int64_t,
                              int64_t) {
        ADD_FAILURE() << "unexpected host callback for task " << type << "/" << subtype;
        return 0;
    }
};

// One library instance per test.
struct Win81HostFixture : ::testing::Test {
    const Exports& lib = Exports::instance();
    // Kept for the process, like the instance it serves: a platform thread may still be
    // delivering an event that was raised before the watcher was stopped.
    Host& host = keptHost();
    void* api = nullptr;

    static Host& keptHost() {
        static auto* kept = new std::vector<Host*>();
        kept->push_back(new Host());
        return *kept->back();
    }

    void SetUp() override {
        ASSERT_NE(lib.factoryApi, nullptr);
        api = lib.factoryApi(&host, Host::decode, Host::unexpected, Host::enqueue, Host::unexpected,
                             Host::unexpected, Host::execute, Host::unexpected);
        ASSERT_NE(api, nullptr);
        host.api = api;
        keep(api);
    }

    // Instances live as long as the process, as in the core SDK.
    static void keep(void* handle) {
        static auto* kept = new std::vector<void*>();
        kept->push_back(handle);
    }

    iotBtWindows::BleContext* context() const {
        return static_cast<iotBtWindows::BleManager*>(api)->context;
    }

    void addProduct(int32_t id, const std::string& name) {
        lib.addProduct(api, id, name.size(), name.data());
    }

    int32_t run(int32_t kind, int32_t code, void* data, void* owner) {
        return lib.executeRxTxTask(api, kind, code, data, 0, owner);
    }

    // The bridges reported with Insert 2 so far, in order.
    std::vector<iotBtWindows::BridgeDevice*> reported() {
        std::vector<iotBtWindows::BridgeDevice*> found;
        for (const HostCall& call : host.of(HostCall::Enqueue, 6, 2)) {
            found.push_back(reinterpret_cast<iotBtWindows::BridgeDevice*>(call.a));
        }
        return found;
    }

    // Each Insert 2 handed back, as the core SDK does.
    void handBack(const std::vector<iotBtWindows::BridgeDevice*>& found) {
        for (iotBtWindows::BridgeDevice* bridge : found) {
            run(6, 2, bridge, nullptr);
        }
    }

    // A property as the host reads it.
    Bytes property(iotBtWindows::BridgeDevice* bridge, uint32_t id) const {
        size_t size = 0;
        uint8_t* data = nullptr;
        if (lib.bridgeGet(bridge, id, &size, &data) != 0) {
            return {};
        }
        return Bytes(data, data + size);
    }
};

} // namespace win81Test

// Stateful fuzz target of the BLE road: the Windows 10 bridge library, loaded by the core's BLE
// transport as a host would have it, over the tests' fake Bluetooth LE platform. The core finds
// and selects the fake bridge through the library; then the bytes are notifications of any
// length and content from the bridge's notify characteristic (through the library's delegate
// into the core's decode), failing GATT writes (which make the library reconnect), host send,
// read, get/set and trigger calls, and worker turns, which the target runs itself on its own
// thread while the platform's completions run on the fake layer's threads. Every frame the core
// writes back goes through the library's GATT write path (split packets, poll bytes) into the
// fake write characteristic.
//
// The core's exchange timings are scaled to 0 on a virtual clock (FuzzTime.h), and this copy of
// the library pauses for no time (FuzzBridgePauses.cpp). After the input the bridge falls silent
// and the worker runs on until every write the host made is confirmed or abandoned; a write
// still outstanding then is a fault (the target aborts). Host buffers are exactly as long as the
// host says. The core's instance is freed after each input; a library instance lives as long as
// the process, as it does under a host, so the target keeps each one and LeakSanitizer looks for
// leaks when the process ends (run-fuzz.sh runs this target with -detect_leaks=0 for that reason).
//
// Input: a sequence of operations, each an operation byte and its arguments:
//   0 n bytes...   the bridge notifies n bytes (n from 0 to 255; fewer at the end of the input)
//   1 u i n bytes  host send of item i % 16 to unit u, n % 20 bytes
//   2 u i n        host read of item i % 16 from unit u into n % 20 bytes
//   3 u k v        host set (k odd) or get of attribute k % 48 of unit u
//   4 b            host trigger (FuzzHost.h)
//   5 n            n % 4 + 1 worker turns
//   6 f            the next f % 3 + 1 GATT writes fail (f bit 2: by an error, else by status)
//   7              the host selects the bridge again (the library reconnects it)
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

#include "FakeBleWorld.h"
#include "blebridge/core/BleContext.h"
#include "blebridge/core/BleManager.h"
#include "blebridge/core/BridgeDevice.h"
#include "korvane/kvIotSdk.h"
#include "platform/WinLibrary.h"
#include "platform/WinVersion.h"
#include "sdk/transport/SdkBleLibrary.h"
#include "tests/fuzz/FuzzHost.h"
#include "tests/fuzz/FuzzSdk.h"

namespace {

namespace ble = iotBtWindows::ble;
using fuzzHost::fail;
using fuzzHost::Input;
using iotBtWindows::BleContext;
using iotBtWindows::BridgeDevice;

constexpr int kSettleTurns = 4000;
constexpr uint64_t kBridgeAddress = 0x0000C0FFEE000001ULL;
constexpr int32_t kBleProduct = 50;
constexpr char kBleName[] = "KV-";

// Scan answers of two units (products 50 and 54), as the bridge notifies them.
const std::vector<std::vector<uint8_t>> kScanAnswers = {
    {0x55, 0x66, 0xF9, 0xA0, 0xA1, 0xA2, 0x33, 0x0A, 0x32, 0x00, 0x01, 0x00, 0x02},
    {0x55, 0x66, 0xF9, 0x01, 0x02, 0x03, 0x33, 0x0A, 0x36, 0x00, 0x01, 0x00, 0x02},
};

// Library instances live as long as the process, as under a host; kept here so that what they
// hold stays reachable.
std::vector<void*>& keptInstances() {
    static std::vector<void*>* kept = new std::vector<void*>();
    return *kept;
}

// A fresh fake world with one bridge, before the instance's library makes its watcher in it.
uint64_t makeSdk() {
    fakeBleWorld::World& world = fakeBleWorld::World::instance();
    world.reset();
    world.addDevice({kBridgeAddress, L"KV-1"});
    return fuzzSdk::makeSdk({{50, 0, 0}, {54, 0, 5}});
}

class Harness : public fuzzHost::Road {
public:
    Harness() : Road(makeSdk(), 8, 1), world(fakeBleWorld::World::instance()) {
        // The start task's transports loaded this target's copy of the library.
        iotSdk::SdkBleLibrary* library = context->bleLibrary;
        if (library == nullptr || library->bleApi == nullptr) {
            fail("the bridge library did not load");
        }
        keptInstances().push_back(library->bleApi);
        bleContext = static_cast<iotBtWindows::BleManager*>(library->bleApi)->context;
        // A C host has no product kind for the BLE name: registered as the transport would.
        library->addProduct(kBleProduct, sizeof(kBleName) - 1, kBleName);
        connect();
        for (const std::vector<uint8_t>& answer : kScanAnswers) {
            world.notify(kBridgeAddress, answer);
        }
        turns(8);
        host.units = fuzzHost::unitHandles(*worker);
        if (host.units.size() != kScanAnswers.size()) {
            fail("the scan answers made no units");
        }
    }

    ~Harness() override {
        // Nothing of this input's connection may still be on its way into the core.
        world.waitForDiscoveries();
        bleContext->bleManager->stopScan();
        kvIotSdk_freeApi(sdk);
    }

    void settle() { Road::settle(kSettleTurns); }

private:
    // Restart (discovery on), the bridge advertises, the core registers it, selects it and
    // sets it up through the library.
    void connect() {
        kvIotSdk_executeRxTxTask(sdk, 4, 11, 0, 0, 0, 0);
        world.advertise(kBridgeAddress, {"KV-1"});
        BridgeDevice* bridge = nullptr;
        if (!turnsUntil([&] {
                auto it = bleContext->bridges.find(kBridgeAddress);
                bridge = it != bleContext->bridges.end() ? it->second : nullptr;
                return bridge != nullptr && bridge->hostId.load() != 0;
            })) {
            fail("the bridge was not registered");
        }
        bridgeRecord = bridge->hostId.load();
        kvIotSdk_executeRxTxTask(sdk, 7, 0, 0, 0, bridgeRecord, 0);
        if (!turnsUntil([&] { return bridge->state() == 4 && !world.writes().empty(); })) {
            fail("the bridge did not connect");
        }
    }

    // Worker turns until the condition holds, bounded in real time: the platform's completions
    // run on their own threads.
    template <typename Condition>
    bool turnsUntil(Condition condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            if (!turn()) {
                std::this_thread::yield();
            }
        }
        return true;
    }

    void step(uint8_t op, Input& input) override {
        switch (op) {
        case 0: {
            const std::vector<uint8_t> bytes = input.take(input.next());
            world.notify(kBridgeAddress, ble::Buffer(bytes.begin(), bytes.end()));
            break;
        }
        case 6: {
            const uint8_t fault = input.next();
            const ble::GattCommunicationStatus status = ble::GattCommunicationStatus::Unreachable;
            world.failWrites(fault % 3 + 1, (fault & 4) != 0 ? nullptr : &status);
            break;
        }
        case 7:
            kvIotSdk_executeRxTxTask(sdk, 7, 0, 0, 0, bridgeRecord, 0);
            break;
        default:
            break;
        }
    }

    fakeBleWorld::World& world;
    BleContext* bleContext = nullptr;
    // The core's record of the bridge, as the host names it.
    int64_t bridgeRecord = 0;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The library the core loads on Windows 10: this target's copy, beside it.
    iotSdk::win::setSimulatedWindowsVersion(10, 0);
    if (!iotSdk::win::setLibraryDirectory(KV_FUZZ_BLE_DIR)) {
        fail("no directory " KV_FUZZ_BLE_DIR);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzHost::runInput<Harness>(data, size);
}

// Stateful fuzz target of the USB road: the bytes are what the bridge answers through hidapi
// (the simulated studio's scripted answers: reports, all-zero reads, empty reads, read errors,
// failed writes and failed reopens), interleaved with host send, read, get/set and trigger
// calls and with turns of the worker, which the target runs itself, one at a time, on its own
// thread. The exchange timings are scaled to 0 and the clock is virtual (FuzzTime.h): a link
// pause or a wait for the line moves it on at once, so every run of an input takes the same
// course, and fast.
//
// After the input the bridge falls silent and the worker runs on until every write the host
// made has been settled, confirmed or abandoned; a write still outstanding after that is a
// fault (the target aborts). Every host buffer is exactly as long as the host says, so a read
// past one shows under AddressSanitizer; the instance is freed after each input, so anything it
// leaks shows under LeakSanitizer.
//
// Input: a sequence of operations, each an operation byte and its arguments:
//   0 n bytes...   the bridge's next read answers n % 61 bytes (0: 60 zero bytes)
//   1              the next read fails
//   2              the next read finds nothing
//   3 u i n bytes  host send of item i % 16 to unit u, n % 20 bytes
//   4 u i n        host read of item i % 16 from unit u into n % 20 bytes
//   5 u k v        host set (k odd) or get of attribute k % 48 of unit u
//   6 b            host trigger: b bit 0 on a unit or the SDK handle, group (b >> 1) % 10
//                  (the first four of an input; later ones are skipped)
//   7 n            n % 4 + 1 worker turns
//   8 f            the next write fails (f bit 0: and the reopen after it cannot open)
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "korvane/kvIotSdk.h"
#include "sdk/api/SdkHostCalls.h"
#include "sdk/base/ModuleOption.h"
#include "sdk/base/SdkContext.h"
#include "sdk/protocol/SdkTarvexModule.h"
#include "sdk/runtime/SdkRxTxThread.h"
#include "sim/studio/kvSimStudio.h"
#include "tests/fuzz/FuzzHost.h"
#include "tests/fuzz/FuzzSdk.h"
#include "tests/fuzz/FuzzTime.h"

namespace {

using fuzzHost::HostCalls;
using fuzzHost::Input;
using iotSdk::SdkContext;

constexpr uint8_t kRetryLimit = 2;
constexpr int kSettleTurns = 4000;

// Scan answers of two units (products 50 and 54: a plain family and family 5), as the bridge
// hands them to the parser.
const std::vector<std::vector<uint8_t>> kScanAnswers = {
    {0x55, 0x66, 0xF9, 0xA0, 0xA1, 0xA2, 0x33, 0x0A, 0x32, 0x00, 0x01, 0x00, 0x02},
    {0x55, 0x66, 0xF9, 0x01, 0x02, 0x03, 0x33, 0x0A, 0x36, 0x00, 0x01, 0x00, 0x02},
};

uint64_t makeSdk() {
    const uint64_t sdk = fuzzSdk::makeSdk({{50, 0, 0}, {54, 0, 5}});
    kvIotSdk_set(sdk, iotSdk::ModuleOption::SdkMaxRetries, kRetryLimit);
    return sdk;
}

class Harness {
public:
    Harness() {
        kvSim_reset();
        kvSim_setScriptedReads(1);
        sdk = makeSdk();
        host = HostCalls(sdk);
        context = iotSdk::SdkHostCalls::contextOfModule(sdk);
        worker = context->rxTxThread;
        // The start task's first half (code map, transports: the USB link opens on the
        // studio's bridge) without starting the worker thread.
        context->module->init();
        worker->reset();
        fuzzHost::scaleTimingsToZero(context);
        // Pick up the USB bridge, on this thread.
        kvIotSdk_executeRxTxTask(sdk, 4, 7, 0, 0, 0, 0);
        // Two units answer a scan.
        for (const std::vector<uint8_t>& answer : kScanAnswers) {
            kvIotSdk_decode(sdk, answer.size(), answer.data());
        }
        for (int i = 0; i < 8; ++i) {
            turn();
        }
        host.units = fuzzHost::unitHandles(*worker);
        if (host.units.size() != kScanAnswers.size()) {
            std::fprintf(stderr, "the scan answers made %zu units\n", host.units.size());
            std::abort();
        }
    }
    ~Harness() {
        kvIotSdk_freeApi(sdk);
        kvSim_reset();
    }

    void run(Input& input) {
        while (!input.done()) {
            step(input);
        }
    }

    // The bridge falls silent; the worker runs until every write is settled.
    void settle() {
        kvSim_setScriptedReads(1); // empties the script
        for (int i = 0; i < kSettleTurns; ++i) {
            if (!fuzzHost::anyOutstanding(*worker)) {
                return;
            }
            turn();
        }
        std::fprintf(stderr, "a host write was neither confirmed nor abandoned\n");
        std::abort();
    }

private:
    void turn() {
        fuzzTime::advanceUntilFree(*worker);
        worker->runTurn();
    }

    void step(Input& input) {
        switch (input.next() % 9) {
        case 0: {
            const size_t count = input.next() % 61;
            const std::vector<uint8_t> bytes = input.take(count);
            kvSim_scriptRead(count == 0 ? 60 : static_cast<int>(count), bytes.data(), bytes.size());
            break;
        }
        case 1:
            kvSim_scriptRead(-1, nullptr, 0);
            break;
        case 2:
            kvSim_scriptRead(0, nullptr, 0);
            break;
        case 3:
            host.call(HostCalls::Send, input);
            break;
        case 4:
            host.call(HostCalls::Read, input);
            break;
        case 5:
            host.call(HostCalls::Attribute, input);
            break;
        case 6:
            host.call(HostCalls::Trigger, input);
            break;
        case 7: {
            const int turns = input.next() % 4 + 1;
            for (int i = 0; i < turns; ++i) {
                turn();
            }
            break;
        }
        case 8: {
            const uint8_t fault = input.next();
            kvSim_setFailure(2, 1); // hid_write
            if ((fault & 1) != 0) {
                kvSim_setFailure(1, 1); // hid_open of the reopen
            }
            break;
        }
        default:
            break;
        }
    }

    uint64_t sdk = 0;
    HostCalls host{0};
    SdkContext* context = nullptr;
    iotSdk::SdkRxTxThread* worker = nullptr;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Harness harness;
    Input input(data, size);
    harness.run(input);
    harness.settle();
    return 0;
}

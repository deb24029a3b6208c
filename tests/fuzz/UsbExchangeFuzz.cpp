// Stateful fuzz target of the USB road: the bytes are what the bridge answers through hidapi
// (the simulated studio's scripted answers: reports, all-zero reads, empty reads, read errors,
// failed writes and failed reopens), interleaved with host send, read, get/set and trigger
// calls and with turns of the worker, which the target runs itself, one at a time, on its own
// thread. The exchange timings are scaled to 0 and the link pauses are left out, so every run
// of an input takes the same course.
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
#include <thread>
#include <vector>

#include "korvane/kvIotSdk.h"
#include "sdk/api/SdkHostCalls.h"
#include "sdk/base/ItemSize.h"
#include "sdk/base/ModuleOption.h"
#include "sdk/base/SdkClock.h"
#include "sdk/base/SdkContext.h"
#include "sdk/base/Task.h"
#include "sdk/base/TimingTable.h"
#include "sdk/model/SdkFlashUnit.h"
#include "sdk/model/Slot.h"
#include "sdk/protocol/SdkTarvexModule.h"
#include "sdk/runtime/SdkRxTxThread.h"
#include "sdk/transport/LinkPauses.h"
#include "sim/studio/kvSimStudio.h"
#include "tests/fuzz/FuzzSdk.h"

// The link pauses only give a real bridge time; the scripted bridge needs none. This target
// supplies its own, which returns at once, in place of the core's.
void iotSdk::LinkPauses::pause(Ms) {}

namespace {

using iotSdk::SdkContext;
using iotSdk::SdkFlashUnit;
using iotSdk::Slot;

constexpr uint8_t kRetryLimit = 2;
constexpr int kSettleTurns = 4000;
constexpr int kMaxTriggers = 4;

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

// Every timing scaled to 0: a hold ends at once and a unit is always ready.
void scaleTimingsToZero(SdkContext* context) {
    iotSdk::TimingTable& timing = context->timing;
    timing.scanWaitScale = 0;
    timing.scanFollowScale = 0;
    timing.receiveHoldScale = 0;
    timing.sendHoldScale = 0;
    timing.pacingScale = 0;
}

// Reads the input front to back; past its end every byte is 0.
class Input {
public:
    Input(const uint8_t* data, size_t size) : data(data), size(size) {}
    bool done() const { return at >= size; }
    uint8_t next() { return at < size ? data[at++] : 0; }
    // Up to count bytes, fewer at the end of the input.
    std::vector<uint8_t> take(size_t count) {
        const size_t n = std::min(count, size - std::min(at, size));
        std::vector<uint8_t> bytes(data + at, data + at + n);
        at += n;
        return bytes;
    }

private:
    const uint8_t* data;
    size_t size;
    size_t at = 0;
};

// The host writes of a unit that validation has not settled yet.
bool hasOutstandingWrite(SdkFlashUnit* unit) {
    for (uint64_t item = 0; item < iotSdk::kBufferedItemCount; ++item) {
        Slot* slot = unit->slots[item];
        if (slot == nullptr || slot->sendable == 0) {
            continue;
        }
        if (slot->writeCount.load() != slot->confirmedCount.load()) {
            return true;
        }
    }
    return false;
}

class Harness {
public:
    Harness() {
        kvSim_reset();
        kvSim_setScriptedReads(1);
        sdk = makeSdk();
        context = iotSdk::SdkHostCalls::contextOfModule(sdk);
        worker = context->rxTxThread;
        // The start task's first half (code map, transports: the USB link opens on the
        // studio's bridge) without starting the worker thread.
        context->module->init();
        worker->reset();
        scaleTimingsToZero(context);
        // Pick up the USB bridge, on this thread.
        kvIotSdk_executeRxTxTask(sdk, 4, 7, 0, 0, 0, 0);
        // Two units answer a scan.
        for (const std::vector<uint8_t>& answer : kScanAnswers) {
            kvIotSdk_decode(sdk, answer.size(), answer.data());
        }
        for (int i = 0; i < 8; ++i) {
            turn();
        }
        for (const auto& entry : worker->unitsByAddress) {
            units.push_back(entry.second->handle);
        }
        if (units.size() != kScanAnswers.size()) {
            std::fprintf(stderr, "the scan answers made %zu units\n", units.size());
            std::abort();
        }
    }
    ~Harness() {
        kvIotSdk_freeApi(sdk);
        kvSim_reset();
    }

    uint64_t unit(uint8_t pick) const { return units[pick % units.size()]; }

    void run(Input& input) {
        while (!input.done()) {
            step(input);
        }
    }

    // The bridge falls silent; the worker runs until every write is settled.
    void settle() {
        kvSim_setScriptedReads(1); // empties the script
        for (int i = 0; i < kSettleTurns; ++i) {
            if (!anyOutstanding() && worker->commandQueue.size() == 0) {
                return;
            }
            turn();
        }
        std::fprintf(stderr, "a host write was neither confirmed nor abandoned\n");
        std::abort();
    }

private:
    // One turn of the worker once the radio line is free. Every hold is 0 but the fixed one
    // after a trigger, so the turn never depends on how fast the turns before it ran.
    void turn() {
        while (!worker->lineFreeAt(iotSdk::clockNow())) {
            std::this_thread::yield();
        }
        worker->runTurn();
    }

    bool anyOutstanding() const {
        for (const auto& entry : worker->unitsByAddress) {
            if (hasOutstandingWrite(entry.second)) {
                return true;
            }
        }
        return false;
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
        case 3: {
            const uint64_t target = unit(input.next());
            const uint64_t item = input.next() % 16;
            const size_t length = input.next() % 20;
            // Exactly the bytes the host says it has.
            std::vector<uint8_t> value = input.take(length);
            value.resize(length);
            kvIotSdk_send(target, item, length, length == 0 ? nullptr : value.data());
            break;
        }
        case 4: {
            const uint64_t target = unit(input.next());
            const uint64_t item = input.next() % 16;
            const size_t length = input.next() % 20;
            std::vector<uint8_t> out(length);
            kvIotSdk_read(target, item, length, length == 0 ? nullptr : out.data());
            break;
        }
        case 5: {
            const uint64_t target = unit(input.next());
            const uint8_t key = input.next();
            const uint8_t value = input.next();
            if ((key & 1) != 0) {
                kvIotSdk_set(target, key % 48, value);
            } else {
                (void)kvIotSdk_get(target, key % 48);
            }
            break;
        }
        case 6: {
            const uint8_t pick = input.next();
            const uint64_t target = (pick & 1) != 0 ? unit(pick >> 4) : sdk;
            // Each trigger holds the line for a fixed time that no scale shortens, which the
            // next turn waits out: a few per input keep the runs short.
            if (triggers < kMaxTriggers) {
                ++triggers;
                kvIotSdk_trigger(target, (pick >> 1) % 10, 0);
            }
            break;
        }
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
    SdkContext* context = nullptr;
    iotSdk::SdkRxTxThread* worker = nullptr;
    std::vector<uint64_t> units;
    int triggers = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Harness harness;
    Input input(data, size);
    harness.run(input);
    harness.settle();
    return 0;
}

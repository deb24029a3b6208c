#pragma once

// What the stateful fuzz targets share: the input reader, the host's calls on the units an
// input has found (every host buffer exactly as long as the host says, so a read past one shows
// under AddressSanitizer), worker turns on the virtual clock, and the check that every write the
// host made has been settled.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "korvane/kvIotSdk.h"
#include "sdk/api/SdkHostCalls.h"
#include "sdk/base/ItemSize.h"
#include "sdk/base/ModuleOption.h"
#include "sdk/base/SdkContext.h"
#include "sdk/base/Task.h"
#include "sdk/base/TimingTable.h"
#include "sdk/model/SdkFlashUnit.h"
#include "sdk/model/Slot.h"
#include "sdk/protocol/SdkTarvexModule.h"
#include "sdk/runtime/SdkRxTxThread.h"
#include "tests/fuzz/FuzzTime.h"

namespace fuzzHost {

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

// Every exchange timing scaled to 0: a hold ends at once and a unit is always ready.
inline void scaleTimingsToZero(iotSdk::SdkContext* context) {
    iotSdk::TimingTable& timing = context->timing;
    timing.scanWaitScale = 0;
    timing.scanFollowScale = 0;
    timing.receiveHoldScale = 0;
    timing.sendHoldScale = 0;
    timing.pacingScale = 0;
}

// The host writes of a unit that validation has not settled yet.
inline bool hasOutstandingWrite(iotSdk::SdkFlashUnit* unit) {
    for (uint64_t item = 0; item < iotSdk::kBufferedItemCount; ++item) {
        iotSdk::Slot* slot = unit->slots[item];
        if (slot == nullptr || slot->sendable == 0) {
            continue;
        }
        if (slot->writeCount.load() != slot->confirmedCount.load()) {
            return true;
        }
    }
    return false;
}

// Writes still to settle: a unit's outstanding write, or a write task still queued.
inline bool anyOutstanding(iotSdk::SdkRxTxThread& worker) {
    if (worker.commandQueue.size() != 0) {
        return true;
    }
    for (const auto& entry : worker.unitsByAddress) {
        if (hasOutstandingWrite(entry.second)) {
            return true;
        }
    }
    return false;
}

// The unit handles the worker knows, in address order.
inline std::vector<uint64_t> unitHandles(iotSdk::SdkRxTxThread& worker) {
    std::vector<uint64_t> handles;
    for (const auto& entry : worker.unitsByAddress) {
        handles.push_back(entry.second->handle);
    }
    return handles;
}

[[noreturn]] inline void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// The host's calls on the SDK handle and on the units (a unit picked by a byte of the input;
// none when no unit is known). Each takes its arguments from the input:
//   send  u i n bytes  item i % 16 to unit u, n % 20 bytes
//   read  u i n        item i % 16 from unit u into n % 20 bytes
//   attribute u k v    set (k odd) or get of attribute k % 48 of unit u
//   trigger b          b bit 0 on a unit or the SDK handle, group (b >> 1) % 10; the first
//                      four of an input (each holds the line for a fixed time), later ones skipped
class HostCalls {
public:
    enum Call { Send, Read, Attribute, Trigger };

    explicit HostCalls(uint64_t sdk) : sdk(sdk) {}

    std::vector<uint64_t> units;

    void call(Call kind, Input& input) {
        switch (kind) {
        case Send: {
            const uint64_t target = unit(input.next());
            const uint64_t item = input.next() % 16;
            const size_t length = input.next() % 20;
            std::vector<uint8_t> value = input.take(length);
            value.resize(length);
            kvIotSdk_send(target, item, length, length == 0 ? nullptr : value.data());
            break;
        }
        case Read: {
            const uint64_t target = unit(input.next());
            const uint64_t item = input.next() % 16;
            const size_t length = input.next() % 20;
            std::vector<uint8_t> out(length);
            kvIotSdk_read(target, item, length, length == 0 ? nullptr : out.data());
            break;
        }
        case Attribute: {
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
        case Trigger: {
            const uint8_t pick = input.next();
            const uint64_t target = (pick & 1) != 0 ? unit(pick >> 4) : sdk;
            if (triggers < kMaxTriggers) {
                ++triggers;
                kvIotSdk_trigger(target, (pick >> 1) % 10, 0);
            }
            break;
        }
        }
    }

private:
    static constexpr int kMaxTriggers = 4;

    uint64_t unit(uint8_t pick) const { return units.empty() ? 0 : units[pick % units.size()]; }

    uint64_t sdk;
    int triggers = 0;
};

// One input's road: an SDK instance started as the start task's first half (the code map and
// the transports) without the worker thread, whose turns the target runs itself on the virtual
// clock, with the exchange timings scaled to 0 and a retry limit of 2. The target frees the
// instance. An input is a sequence of operations, each an operation byte (taken modulo the
// target's count of operations) and its arguments: the host's calls (HostCalls' order) at
// firstHostCall to firstHostCall + 3, n % 4 + 1 worker turns at firstHostCall + 4, and the
// target's own operations (step) at the others.
class Road {
public:
    Road(uint64_t sdk, uint8_t operations, uint8_t firstHostCall)
        : sdk(sdk),
          host(sdk),
          context(iotSdk::SdkHostCalls::contextOfModule(sdk)),
          worker(context->rxTxThread),
          operations(operations),
          firstHostCall(firstHostCall) {
        kvIotSdk_set(sdk, iotSdk::ModuleOption::SdkMaxRetries, kRetryLimit);
        context->module->init();
        worker->reset();
        scaleTimingsToZero(context);
    }
    virtual ~Road() = default;

    void run(Input& input) {
        while (!input.done()) {
            const uint8_t op = input.next() % operations;
            if (op < firstHostCall || op > firstHostCall + 4) {
                step(op, input);
            } else if (op == firstHostCall + 4) {
                turns(input.next() % 4 + 1);
            } else {
                host.call(static_cast<HostCalls::Call>(op - firstHostCall), input);
            }
        }
    }

    // The bridge and the units fall silent; the worker runs until every write is settled.
    void settle(int maxTurns) {
        for (int i = 0; i < maxTurns; ++i) {
            if (!anyOutstanding(*worker)) {
                return;
            }
            turn();
        }
        fail("a host write was neither confirmed nor abandoned");
    }

protected:
    static constexpr uint8_t kRetryLimit = 2;

    // One of the target's own operations, with its arguments from the input.
    virtual void step(uint8_t op, Input& input) = 0;

    // One worker turn once the radio line is free: true when it ran a task.
    bool turn() {
        fuzzTime::advanceUntilFree(*worker);
        return worker->runTurn();
    }
    void turns(int count) {
        for (int i = 0; i < count; ++i) {
            turn();
        }
    }
    uint64_t sdk;
    HostCalls host;
    iotSdk::SdkContext* context;
    iotSdk::SdkRxTxThread* worker;

private:
    uint8_t operations;
    uint8_t firstHostCall;
};

// One input through a fresh road of the target's kind: its operations, then silence until
// every write is settled.
template <typename Harness>
int runInput(const uint8_t* data, size_t size) {
    Harness harness;
    Input input(data, size);
    harness.run(input);
    harness.settle();
    return 0;
}

} // namespace fuzzHost

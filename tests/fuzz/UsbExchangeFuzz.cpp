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
#include <vector>

#include "korvane/kvIotSdk.h"
#include "sim/studio/kvSimStudio.h"
#include "tests/fuzz/FuzzHost.h"
#include "tests/fuzz/FuzzSdk.h"

namespace {

using fuzzHost::Input;

constexpr int kSettleTurns = 4000;

// Scan answers of two units (products 50 and 54: a plain family and family 5), as the bridge
// hands them to the parser.
const std::vector<std::vector<uint8_t>> kScanAnswers = {
    {0x55, 0x66, 0xF9, 0xA0, 0xA1, 0xA2, 0x33, 0x0A, 0x32, 0x00, 0x01, 0x00, 0x02},
    {0x55, 0x66, 0xF9, 0x01, 0x02, 0x03, 0x33, 0x0A, 0x36, 0x00, 0x01, 0x00, 0x02},
};

// The studio with scripted reads, before the instance opens its USB link on it.
uint64_t makeSdk() {
    kvSim_reset();
    kvSim_setScriptedReads(1);
    return fuzzSdk::makeSdk({{50, 0, 0}, {54, 0, 5}});
}

class Harness : public fuzzHost::Road {
public:
    Harness() : Road(makeSdk(), 9, 3) {
        // Pick up the USB bridge, on this thread.
        kvIotSdk_executeRxTxTask(sdk, 4, 7, 0, 0, 0, 0);
        // Two units answer a scan.
        for (const std::vector<uint8_t>& answer : kScanAnswers) {
            kvIotSdk_decode(sdk, answer.size(), answer.data());
        }
        turns(8);
        host.units = fuzzHost::unitHandles(*worker);
        if (host.units.size() != kScanAnswers.size()) {
            fuzzHost::fail("the scan answers made no units");
        }
    }
    ~Harness() override {
        kvIotSdk_freeApi(sdk);
        kvSim_reset();
    }

    void settle() {
        kvSim_setScriptedReads(1); // empties the script
        Road::settle(kSettleTurns);
    }

private:
    void step(uint8_t op, Input& input) override {
        switch (op) {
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
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzHost::runInput<Harness>(data, size);
}

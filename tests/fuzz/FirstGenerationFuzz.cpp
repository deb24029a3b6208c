// Stateful fuzz target of first-generation units: scan answers of several units that want the
// same radio id (or any id; enough of them to use up ids 1-63), letter reports from the ids the
// units were given or from any id, scan answers that carry a unit's new id, host send, read,
// get/set and trigger calls, worker turns and time passing (the address and restart retries run
// every 2.5 s). The frames reach the parser as the bridge would hand them to the SDK; the frames
// the worker sends go over the USB link to the studio's scripted bridge, which answers nothing.
// The exchange timings are scaled to 0 on a virtual clock (FuzzTime.h).
//
// After the input the worker runs on until every write the host made is confirmed or abandoned;
// a write still outstanding then is a fault (the target aborts). Host buffers are exactly as
// long as the host says; the instance is freed after each input, for LeakSanitizer.
//
// Input: a sequence of operations, each an operation byte and its arguments:
//   0 p i n        n % 70 + 1 new units of first-generation product p % 3, each wanting radio
//                  id i >> 1 in its scan answer (byte 7 is i)
//   1 u f n bytes  a letter report of n % 24 bytes from unit u's radio id (f bit 0), else from
//                  the address byte f
//   2 u i          a scan answer of unit u carrying byte 7 = i (i bit 0: its own id instead)
//   3 u i n bytes  host send (FuzzHost.h)
//   4 u i n        host read
//   5 u k v        host set or get of an attribute
//   6 b            host trigger
//   7 n            n % 4 + 1 worker turns
//   8 n            (n % 8 + 1) × 500 ms pass, then a worker turn
#include <cstddef>
#include <cstdint>
#include <vector>

#include "korvane/kvIotSdk.h"
#include "sdk/base/UnitAttribute.h"
#include "sdk/model/SdkFlashUnit.h"
#include "sim/studio/kvSimStudio.h"
#include "tests/fuzz/FuzzHost.h"
#include "tests/fuzz/FuzzSdk.h"

namespace {

using fuzzHost::Input;
using iotSdk::SdkFlashUnit;

constexpr int kSettleTurns = 6000;
constexpr size_t kMaxUnits = 200;
// First-generation products: a plain one, one without modelling lamp status (16) and family 4.
constexpr uint8_t kProducts[] = {52, 16, 56};
constexpr uint8_t kFirstGenAddressBit = 0x80;

// The studio with scripted reads (it answers nothing), before the instance opens its USB link.
uint64_t makeSdk() {
    kvSim_reset();
    kvSim_setScriptedReads(1);
    return fuzzSdk::makeSdk({{52, 2, 0}, {16, 2, 0}, {56, 2, 4}});
}
// A unit's scan answer: bridge bytes, the report marker, the address, the scan command, the
// radio id byte, the product and the firmware 1.2.
std::vector<uint8_t> scanAnswer(uint32_t address, uint8_t idByte, uint8_t product) {
    return {0x55,
            0x66,
            0xF9,
            static_cast<uint8_t>(address >> 16),
            static_cast<uint8_t>(address >> 8),
            static_cast<uint8_t>(address),
            fuzzSdk::codeOf(19),
            idByte,
            product,
            0x00,
            0x01,
            0x00,
            0x02};
}

class Harness : public fuzzHost::Road {
public:
    Harness() : Road(makeSdk(), 9, 3) { kvIotSdk_executeRxTxTask(sdk, 4, 7, 0, 0, 0, 0); }
    ~Harness() override {
        kvIotSdk_freeApi(sdk);
        kvSim_reset();
    }

    void settle() { Road::settle(kSettleTurns); }

private:
    void decode(const std::vector<uint8_t>& frame) {
        kvIotSdk_decode(sdk, frame.size(), frame.data());
        turn();
    }

    SdkFlashUnit* unit(uint8_t pick) {
        if (addresses.empty()) {
            return nullptr;
        }
        // The answer's address bytes, the first one highest, are the worker's key.
        auto found = worker->unitsByAddress.find(addresses[pick % addresses.size()]);
        return found != worker->unitsByAddress.end() ? found->second : nullptr;
    }

    void refreshUnits() { host.units = fuzzHost::unitHandles(*worker); }

    void step(uint8_t op, Input& input) override {
        switch (op) {
        case 0: {
            const uint8_t product = kProducts[input.next() % sizeof(kProducts)];
            const uint8_t idByte = input.next();
            const int count = input.next() % 70 + 1;
            for (int i = 0; i < count && addresses.size() < kMaxUnits; ++i) {
                const uint32_t address = 0x100000 + static_cast<uint32_t>(addresses.size());
                addresses.push_back(address);
                decode(scanAnswer(address, idByte, product));
            }
            refreshUnits();
            break;
        }
        case 1: {
            SdkFlashUnit* from = unit(input.next());
            const uint8_t pick = input.next();
            const std::vector<uint8_t> letters = input.take(input.next() % 24);
            uint8_t addressByte = pick;
            if ((pick & 1) != 0 && from != nullptr) {
                addressByte = static_cast<uint8_t>(kFirstGenAddressBit |
                                                   from->getFlag(iotSdk::UnitAttribute::RadioId));
            }
            std::vector<uint8_t> frame = {0x55, 0x66, addressByte};
            frame.insert(frame.end(), letters.begin(), letters.end());
            decode(frame);
            break;
        }
        case 2: {
            const uint8_t pick = input.next();
            SdkFlashUnit* of = unit(pick);
            uint8_t idByte = input.next();
            if (of == nullptr) {
                break;
            }
            if ((idByte & 1) != 0) {
                idByte = static_cast<uint8_t>(of->getFlag(iotSdk::UnitAttribute::RadioId) << 1);
            }
            decode(scanAnswer(addresses[pick % addresses.size()], idByte,
                              of->getFlag(iotSdk::UnitAttribute::ProductId)));
            break;
        }
        case 8:
            fuzzTime::advance(iotSdk::millis(500 * (input.next() % 8 + 1)));
            turn();
            break;
        default:
            break;
        }
    }

    std::vector<uint32_t> addresses;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzHost::runInput<Harness>(data, size);
}

// The host's hot export calls on one unit of a C instance: send (which also queues its write),
// read, get and set of a unit attribute, and get and set of a module option. The worker does not
// run; the command queue is emptied now and then outside the timing.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "korvane/kvIotSdk.h"
#include "sdk/api/SdkHostCalls.h"
#include "sdk/base/SdkContext.h"
#include "sdk/base/UnitItem.h"
#include "sdk/model/SdkFlashUnit.h"
#include "sdk/runtime/SdkRxTxThread.h"
#include "tests/support/EveryItemUnit.h"

namespace {

using namespace iotSdk;

constexpr uint64_t kFlashPower = UnitItem::FlashPower;
constexpr uint64_t kLinkQuality = 40;
constexpr uint64_t kRetryLimit = 38;

// An instance with one unit whose product supports every item.
class Instance {
public:
    Instance()
        : sdk(kvIotSdk_factoryApi(0, 0)),
          unit(testSupport::addUnitOfEveryItem(sdk)),
          context(SdkHostCalls::contextOfModule(sdk)) {}
    ~Instance() { kvIotSdk_freeApi(sdk); }

    void drainCommands() { context->rxTxThread->commandQueue.clear(); }

    uint64_t sdk;
    uint64_t unit;
    SdkContext* context;
};

void exportSend(benchmark::State& state) {
    Instance instance;
    uint8_t value[3] = {0x10, 0x20, 0x30};
    uint32_t sent = 0;
    for (auto _ : state) {
        ++value[0];
        benchmark::DoNotOptimize(kvIotSdk_send(instance.unit, kFlashPower, 3, value));
        if (++sent % 4096 == 0) {
            state.PauseTiming();
            instance.drainCommands();
            state.ResumeTiming();
        }
    }
}

void exportRead(benchmark::State& state) {
    Instance instance;
    uint8_t out[3] = {};
    for (auto _ : state) {
        benchmark::DoNotOptimize(kvIotSdk_read(instance.unit, kFlashPower, 3, out));
    }
}

void exportGetSetUnit(benchmark::State& state) {
    Instance instance;
    uint8_t value = 0;
    for (auto _ : state) {
        kvIotSdk_set(instance.unit, kLinkQuality, ++value);
        benchmark::DoNotOptimize(kvIotSdk_get(instance.unit, kLinkQuality));
    }
}

void exportGetSetOption(benchmark::State& state) {
    Instance instance;
    uint8_t value = 0;
    for (auto _ : state) {
        kvIotSdk_set(instance.sdk, kRetryLimit, ++value);
        benchmark::DoNotOptimize(kvIotSdk_get(instance.sdk, kRetryLimit));
    }
}

BENCHMARK(exportSend);
BENCHMARK(exportRead);
BENCHMARK(exportGetSetUnit);
BENCHMARK(exportGetSetOption);
// Reads from several host threads at once, each on an instance of its own: the threads share
// the handle registry.
BENCHMARK(exportRead)->Threads(4);

} // namespace

BENCHMARK_MAIN();

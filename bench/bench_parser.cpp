// The worker's work per unit report: the answer parser alone (decodeAnswer), and the whole
// receive path from the bytes a USB read brought (the receive task as the transport makes it,
// the receive handler, the parse, the task's disposal).
//
// Run (from the source tree, the build in build/):
//   build/bench/bench_parser --benchmark_repetitions=5
// Instruction counts, steadier than times on a shared machine (one line each):
//   valgrind --tool=callgrind --toggle-collect='iotSdk::SdkTarvexModule::decodeAnswer*'
//       build/bench/bench_parser --benchmark_filter=Parse/summary --benchmark_min_time=0.05
//   valgrind --tool=callgrind --toggle-collect='*receiveRound*'
//       build/bench/bench_parser --benchmark_filter=ReceivePath/summary --benchmark_min_time=0.05
// then callgrind_annotate --inclusive=yes --tree=calling: the instructions of decodeAnswer
// (receiveRound) over its calls. The toggles name functions that the loops call: a pattern on
// the benchmark function itself (*ReceivePath*, *UsbReport*) collects next to nothing, since
// the wrapper that BENCHMARK_CAPTURE makes carries the same name and reaches the function by
// a tail call, which callgrind counts as a call inside the wrapper: entering a second function
// of the pattern toggles collection off again.
//
// The SDK instance is not started: the benchmark thread is the worker here. It carries the
// studio's code table and products; its active link records instead of sending, so a report
// that closes no exchange (none is awaited) costs only a counted listen. Three units are made
// from their scan answers first; then the reports go round the three:
// - single: the answer to one read, a flash power block;
// - summary: the answer to a summary read, nine blocks (flash power, lamp powers, group,
//   audio, charge mode, lamp status, head status, photocell, power control);
// - changing: the single report with a flash power that differs every time, so that every
//   report also stores a new value and posts the change to the host channel (which drops it).
// - usb: the single and summary reports over the USB transport and the simulated studio's
//   bridge: the listen's poll report written, the answer read, its receive task handled
//   (UsbReport; its time is the listen's fixed pauses, its instructions are the figure, one
//   line:
//     valgrind --tool=callgrind --toggle-collect='*usbReportRound*'
//         build/bench/bench_parser --benchmark_filter=UsbReport/single
//   then callgrind_annotate --inclusive=yes: usbReportRound's instructions over its 300 calls,
//   less those of hid_write and hid_read, the simulated bridge's).
// Counters: allocs_per_report, heap allocations per report (operator new on any thread).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "korvane/kvIotSdk.h"
#include "sdk/api/SdkFactory.h"
#include "sdk/base/ModuleOption.h"
#include "sdk/base/ProductRecord.h"
#include "sdk/base/SdkContext.h"
#include "sdk/base/SdkUIThread.h"
#include "sdk/base/Task.h"
#include "sdk/base/TaskConfigReceive.h"
#include "sdk/base/TaskStatus.h"
#include "sdk/base/UnitItem.h"
#include "sdk/protocol/SdkTarvexModule.h"
#include "sdk/runtime/SdkRxTxTaskHandler.h"
#include "sdk/runtime/SdkRxTxThread.h"
#include "sdk/transport/SdkTarvexInterfaceUsb.h"
#include "sim/studio/SimStudio.h"
#include "tests/support/RecordingLink.h"

namespace {

std::atomic<long long> allocations{0};

} // namespace

// Counting replacements of the global allocation functions. GCC takes the free of memory from
// a replaced operator new for a mismatch; here both sides are malloc and free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size > 0 ? size : 1)) {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace iotSdk;
using Bytes = std::vector<uint8_t>;

constexpr uint8_t kProduct = 42; // a second-generation product of the studio's table
const Bytes kAddresses[] = {{0x10, 0x20, 0x31}, {0x10, 0x20, 0x32}, {0x10, 0x20, 0x33}};

class DroppingChannel final : public SdkUIThread {
public:
    using SdkUIThread::SdkUIThread;
    void post(int32_t, int32_t, int64_t, int64_t, int64_t, int64_t) override {}
};

SdkUIThread* makeDroppingChannel(SdkContext* context) { return new DroppingChannel(context); }

struct Rig {
    SdkContext* context = nullptr;
    SdkTarvexModule* module = nullptr;
    uint8_t padding = 0;

    Rig() {
        context = SdkFactory::begin();
        module = SdkFactory::finish(context, &makeDroppingChannel);
        context->rxTxThread->reset();
        const sim::SimCodeTable codes = sim::SimStudio::instance().codes();
        for (int32_t i = 0; i < sim::SimCodeTable::kOptionCount; ++i) {
            module->setFlag(static_cast<uint64_t>(i), codes.option(i));
        }
        for (uint64_t item = 0; item <= UnitItem::Restart; ++item) {
            module->itemByCode[module->getFlag(item)] = item;
        }
        padding = module->getFlag(ModuleOption::KvtxCmdPadding);
        const uint64_t sdk = module->context->sdkHandle;
        for (const auto& [id, product] : codes.products) {
            const auto descriptor = product.descriptor();
            kvIotSdk_addProduct(sdk, id, ProductKind::Descriptor,
                                static_cast<uint32_t>(descriptor.size()), descriptor.data(), 0);
            for (const auto& [version, items] : product.itemsByVersion) {
                Bytes list;
                for (uint8_t item : items) {
                    list.push_back(codes.option(item));
                }
                kvIotSdk_addProduct(sdk, id, ProductKind::Commands,
                                    static_cast<uint32_t>(list.size()), list.data(),
                                    static_cast<uint32_t>(version));
            }
        }
        auto* link = new testSupport::RecordingLink(context, 0);
        module->interfaces[0] = link; // the module deletes it
        module->activeLink = 0;
        for (const Bytes& address : kAddresses) {
            const Bytes scan =
                report(address, {code(UnitItem::ScanUnit), 0x0A, kProduct, 0x00, 0x02, 0x00, 0x05});
            module->decodeAnswer(scan.size(), scan.data());
        }
    }
    ~Rig() { SdkFactory::release(context); }

    uint8_t code(uint64_t item) const { return module->getFlag(item); }
    uint8_t param(uint8_t value) const { return static_cast<uint8_t>(value | padding); }

    static Bytes report(const Bytes& address, const Bytes& blocks) {
        Bytes frame = {0x00, 0x1C, 0xF9};
        frame.insert(frame.end(), address.begin(), address.end());
        frame.insert(frame.end(), blocks.begin(), blocks.end());
        frame.resize(60, 0); // as a USB read brings it
        return frame;
    }

    Bytes single(const Bytes& address, uint8_t power) const {
        return report(address, {code(UnitItem::FlashPower), param(power)});
    }

    Bytes summary(const Bytes& address) const {
        return report(address, {code(UnitItem::FlashPower),
                                param(50),
                                code(UnitItem::ModLampPower),
                                param(40),
                                param(40),
                                code(UnitItem::Group),
                                param(1),
                                code(UnitItem::Audio),
                                param(0),
                                code(UnitItem::ChargeMode),
                                param(0),
                                code(UnitItem::ModLampStatus),
                                param(1),
                                code(UnitItem::HeadStatus),
                                param(3),
                                param(0),
                                code(UnitItem::Photocell),
                                param(0),
                                code(UnitItem::Standby),
                                param(0),
                                param(0)});
    }
};

enum class Kind { Single, Summary, Changing };

std::vector<Bytes> reportsOf(const Rig& rig, Kind kind) {
    std::vector<Bytes> out;
    for (int round = 0; round < 2; ++round) {
        for (const Bytes& address : kAddresses) {
            switch (kind) {
            case Kind::Single:
                out.push_back(rig.single(address, 50));
                break;
            case Kind::Summary:
                out.push_back(rig.summary(address));
                break;
            case Kind::Changing:
                out.push_back(rig.single(address, round == 0 ? 50 : 60));
                break;
            }
        }
    }
    return out;
}

void Parse(benchmark::State& state, Kind kind) {
    Rig rig;
    const std::vector<Bytes> reports = reportsOf(rig, kind);
    for (const Bytes& r : reports) {
        rig.module->decodeAnswer(r.size(), r.data());
    }
    size_t next = 0;
    const long long allocsBefore = allocations.load();
    for (auto _ : state) {
        const Bytes& r = reports[next];
        next = next + 1 < reports.size() ? next + 1 : 0;
        rig.module->decodeAnswer(r.size(), r.data());
    }
    state.counters["allocs_per_report"] = benchmark::Counter(
        static_cast<double>(allocations.load() - allocsBefore), benchmark::Counter::kAvgIterations);
}
BENCHMARK_CAPTURE(Parse, single, Kind::Single);
BENCHMARK_CAPTURE(Parse, summary, Kind::Summary);
BENCHMARK_CAPTURE(Parse, changing, Kind::Changing);

// The receive task as the USB transport makes it from a read, run by the worker's handler.
// Out of line, so that callgrind can count it alone.
[[gnu::noinline]] void receiveRound(SdkRxTxTaskHandler* handler, const Bytes& r) {
    handler->handleConfigReceive(new TaskConfigReceive(r.size(), r.data()));
}

void ReceivePath(benchmark::State& state, Kind kind) {
    Rig rig;
    const std::vector<Bytes> reports = reportsOf(rig, kind);
    SdkRxTxTaskHandler* handler = rig.context->rxTxTaskHandler;
    size_t next = 0;
    const long long allocsBefore = allocations.load();
    for (auto _ : state) {
        const Bytes& r = reports[next];
        next = next + 1 < reports.size() ? next + 1 : 0;
        receiveRound(handler, r);
    }
    state.counters["allocs_per_report"] = benchmark::Counter(
        static_cast<double>(allocations.load() - allocsBefore), benchmark::Counter::kAvgIterations);
}
BENCHMARK_CAPTURE(ReceivePath, single, Kind::Single);
BENCHMARK_CAPTURE(ReceivePath, summary, Kind::Summary);

// The worker's part of one report (its answer already scripted): the exchange begun, the
// listen, the receive task run. Out of line, so that callgrind can count it alone.
[[gnu::noinline]] void usbReportRound(SdkTarvexInterfaceUsb* usb, SdkRxTxThread* worker,
                                      SdkRxTxTaskHandler* handler, TaskStatus* query,
                                      const Bytes& r) {
    SdkFlashUnit* unit = worker->unitsByAddress.at(SdkWorkerLine::addressKey(r[3], r[4], r[5]));
    worker->beginReceive(unit, query);
    usb->listen();
    while (Task* task = worker->receiveQueue.pop()) {
        task->accept(handler);
    }
}

// One unit report over the USB transport on the simulated studio: the listen writes its poll
// report, reads the answer (scripted, one per poll), and the receive task it made runs
// through the worker's handler. The exchange awaits that answer, so the parse closes it and
// listens no more. Its time holds the listen's fixed pauses (5 ms before the poll, 2 ms before
// the read): take its instruction count.
void UsbReport(benchmark::State& state, Kind kind) {
    sim::SimStudio& studio = sim::SimStudio::instance();
    studio.reset();
    Rig rig;
    delete rig.module->interfaces[0];
    auto* usb = new SdkTarvexInterfaceUsb(rig.context);
    rig.module->interfaces[0] = usb; // the module deletes it
    if (usb->open() != 0) {
        state.SkipWithError("the studio's USB bridge did not open");
        return;
    }
    studio.setScriptedReads(true);
    const std::vector<Bytes> reports = reportsOf(rig, kind);
    SdkRxTxThread* worker = rig.context->rxTxThread;
    SdkRxTxTaskHandler* handler = rig.context->rxTxTaskHandler;
    TaskStatus query(code(StatusKind::PollStatus), 0, 0, 0, 0);
    query.commandIndex = kind == Kind::Summary ? static_cast<int32_t>(UnitItem::Summary)
                                               : static_cast<int32_t>(UnitItem::FlashPower);
    size_t next = 0;
    for (auto _ : state) {
        const Bytes& r = reports[next];
        next = next + 1 < reports.size() ? next + 1 : 0;
        studio.scriptRead({static_cast<int32_t>(r.size()), r});
        usbReportRound(usb, worker, handler, &query, r);
    }
    studio.setScriptedReads(false);
}
BENCHMARK_CAPTURE(UsbReport, single, Kind::Single)->Iterations(300);
BENCHMARK_CAPTURE(UsbReport, summary, Kind::Summary)->Iterations(300);

} // namespace

BENCHMARK_MAIN();

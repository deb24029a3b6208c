// How long a host message takes from the read of the answer that causes it to the host's
// channel, over the simulated studio's USB bridge: the studio stamps every input report when
// hid_read returns it, the recording channel every message when the SDK hands it over.
//
// Run (about a minute; the BLE part needs the studio's Bluetooth LE platform on the library
// path, one line):
//   LD_LIBRARY_PATH=build/sim-lib build/bench/bench_message_latency [--writes N] [--only usb|ble]
//
// Figures (min / median / max, milliseconds):
// - unit_found: from the read of a unit's scan answer to its UnitFound, for the studio's units
//   found after the bridge selection (default timing: the scan wait after a broadcast is
//   1.5 s);
// - reported: from the read of a unit's answer to the Reported item change of the flash
//   power it carried, for N validated writes (default 20) of a new flash power to the first
//   second-generation unit, each sent at a random moment of the sweep; the change comes from the
//   validation's read or from the unit's periodic reads, whichever answer brings the new value
//   first.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchHost.h"
#include "platform/WinLibrary.h"
#include "sdk/base/UnitAttribute.h"
#include "sdk/base/UnitItem.h"

namespace {

using benchHost::Clock;
using benchHost::HostMessage;
namespace HostEvent = iotSdk::HostEvent;

struct Address {
    uint8_t bytes[3];
};

Address addressOf(int64_t unit) {
    const auto handle = static_cast<uint64_t>(unit);
    return {{static_cast<uint8_t>(kvIotSdk_get(handle, iotSdk::UnitAttribute::Address)),
             static_cast<uint8_t>(kvIotSdk_get(handle, iotSdk::UnitAttribute::Address + 1)),
             static_cast<uint8_t>(kvIotSdk_get(handle, iotSdk::UnitAttribute::Address + 2))}};
}

// A second-generation report of the unit: byte 2 0xF9, then its three address bytes.
bool fromUnit(const iotSdk::sim::SimWireRecord& record, const Address& address) {
    return record.bytes.size() >= 6 && record.bytes[2] == 0xF9 &&
           std::memcmp(&record.bytes[3], address.bytes, 3) == 0;
}

double millis(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// From the first report of each unit found to its UnitFound.
std::vector<double> unitFoundLatencies(const std::vector<HostMessage>& messages,
                                       const std::vector<iotSdk::sim::SimWireRecord>& reads) {
    std::vector<double> out;
    for (const HostMessage& m : messages) {
        if (m.type != HostEvent::UnitFoundType || m.subtype != HostEvent::UnitFoundSubtype) {
            continue;
        }
        const Address address = addressOf(m.a);
        for (const iotSdk::sim::SimWireRecord& read : reads) {
            if (fromUnit(read, address)) {
                out.push_back(millis(m.at - read.at));
                break;
            }
        }
    }
    return out;
}

// From the latest report of the unit before each Reported change of the item to the change.
std::vector<double> reportedLatencies(const std::vector<HostMessage>& messages,
                                      const std::vector<iotSdk::sim::SimWireRecord>& reads,
                                      int64_t unit, uint64_t item, Clock::time_point from) {
    std::vector<double> out;
    const Address address = addressOf(unit);
    for (const HostMessage& m : messages) {
        if (m.type != HostEvent::ItemChangedType ||
            m.subtype != static_cast<int32_t>(iotSdk::ItemChange::Reported) ||
            m.a != static_cast<int64_t>(item) || m.d != unit || m.at < from) {
            continue;
        }
        const iotSdk::sim::SimWireRecord* latest = nullptr;
        for (const iotSdk::sim::SimWireRecord& read : reads) {
            if (read.at <= m.at && fromUnit(read, address)) {
                latest = &read;
            }
        }
        if (latest != nullptr) {
            out.push_back(millis(m.at - latest->at));
        }
    }
    return out;
}

// The latest poll byte written to the BLE bridge before each message that matches.
template <typename Matches>
std::vector<double> blePollLatencies(const std::vector<HostMessage>& messages,
                                     const std::vector<iotSdk::sim::SimGattRecord>& writes,
                                     Clock::time_point studioStart, Matches matches) {
    std::vector<double> out;
    for (const HostMessage& m : messages) {
        if (!matches(m)) {
            continue;
        }
        const iotSdk::sim::SimGattRecord* latest = nullptr;
        for (const iotSdk::sim::SimGattRecord& write : writes) {
            const Clock::time_point at =
                studioStart + std::chrono::microseconds(write.microseconds);
            if (at <= m.at && write.bytes.size() == 1 && write.bytes[0] == 0x05) {
                latest = &write;
            }
        }
        if (latest != nullptr) {
            out.push_back(
                millis(m.at - (studioStart + std::chrono::microseconds(latest->microseconds))));
        }
    }
    return out;
}

// A second-generation unit among those found: its reports carry its address.
int64_t secondGenerationUnit(benchHost::Host& host) {
    for (int64_t candidate : host.units()) {
        if (kvIotSdk_get(static_cast<uint64_t>(candidate), iotSdk::UnitAttribute::RadioKind) !=
            iotSdk::RadioKind::FirstGeneration) {
            return candidate;
        }
    }
    return 0;
}

// Validated writes of a new flash power to the unit, each at a random moment; false when one
// had no outcome.
bool writeAtRandom(benchHost::Host& host, int64_t unit, int writes) {
    std::mt19937 random(4711);
    std::uniform_int_distribution<int> pauseMs(0, 1500);
    uint8_t power = 40;
    for (int i = 0; i < writes; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs(random)));
        power = static_cast<uint8_t>(power == 40 ? 60 : 40);
        const uint8_t value[3] = {power, 0, 0};
        host.channel->watch(unit, benchHost::Host::kFlashPower);
        kvIotSdk_send(static_cast<uint64_t>(unit), benchHost::Host::kFlashPower, sizeof(value),
                      value);
        Clock::time_point at;
        double cpu = 0;
        if (host.channel->awaitOutcome(std::chrono::seconds(30), &at, &cpu) < 0) {
            std::fprintf(stderr, "write %d had no outcome\n", i);
            return false;
        }
    }
    return true;
}

int runUsb(int writes) {
    return benchHost::withStartedHost([&](benchHost::Host& host) {
        iotSdk::sim::SimStudio& studio = iotSdk::sim::SimStudio::instance();
        std::printf("message latency, USB, from the answer's read to the host's channel (ms)\n");
        benchHost::printSpread("unit_found", "ms",
                               unitFoundLatencies(host.channel->taken(), studio.inputReports()));
        const int64_t unit = secondGenerationUnit(host);
        const Clock::time_point from = Clock::now();
        if (!writeAtRandom(host, unit, writes)) {
            return 1;
        }
        benchHost::printSpread("reported", "ms",
                               reportedLatencies(host.channel->taken(), studio.inputReports(), unit,
                                                 benchHost::Host::kFlashPower, from));
        return 0;
    });
}

// The host over the studio's BLE bridge: the bridge library loaded by the start, the restart
// (4,11) that starts its discovery, the BLE bridge selected, its units found and read.
bool startBle(benchHost::Host& host, std::string* error) {
    using iotSdk::code;
    iotSdk::sim::SimStudio& studio = iotSdk::sim::SimStudio::instance();
    studio.reset();
    studio.setFailure(iotSdk::sim::SimFailure::OpenFails, -1); // no USB bridge: BLE only
    iotSdk::win::setLibraryDirectory(KV_BLE_LIBRARY_DIR);
    host.context = iotSdk::SdkFactory::begin();
    iotSdk::SdkTarvexModule* module =
        iotSdk::SdkFactory::finish(host.context, &benchHost::makeRecordingChannel);
    host.sdk = host.context->sdkHandle;
    host.channel = static_cast<benchHost::RecordingChannel*>(host.context->uiThread);
    host.loadCodeTable(studio.codes());
    static const char kBridgeModel[] = "KV-BLE";
    module->addProduct(200, iotSdk::ProductKind::BleName, sizeof(kBridgeModel) - 1,
                       reinterpret_cast<const uint8_t*>(kBridgeModel), 0);
    const auto init = static_cast<int32_t>(code(iotSdk::TaskType::Init));
    kvIotSdk_executeCoreTask(host.sdk, init, static_cast<int32_t>(code(iotSdk::InitStep::Start)), 0,
                             0, 0, 0);
    kvIotSdk_enqueueRxTxTask(host.sdk, init,
                             static_cast<int32_t>(code(iotSdk::InitStep::RestartScan)), 0, 0, 0, 0);
    const int64_t bridge = host.awaitBridge(iotSdk::kLinkTypeBle, std::chrono::seconds(20));
    if (bridge == 0) {
        *error = "the BLE bridge was not reported (is the studio's platform on the library path?)";
        return false;
    }
    kvIotSdk_enqueueRxTxTask(host.sdk, static_cast<int32_t>(code(iotSdk::TaskType::Scan)),
                             static_cast<int32_t>(code(iotSdk::ScanStep::SelectBridge)), 0, 0,
                             bridge, 0);
    if (!host.awaitUnitsFound(std::chrono::seconds(60))) {
        *error = "the studio's units were not found over BLE";
        return false;
    }
    return true;
}

int runBle(int writes) {
    benchHost::Host host;
    std::string error;
    if (!startBle(host, &error)) {
        std::fprintf(stderr, "BLE set-up failed: %s\n", error.c_str());
        host.stop();
        return 1;
    }
    iotSdk::sim::SimStudio& studio = iotSdk::sim::SimStudio::instance();
    const Clock::time_point studioStart = studio.startedAt();
    std::printf("message latency, BLE, from the poll that brings the answer to the host's "
                "channel (ms)\n");
    benchHost::printSpread("unit_found", "ms",
                           blePollLatencies(host.channel->taken(), studio.gattWrites(), studioStart,
                                            [](const HostMessage& m) {
                                                return m.type == HostEvent::UnitFoundType &&
                                                       m.subtype == HostEvent::UnitFoundSubtype;
                                            }));
    const int64_t unit = secondGenerationUnit(host);
    const Clock::time_point from = Clock::now();
    int result = writeAtRandom(host, unit, writes) ? 0 : 1;
    if (result == 0) {
        benchHost::printSpread(
            "reported", "ms",
            blePollLatencies(
                host.channel->taken(), studio.gattWrites(), studioStart, [&](const HostMessage& m) {
                    return m.type == HostEvent::ItemChangedType &&
                           m.subtype == static_cast<int32_t>(iotSdk::ItemChange::Reported) &&
                           m.a == static_cast<int64_t>(benchHost::Host::kFlashPower) &&
                           m.d == unit && m.at >= from;
                }));
    }
    host.stop();
    return result;
}

} // namespace

int main(int argc, char** argv) {
    int writes = 20;
    std::string only;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--writes") == 0) {
            writes = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--only") == 0) {
            only = argv[i + 1];
        }
    }
    int result = 0;
    if (only.empty() || only == "usb") {
        result |= runUsb(writes);
    }
    if (only.empty() || only == "ble") {
        result |= runBle(writes);
    }
    return result;
}

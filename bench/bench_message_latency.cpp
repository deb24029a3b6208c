// How long a host message takes from the read of the answer that causes it to the host's
// channel, over the simulated studio's USB bridge: the studio stamps every input report when
// hid_read returns it, the recording channel every message when the SDK hands it over.
//
// Run (about half a minute):
//   build/bench/bench_message_latency [--writes N]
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
#include <thread>
#include <vector>

#include "bench/BenchHost.h"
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

} // namespace

int main(int argc, char** argv) {
    int writes = 20;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--writes") == 0) {
            writes = std::atoi(argv[i + 1]);
        }
    }
    return benchHost::withStartedHost([&](benchHost::Host& host) {
        iotSdk::sim::SimStudio& studio = iotSdk::sim::SimStudio::instance();
        std::printf("message latency, USB, from the answer's read to the host's channel (ms)\n");
        benchHost::printSpread("unit_found", "ms",
                               unitFoundLatencies(host.channel->taken(), studio.inputReports()));

        // A second-generation unit: its reports carry its address.
        int64_t unit = 0;
        for (int64_t candidate : host.units()) {
            if (kvIotSdk_get(static_cast<uint64_t>(candidate), iotSdk::UnitAttribute::RadioKind) !=
                iotSdk::RadioKind::FirstGeneration) {
                unit = candidate;
                break;
            }
        }
        std::mt19937 random(4711);
        std::uniform_int_distribution<int> pauseMs(0, 1500);
        uint8_t power = 40;
        const Clock::time_point from = Clock::now();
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
                return 1;
            }
        }
        benchHost::printSpread("reported", "ms",
                               reportedLatencies(host.channel->taken(), studio.inputReports(), unit,
                                                 benchHost::Host::kFlashPower, from));
        return 0;
    });
}

// The simulated studio used as the SDK uses it: one thread talks hidapi (the SDK's worker)
// while another inspects and changes the studio (a test).
#include <gtest/gtest.h>

#include <hidapi.h>

#include <atomic>
#include <thread>
#include <vector>

#include "sim/studio/SimStudio.h"
#include "wire/UsbBridge.h"

namespace iotSdk::sim {
namespace {

// Under ThreadSanitizer this shows the studio's state is guarded; without it, that the traffic is
// answered and the inspections see whole values.
TEST(StudioConcurrencyUnderSanitizer, HidapiTrafficBesideInspection) {
    SimStudio& studio = SimStudio::instance();
    studio.reset();
    ASSERT_EQ(hid_init(), 0);
    hid_device* device = hid_open(kBridgeUsbVendorId, kBridgeUsbProductId, nullptr);
    ASSERT_NE(device, nullptr);
    hid_set_nonblocking(device, 1);

    std::atomic<bool> done{false};
    std::atomic<int> answers{0};
    std::thread worker([&] {
        // Scan, query and write the first unit, polling for the answers, over and over.
        const std::vector<std::vector<uint8_t>> frames = {
            {0x00, 0x07, 48},
            {0x00, 0x03, 0x00, 0xF7, 0x44, 0x00},
            {0x00, 0x03, 0x00, 0xFA, 0x10, 0x20, 0x31, 0x50, 0x3F},
            {0x00, 0x03, 0x00, 0xFA, 0x10, 0x20, 0x31, 0x50, 0x57, 0xC6},
            {0x00, 0x04},
        };
        std::vector<uint8_t> report(65);
        std::vector<uint8_t> input(60);
        for (int round = 0; round < 400; ++round) {
            for (const auto& frame : frames) {
                std::fill(report.begin(), report.end(), 0);
                std::copy(frame.begin(), frame.end(), report.begin());
                hid_write(device, report.data(), report.size());
                if (hid_read(device, input.data(), input.size()) > 0 && input[0] == 0x04) {
                    answers.fetch_add(1);
                }
            }
        }
        done = true;
    });

    int inspections = 0;
    while (!done) {
        studio.setUnitValue(0x102031, 3, {static_cast<uint8_t>(10 + inspections % 50)});
        studio.setUnitSilent(0x102032, inspections % 2 == 0);
        EXPECT_EQ(studio.unitValue(0x102031, 3).size(), 3u);
        EXPECT_TRUE(studio.bridgeState("KVB-0001").found);
        studio.outputReports();
        studio.setFailure(SimFailure::ZeroReads, inspections % 3 == 0 ? 1 : 0);
        ++inspections;
    }
    worker.join();
    EXPECT_GT(answers.load(), 0);
    EXPECT_EQ(studio.counters().invalidHandleCalls, 0u);
    hid_close(device);
    hid_exit();
    studio.reset();
}

} // namespace
} // namespace iotSdk::sim

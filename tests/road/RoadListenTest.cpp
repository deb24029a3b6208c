// A USB listen polls the bridge until its exchange's hold ends (up to the scan wait after a
// scan broadcast). The worker lets go of its turn between the polls: a message its turn posted
// reaches the host while the listen goes on, and a host's synchronous call gets in before the
// listen ends. Both are seen in the studio's record of output reports, not in times.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "korvane/kvIotSdk.h"
#include "sdk/base/HostEvent.h"
#include "sdk/base/SdkContext.h"
#include "sdk/base/SdkUIThread.h"
#include "sdk/base/TaskCodes.h"
#include "sdk/base/TaskInit.h"
#include "sdk/base/TaskScan.h"
#include "sdk/protocol/SdkTarvexModule.h"
#include "sdk/runtime/SdkRxTxThread.h"
#include "sim/studio/SimStudio.h"
#include "support/StudioSdkFixture.h"

namespace iotSdk {
namespace {

// The default studio's units; the last one found is followed by a listen that runs to the end
// of the scan wait.
constexpr size_t kStudioUnits = 4;

// Keeps each message with the number of output reports the studio had recorded when it came.
class ReportCountingChannel : public SdkUIThread {
public:
    using SdkUIThread::SdkUIThread;

    struct Seen {
        int32_t type, subtype;
        int64_t a;
        size_t reportsBefore;
    };

    void post(int32_t type, int32_t subtype, int64_t a, int64_t, int64_t, int64_t) override {
        const size_t reports = sim::SimStudio::instance().outputReports().size();
        std::lock_guard<std::mutex> lock(mutex);
        seen.push_back({type, subtype, a, reports});
    }

    std::vector<Seen> taken() {
        std::lock_guard<std::mutex> lock(mutex);
        return seen;
    }

    size_t unitsFound() {
        size_t count = 0;
        for (const Seen& s : taken()) {
            count += s.type == HostEvent::UnitFoundType && s.subtype == HostEvent::UnitFoundSubtype;
        }
        return count;
    }

private:
    std::mutex mutex;
    std::vector<Seen> seen;
};

SdkUIThread* makeChannel(SdkContext* context) { return new ReportCountingChannel(context); }

bool isPoll(const sim::SimWireRecord& record) {
    if (record.bytes.size() < 2 || record.bytes[0] != 0x00 || record.bytes[1] != 0x04) {
        return false;
    }
    for (size_t i = 2; i < record.bytes.size(); ++i) {
        if (record.bytes[i] != 0) {
            return false;
        }
    }
    return true;
}

struct RoadListen : testSupport::StudioSdkFixture {
    ReportCountingChannel* ui = nullptr;

    void SetUp() override {
        studio.reset();
        beginSdk(&makeChannel);
        ui = static_cast<ReportCountingChannel*>(context->uiThread);
        testSupport::loadCodeTable(module, studio.codes(), true);
        module->init();
        run(new TaskInit(code(InitStep::ConnectUsbBridge), 0, 0, 0));
        const std::vector<ReportCountingChannel::Seen> seen = ui->taken();
        ASSERT_EQ(seen.size(), 1u);
        run(new TaskScan(code(ScanStep::SelectBridge), 0, 0, seen[0].a));
        // A long wait after the scan broadcast: the listen that follows the last answer lasts.
        context->timing.scanWaitMs[0] = context->timing.scanWaitMs[1] = 3000;
    }
};

TEST_F(RoadListen, AUnitFoundReachesTheHostWhileTheListenAfterItGoesOn) {
    ASSERT_TRUE(turnUntil([&] { return ui->unitsFound() == kStudioUnits; }));
    // The turn that posted the last unit found has ended with the listen after it.
    const size_t reportsAfterTurn = studio.outputReports().size();
    size_t reportsAtMessage = 0;
    for (const ReportCountingChannel::Seen& s : ui->taken()) {
        if (s.type == HostEvent::UnitFoundType && s.subtype == HostEvent::UnitFoundSubtype) {
            reportsAtMessage = s.reportsBefore;
        }
    }
    // The listen polled on after the host had the message.
    EXPECT_GE(reportsAfterTurn, reportsAtMessage + 2);
}

TEST_F(RoadListen, AHostCallGetsInBeforeTheListenEnds) {
    std::atomic<bool> stop{false};
    std::thread loop([&] {
        while (!stop.load()) {
            if (!worker->runTurn()) {
                std::this_thread::sleep_for(idlePause);
            }
        }
    });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(turnSeconds);
    while (ui->unitsFound() < kStudioUnits && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The worker is now in the listen after the last unit's answer (or about to be).
    const uint64_t sdk = context->sdkHandle;
    const int32_t result =
        kvIotSdk_executeRxTxTask(sdk, static_cast<int32_t>(code(TaskType::Status)),
                                 static_cast<int32_t>(code(StatusKind::BridgeStatus)), 0, 0, 0, 0);
    const size_t reportsAtReturn = studio.outputReports().size();
    // Two more polls are enough: the listen is still under way.
    while (studio.outputReports().size() < reportsAtReturn + 2 &&
           std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    stop.store(true);
    loop.join();
    ASSERT_EQ(ui->unitsFound(), kStudioUnits);
    EXPECT_EQ(result, 0);
    const std::vector<sim::SimWireRecord> reports = studio.outputReports();
    ASSERT_GE(reports.size(), reportsAtReturn + 2);
    // What the worker wrote right after the call returned were the polls of the same listen,
    // not the frames of its next task.
    EXPECT_TRUE(isPoll(reports[reportsAtReturn]));
    EXPECT_TRUE(isPoll(reports[reportsAtReturn + 1]));
}

} // namespace
} // namespace iotSdk

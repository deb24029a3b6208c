#pragma once

// An SDK instance in front of the simulated studio's USB bridges. At the end the instance is
// released, and the studio must have seen every handle it opened closed again and no exit
// without an init.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sdk/api/SdkFactory.h"
#include "sdk/base/SdkContext.h"
#include "sdk/protocol/SdkTarvexModule.h"
#include "sdk/runtime/SdkRxTxThread.h"
#include "sdk/transport/SdkTarvexInterfaceUsb.h"
#include "sim/studio/SimStudio.h"

namespace iotSdk::testSupport {

struct UsbStudioFixture : ::testing::Test {
    SdkContext* context = nullptr;
    SdkTarvexModule* module = nullptr;
    SdkRxTxThread* worker = nullptr;
    SdkTarvexInterfaceUsb* usb = nullptr;
    sim::SimStudio& studio = sim::SimStudio::instance();

    // Loads the studio's scenario, then makes the instance (its links not made yet).
    void beginInStudio(const char* scenario) {
        std::string error;
        ASSERT_TRUE(studio.loadScenario(scenario, &error)) << error;
        context = SdkFactory::begin();
        module = SdkFactory::finish(context, nullptr);
        worker = context->rxTxThread;
    }

    void TearDown() override {
        worker->reset();
        SdkFactory::release(context);
        EXPECT_EQ(studio.counters().openHandles, 0u);
        EXPECT_EQ(studio.counters().exitsWithoutInit, 0u);
        studio.reset();
    }

    // Output reports since the last clear: those delivered, or every attempt.
    std::vector<std::vector<uint8_t>> outputs(bool deliveredOnly = true) const {
        std::vector<std::vector<uint8_t>> result;
        for (const sim::SimWireRecord& record : studio.outputReports()) {
            if (record.delivered || !deliveredOnly) {
                result.push_back(record.bytes);
            }
        }
        return result;
    }
};

} // namespace iotSdk::testSupport

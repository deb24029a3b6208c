#pragma once

// The set-up the item and radio-road fixtures share: an SDK instance whose UI channel keeps
// every message, with the tests' protocol codes loaded and one link replaced by a recording one.

#include <gtest/gtest.h>

#include "support/RecordingChannel.h"
#include "support/RecordingLink.h"
#include "support/TestCodes.h"

#include <cstdint>
#include <vector>

#include "sdk/api/SdkFactory.h"
#include "sdk/base/SdkContext.h"
#include "sdk/protocol/SdkTarvexModule.h"
#include "sdk/runtime/SdkRxTxThread.h"

namespace iotSdk::testSupport {

struct RecordingSdkFixture : ::testing::Test {
    SdkContext* context = nullptr;
    SdkTarvexModule* module = nullptr;
    SdkRxTxThread* worker = nullptr;
    RecordingLink* link = nullptr;
    RecordingChannel* ui = nullptr;

    // A new instance with the recording UI channel and an empty worker.
    void beginRecordingSdk() {
        context = SdkFactory::begin();
        module = SdkFactory::finish(context, &makeRecordingChannel);
        ui = static_cast<RecordingChannel*>(context->uiThread);
        worker = context->rxTxThread;
        worker->reset();
    }

    // Loads the test codes and makes a recording link the given link (0 USB, 1 BLE), active.
    void recordOn(int32_t activeLink) {
        loadTestCodes(module);
        link = new RecordingLink(context, activeLink);
        module->interfaces[static_cast<size_t>(activeLink)] = link;
        module->activeLink = activeLink;
    }
};

} // namespace iotSdk::testSupport

// The names the item and radio-road tests use unqualified.
namespace iotSdk::recordingTest {

using Bytes = std::vector<uint8_t>;

using testSupport::HostMessage;
using testSupport::RecordingLink;
using testSupport::Sent;
using testSupport::SentFrame;
using RecordingUi = testSupport::RecordingChannel;

using testSupport::codeOf;
using testSupport::kFiller;
using testSupport::kNameOffset;
using testSupport::kNameParam;
using testSupport::kParameterBit;
using testSupport::kToAll;
using testSupport::kToUnit;
using testSupport::kWriteCode;

} // namespace iotSdk::recordingTest

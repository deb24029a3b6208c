#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/api/SdkFactory.h"
#include "sdk/base/ModuleOption.h"
#include "sdk/base/SdkContext.h"
#include "sdk/base/SdkHandleRegistry.h"
#include "sdk/base/TaskConfigReceive.h"
#include "sdk/protocol/SdkTarvexModule.h"
#include "sdk/runtime/SdkRxTxThread.h"
#include "sdk/transport/BridgeProperty.h"
#include "sdk/transport/SdkBridgeDeviceUsb.h"
#include "sdk/transport/SdkTarvexBuffer.h"
#include "sdk/transport/SdkTarvexInterfaceUsb.h"
#include "sim/studio/SimStudio.h"
#include "support/HidReport.h"
#include "support/UsbStudioFixture.h"

namespace iotSdk {
namespace {

using Bytes = std::vector<uint8_t>;
using sim::SimFailure;
using sim::SimStudio;

constexpr const char* kTwoBridges = R"(channel = 0
[bridge]
serial = KV-USB-A
identity = 0x11 0x22 0x33 0x44
status = 0x05
[bridge]
serial = KV-USB-B
attached = no
)";

Bytes report(const Bytes& head) { return testSupport::hidReport(head); }

// An SDK instance whose USB link the test opens against the simulated studio.
struct UsbFixture : testSupport::UsbStudioFixture {
    void SetUp() override {
        beginInStudio(kTwoBridges);
        if (HasFatalFailure()) {
            return;
        }
        usb = new SdkTarvexInterfaceUsb(context);
        module->interfaces[0] = usb;
    }

    // Lets the exchange deadline lie the given time ahead.
    void deadlineIn(long long ms) { worker->exchange.holdFrom(clockNow(), millis(ms)); }

    // Receive tasks the link queued, taken off the queue.
    std::vector<Bytes> takeAnswers() {
        std::vector<Bytes> answers;
        while (Task* task = worker->receiveQueue.pop()) {
            auto* receive = static_cast<TaskConfigReceive*>(task);
            answers.emplace_back(receive->receivedBytes,
                                 receive->receivedBytes + receive->receivedLength);
            disposeTask(task);
        }
        return answers;
    }
};

TEST_F(UsbFixture, NoBridgeAttachedOpenGivesSevenAndSendsGiveNine) {
    ASSERT_TRUE(studio.setBridgeAttached("KV-USB-A", false));
    EXPECT_EQ(usb->open(), 7);
    EXPECT_EQ(usb->device, nullptr);
    EXPECT_FALSE(usb->connect());
    EXPECT_TRUE(context->usbBridges.empty());
    deadlineIn(0);
    usb->radioFrame->setCommand({0x03});
    EXPECT_EQ(usb->sendRadio(), 9);
    EXPECT_EQ(usb->sendControl(), 9);
    EXPECT_EQ(usb->sendRadioAndListen(), 9);
    EXPECT_EQ(usb->sendControlAndListen(), 0);
    EXPECT_EQ(usb->listen(), 0);
    EXPECT_EQ(usb->configure(true), 7);
    EXPECT_TRUE(studio.outputReports().empty()); // nothing reaches a bridge
    EXPECT_EQ(module->getFlag(ModuleOption::SdkLinkQuality), 0);
}

TEST_F(UsbFixture, ReportsAreSixtyFiveBytesWithOption28AsItWasAtOpen) {
    module->setFlag(ModuleOption::KvtxExtraEncryption, 0x01);
    ASSERT_EQ(usb->open(), 0);
    module->setFlag(ModuleOption::KvtxExtraEncryption, 0x00);
    studio.clearRecords();
    usb->radioFrame->setCommand({0x03});
    usb->radioFrame->appendList({0xF7, 0x13, 0x40});
    EXPECT_EQ(usb->sendRadio(), 0);
    usb->controlFrame->setCommand({0x07});
    usb->controlFrame->appendList({56});
    EXPECT_EQ(usb->sendControl(), 0);
    EXPECT_EQ(outputs(),
              (std::vector<Bytes>{report({0x03, 0x01, 0xF7, 0x13, 0x40}), report({0x07, 56})}));
    EXPECT_EQ(module->getFlag(ModuleOption::SdkLinkQuality), 100);

    // Opened again (a later start), the link takes the option's value at that moment.
    ASSERT_EQ(usb->open(), 0);
    studio.clearRecords();
    usb->radioFrame->setCommand({0x03});
    usb->radioFrame->appendList({0xF7, 0x13, 0x40});
    EXPECT_EQ(usb->sendRadio(), 0);
    EXPECT_EQ(outputs(), (std::vector<Bytes>{report({0x03, 0x00, 0xF7, 0x13, 0x40})}));
}

TEST_F(UsbFixture, EachSerialNumberHasOneBridgeObject) {
    ASSERT_TRUE(usb->connect());
    ASSERT_EQ(context->usbBridges.size(), 1u);
    SdkBridgeDevice* first = context->usbBridges.at(L"KV-USB-A");
    EXPECT_EQ(SdkHandleRegistry::instance().bridge(handleOf(first), context), first);
    EXPECT_EQ(first->linkType(), 0);

    studio.setBridgeAttached("KV-USB-A", false);
    studio.setBridgeAttached("KV-USB-B", true);
    ASSERT_TRUE(usb->connect());
    ASSERT_EQ(context->usbBridges.size(), 2u);
    SdkBridgeDevice* second = context->usbBridges.at(L"KV-USB-B");
    EXPECT_NE(second, first);
    EXPECT_EQ(SdkHandleRegistry::instance().bridge(handleOf(second), context), second);

    studio.setBridgeAttached("KV-USB-B", false);
    studio.setBridgeAttached("KV-USB-A", true);
    ASSERT_TRUE(usb->connect());
    EXPECT_EQ(context->usbBridges.size(), 2u);
    EXPECT_EQ(context->usbBridges.at(L"KV-USB-A"), first);
    EXPECT_EQ(studio.counters().openHandles, 1u); // each connect closed the previous handle
}

TEST_F(UsbFixture, FailedSerialReadRegistersUnderTheEmptySerial) {
    studio.setFailure(SimFailure::SerialFails, 1);
    ASSERT_TRUE(usb->connect());
    ASSERT_EQ(context->usbBridges.count(L""), 1u);
}

TEST_F(UsbFixture, ListenPollsAtLeastOnceAndQueuesOnlyNonZeroAnswers) {
    ASSERT_EQ(usb->open(), 0);
    studio.clearRecords();
    worker->exchange.holdFrom(clockNow() - millis(1000), millis(0)); // deadline long past
    EXPECT_EQ(usb->listen(), 0);
    EXPECT_EQ(outputs(), (std::vector<Bytes>{report({0x04})}));

    // The bridge answers its own Identity command: one 60-byte read, queued as it came.
    usb->controlFrame->setCommand({0xFA});
    deadlineIn(0);
    EXPECT_EQ(usb->sendControlAndListen(), 60);
    const std::vector<Bytes> answers = takeAnswers();
    ASSERT_EQ(answers.size(), 1u);
    Bytes identity(60, 0);
    identity[0] = 0xFA;
    identity[3] = 0x44;
    identity[4] = 0x33;
    identity[5] = 0x22;
    identity[6] = 0x11;
    EXPECT_EQ(answers[0], identity);

    // All-zero reads are no answer: the wait runs to the deadline and queues nothing.
    studio.setFailure(SimFailure::ZeroReads, -1);
    usb->controlFrame->setCommand({0x13});
    deadlineIn(30);
    EXPECT_EQ(usb->sendControlAndListen(), 0);
    EXPECT_TRUE(takeAnswers().empty());
    studio.setFailure(SimFailure::ZeroReads, 0);
}

TEST_F(UsbFixture, ReadErrorsCountAsFailuresAndTheWaitGoesOn) {
    ASSERT_EQ(usb->open(), 0);
    for (int i = 0; i < 20; ++i) {
        usb->recordSuccess();
    }
    studio.setFailure(SimFailure::ReadErrors, 1);
    usb->controlFrame->setCommand({0x13});
    deadlineIn(0); // the bridge's own answer has 50 ms from here
    EXPECT_EQ(usb->sendControlAndListen(), 60);
    // One write, one failed read, one good read: 19 of the last 20 outcomes are successes.
    EXPECT_EQ(usb->linkQuality(), 95);
    ASSERT_EQ(takeAnswers().size(), 1u);
}

TEST_F(UsbFixture, FailedWriteLosesTheFrameAndReopensWithConfigure) {
    ASSERT_EQ(usb->open(), 0);
    module->rfChannelB = 56;
    module->radioMode = 1;
    module->radioExtra = 0;
    studio.clearRecords();
    studio.setFailure(SimFailure::WriteFails, 1);
    deadlineIn(0);
    usb->radioFrame->setCommand({0x03});
    usb->radioFrame->appendList({0xAA});
    const uint32_t opens = studio.counters().openCalls;
    EXPECT_EQ(usb->sendRadio(), 9);
    EXPECT_EQ(studio.counters().openCalls, opens + 1);
    const std::vector<Bytes> delivered = outputs();
    ASSERT_GE(delivered.size(), 2u);
    EXPECT_EQ(delivered[0], report({0x01, 56, 0x01, 0x00}));
    EXPECT_EQ(delivered[1], report({0x04}));
    EXPECT_TRUE(studio.bridgeState("KV-USB-A").radioPayloads.empty()); // not sent again
    EXPECT_EQ(usb->sendRadio(), 0);
}

TEST_F(UsbFixture, WritesThatKeepFailingEndWithNineWithoutEndlessReopening) {
    ASSERT_EQ(usb->open(), 0);
    studio.clearRecords();
    studio.setFailure(SimFailure::WriteFails, -1);
    deadlineIn(0);
    usb->radioFrame->setCommand({0x03});
    EXPECT_EQ(usb->sendRadio(), 9);
    // The radio frame, the reopen's Configure and its single poll: no reopen inside the reopen.
    const std::vector<Bytes> attempts = outputs(false);
    ASSERT_EQ(attempts.size(), 3u);
    EXPECT_EQ(attempts[1][1], 0x01);
    EXPECT_EQ(attempts[2][1], 0x04);
    EXPECT_TRUE(outputs().empty());
    studio.setFailure(SimFailure::WriteFails, 0);
    EXPECT_EQ(usb->sendRadio(), 0);
}

TEST_F(UsbFixture, CloseEndsTheLinkAndTheFirstSendReopensIt) {
    ASSERT_EQ(usb->open(), 0);
    usb->close();
    EXPECT_EQ(usb->device, nullptr);
    EXPECT_FALSE(usb->hidReady);
    EXPECT_EQ(studio.counters().openHandles, 0u);
    EXPECT_FALSE(studio.counters().initialised);

    studio.clearRecords();
    module->rfChannelB = 60;
    module->radioMode = 2;
    module->radioExtra = 7;
    deadlineIn(0);
    usb->controlFrame->setCommand({0x07});
    usb->controlFrame->appendList({60});
    EXPECT_EQ(usb->sendControl(), 9);
    ASSERT_FALSE(outputs().empty());
    EXPECT_EQ(outputs()[0], report({0x01, 60, 0x02, 0x07}));
    usb->controlFrame->setCommand({0x07});
    usb->controlFrame->appendList({60});
    EXPECT_EQ(usb->sendControl(), 0);

    // The device reopened after the close is closed by the next close, and hidapi ends once.
    usb->close();
    EXPECT_EQ(usb->device, nullptr);
    EXPECT_EQ(studio.counters().openHandles, 0u);
    EXPECT_FALSE(studio.counters().initialised);
    usb->close();
    EXPECT_EQ(studio.counters().exitsWithoutInit, 0u);
}

TEST_F(UsbFixture, HidapiThatFailsToStartIsNeverEnded) {
    studio.setFailure(SimFailure::InitFails, 1);
    const uint32_t exits = studio.counters().exitCalls;
    EXPECT_EQ(usb->open(), 7);
    EXPECT_FALSE(usb->hidReady);
    usb->close();
    EXPECT_EQ(studio.counters().exitCalls, exits);
    EXPECT_EQ(studio.counters().exitsWithoutInit, 0u);
}

TEST_F(UsbFixture, ConfigureSendsChannelBeforeModeAndReopensTheDevice) {
    ASSERT_EQ(usb->open(), 0);
    module->rfChannelB = 56;
    module->radioMode = 1;
    module->radioExtra = 0;
    studio.clearRecords();
    deadlineIn(0);
    const uint32_t closes = studio.counters().closeCalls;
    EXPECT_EQ(usb->configure(true), 0);
    EXPECT_EQ(studio.counters().closeCalls, closes + 1);
    EXPECT_EQ(outputs(), (std::vector<Bytes>{report({0x01, 0x38, 0x01, 0x00}), report({0x04})}));
    EXPECT_EQ(studio.bridgeState("KV-USB-A").configureCount, 1u);

    studio.setBridgeAttached("KV-USB-A", false);
    studio.clearRecords();
    EXPECT_EQ(usb->configure(true), 7);
    EXPECT_TRUE(studio.outputReports().empty());
}

TEST_F(UsbFixture, NoTaskRunnerOnTheUsbLink) {
    TaskConfigReceive task(0, nullptr);
    EXPECT_EQ(usb->executeCoreTask(&task), 6);
    EXPECT_EQ(usb->executeRxTxTask(&task), 6);
    EXPECT_EQ(usb->executeUiTask(&task), 6);
    EXPECT_TRUE(usb->connect());
    EXPECT_EQ(usb->requestBridgeStatus(context->usbBridges.begin()->second), 0);
}

} // namespace
} // namespace iotSdk

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/WinVersion.h"
#include "sdk/SdkVersion.h"
#include "sdk/api/SdkFactory.h"
#include "sdk/base/ModuleOption.h"
#include "sdk/base/SdkContext.h"
#include "sdk/protocol/SdkTarvexModule.h"
#include "sdk/transport/SdkTarvexBuffer.h"
#include "sdk/transport/SdkTarvexInterfaceBleWindows.h"
#include "sdk/transport/SdkTarvexInterfaceUsb.h"

namespace iotSdk {
namespace {

std::vector<uint8_t> frameOf(SdkTarvexBuffer& buffer) {
    return std::vector<uint8_t>(buffer.data(), buffer.data() + buffer.size());
}

std::vector<uint8_t> allBytes(SdkTarvexBuffer& buffer) {
    return std::vector<uint8_t>(buffer.data(), buffer.data() + SdkTarvexBuffer::kCapacity);
}

TEST(TransportBuffer, InitWritesHeaderThenZerosAndSetCommandKeepsHeaderTail) {
    SdkTarvexBuffer radio;
    radio.init({0x00, 0x00, 0x01}, 1);
    radio.appendList({0xAA, 0xBB});
    radio.setCommand({0x03});
    std::vector<uint8_t> expected(SdkTarvexBuffer::kCapacity, 0);
    expected[1] = 0x03;
    expected[2] = 0x01; // header byte behind the command survives
    EXPECT_EQ(allBytes(radio), expected);
    EXPECT_EQ(radio.size(), 3u);

    SdkTarvexBuffer ble;
    ble.init({0x00}, 0);
    ble.appendList({1, 2, 3});
    ble.setCommand({0x05});
    EXPECT_EQ(frameOf(ble), (std::vector<uint8_t>{0x05}));
    EXPECT_EQ(ble.frame[1], 0);
}

TEST(TransportBuffer, CommandBytesBeyondTheHeaderAreClearedAgain) {
    SdkTarvexBuffer buffer;
    buffer.init({0x00, 0x00}, 1);
    buffer.setCommand({0x07, 0x09});
    EXPECT_EQ(frameOf(buffer), (std::vector<uint8_t>{0x00, 0x07}));
    EXPECT_EQ(buffer.frame[2], 0);
}

TEST(TransportBuffer, AppendStopsAtSixtyFiveBytes) {
    SdkTarvexBuffer buffer;
    buffer.init({0x00, 0x00}, 1);
    std::vector<uint8_t> payload(64);
    for (size_t i = 0; i < payload.size(); ++i) {
        payload[i] = static_cast<uint8_t>(i + 1);
    }
    buffer.appendBytes(payload.size(), payload.data());
    EXPECT_EQ(buffer.size(), 65u);
    EXPECT_EQ(buffer.frame[64], 63); // the 63rd byte; the 64th was dropped
    buffer.appendList({0xEE});
    EXPECT_EQ(buffer.size(), 65u);
    EXPECT_EQ(buffer.frame[64], 63);
    buffer.clearPayload();
    EXPECT_EQ(buffer.size(), 2u);
    EXPECT_EQ(allBytes(buffer), std::vector<uint8_t>(SdkTarvexBuffer::kCapacity, 0));
}

TEST(TransportBuffer, OversizedHeaderStaysInsideTheFrame) {
    std::vector<uint8_t> header(80, 0x11);
    SdkTarvexBuffer buffer;
    buffer.init(header.size(), header.data(), 1);
    EXPECT_EQ(buffer.size(), SdkTarvexBuffer::kCapacity);
    buffer.appendList({0x22});
    EXPECT_EQ(buffer.size(), SdkTarvexBuffer::kCapacity);
}

struct LinkFixture : ::testing::Test {
    SdkContext* context = nullptr;
    SdkTarvexModule* module = nullptr;

    void SetUp() override {
        context = SdkFactory::begin();
        module = SdkFactory::finish(context, nullptr);
    }
    void TearDown() override { SdkFactory::release(context); }
};

TEST_F(LinkFixture, QualityWindowOfSuccessesFollowsIntegerDivision) {
    SdkTarvexInterfaceUsb usb(context);
    const std::vector<int32_t> usbExpected = {100, 100, 99, 100, 100, 96, 98, 96, 99, 100,
                                              99,  96,  91, 98,  90,  96, 85, 90, 95, 100};
    for (size_t i = 0; i < usbExpected.size(); ++i) {
        usb.recordSuccess();
        EXPECT_EQ(usb.linkQuality(), usbExpected[i]) << "after " << i + 1 << " outcomes";
        EXPECT_EQ(module->getFlag(ModuleOption::SdkLinkQuality), usbExpected[i]);
    }
    for (int i = 0; i < 5; ++i) {
        usb.recordSuccess();
        EXPECT_EQ(usb.linkQuality(), 100);
    }

    SdkTarvexInterfaceBleWindows ble(context);
    const std::vector<int32_t> bleExpected = {100, 100, 99, 100, 100, 100};
    for (size_t i = 0; i < bleExpected.size(); ++i) {
        ble.recordSuccess();
        EXPECT_EQ(ble.linkQuality(), bleExpected[i]) << "after " << i + 1 << " outcomes";
    }
}

TEST_F(LinkFixture, FailuresReplaceTheOldestOutcomes) {
    SdkTarvexInterfaceUsb usb(context);
    for (int i = 0; i < 20; ++i) {
        usb.recordSuccess();
    }
    usb.recordFailure();
    EXPECT_EQ(usb.linkQuality(), 95);
    EXPECT_EQ(module->getFlag(ModuleOption::SdkLinkQuality), 95);
    for (int i = 0; i < 19; ++i) {
        usb.recordFailure();
    }
    EXPECT_EQ(usb.linkQuality(), 0);
    EXPECT_EQ(module->getFlag(ModuleOption::SdkLinkQuality), 0);
    usb.recordSuccess();
    EXPECT_EQ(usb.linkQuality(), 5);
}

struct VersionCase {
    uint32_t major;
    uint32_t minor;
    bool win81;
    bool win10;
    const char* libraryPrefix; // followed by the SDK version and ".dll"
};

TEST(TransportWindowsVersion, VersionTestsAndLibraryNameFollowTheRunningVersion) {
    const VersionCase cases[] = {
        {6, 1, false, false, "KorvaneSoftwareBleWin8-"},
        {6, 2, false, false, "KorvaneSoftwareBleWin8-"},
        {6, 3, true, false, "KorvaneSoftwareBleWin8-"},
        {10, 0, true, true, "KorvaneSoftwareBleWin10-"},
        {11, 0, true, true, "KorvaneSoftwareBleWin10-"},
    };
    for (const VersionCase& c : cases) {
        win::setSimulatedWindowsVersion(c.major, c.minor);
        EXPECT_EQ(SdkTarvexInterface::isWindows81OrLater(), c.win81) << c.major << "." << c.minor;
        EXPECT_EQ(SdkTarvexInterface::isWindows10OrLater(), c.win10) << c.major << "." << c.minor;
        EXPECT_EQ(SdkTarvexInterfaceBleWindows::libraryFileName(),
                  std::string(c.libraryPrefix) + kSdkVersion + ".dll");
    }
    win::setSimulatedWindowsVersion(10, 0);
}

TEST(TransportWindowsVersion, MajorMinorAndServicePackCompareAsOneNumber) {
    win::setSimulatedWindowsVersion(6, 3, 1);
    EXPECT_TRUE(SdkTarvexInterface::isWindowsVersionOrGreater(6, 3, 1));
    EXPECT_FALSE(SdkTarvexInterface::isWindowsVersionOrGreater(6, 3, 2));
    EXPECT_TRUE(SdkTarvexInterface::isWindowsVersionOrGreater(5, 9, 9)); // older major wins
    EXPECT_FALSE(SdkTarvexInterface::isWindowsVersionOrGreater(6, 4, 0));
    win::setSimulatedWindowsVersion(10, 0);
    EXPECT_TRUE(SdkTarvexInterface::isWindowsVersionOrGreater(6, 3, 5));
}

TEST(TransportWindowsVersion, DefaultIsWindows10) {
    EXPECT_TRUE(SdkTarvexInterface::isWindows10OrLater());
}

} // namespace
} // namespace iotSdk

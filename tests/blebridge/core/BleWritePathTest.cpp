// The write path as the platform layer receives it: packet split, sequence byte, poll byte,
// writes while not connected, failed writes, and notifications back to the host. Every
// completion and notification runs on the fake layer's threads while the calling thread waits.

#include <chrono>
#include <string>

#include "BleLibraryFixture.h"

namespace bleTest {
namespace {

using iotBtWindows::BridgeDevice;

constexpr uint64_t kAddress = 0x00A0B0C0D0E0F0ULL;
constexpr uint64_t kOtherAddress = 0x00A0B0C0D0E0F1ULL;

// A frame of the length with the command byte and direction; the other bytes count up from
// 0x10 so that every position is recognisable.
Bytes frame(size_t length, uint8_t command, uint8_t direction) {
    Bytes bytes(length);
    for (size_t i = 0; i < length; ++i) {
        bytes[i] = static_cast<uint8_t>(0x10 + i);
    }
    bytes[0] = command;
    if (length > 1) {
        bytes[1] = direction;
    }
    return bytes;
}

std::vector<Bytes> writtenBytes(const fakeBleWorld::World& world) {
    std::vector<Bytes> packets;
    for (const auto& write : world.writes()) {
        packets.push_back(write.bytes);
    }
    return packets;
}

struct WritePathTest : BleLibraryFixture {
    BridgeDevice* bridge = nullptr;

    void SetUp() override {
        BleLibraryFixture::SetUp();
        world.addDevice({kAddress, L"KV-1"});
        bridge = newBridge(api, kAddress, "KV-1");
        registerBridge(api, bridge);
        connectBridge(api, host, bridge);
        world.clearRecords(); // forget the connection's own descriptor writes
    }
};

TEST_F(WritePathTest, FramesGoOutAsOneOrTwoPackets) {
    struct Case {
        const char* what;
        Bytes frame;
        std::vector<Bytes> packets; // 0xEE in byte 1 stands for the sequence byte
    };
    const Bytes f20 = frame(20, 0x04, 0x00);
    const Bytes f36 = frame(36, 0x04, 0x05);
    Bytes first20 = {0x21, 0xEE, 0xAA, 0xFA};
    first20.insert(first20.end(), f20.begin() + 2, f20.begin() + 18);
    Bytes second20 = {0x22, 0xEE, f20[18], f20[19]};
    second20.resize(20, 0);
    Bytes first36 = {0x21, 0xEE, 0xAA, 0x05};
    first36.insert(first36.end(), f36.begin() + 2, f36.begin() + 18);
    Bytes second36 = {0x22, 0xEE};
    second36.insert(second36.end(), f36.begin() + 18, f36.end());
    Bytes firstAll = first20;
    firstAll[3] = 0xF7;
    const Bytes f20all = [&] {
        Bytes b = f20;
        b[1] = 0x20;
        return b;
    }();
    const Case cases[] = {
        {"19-byte radio frame", frame(19, 0x04, 0x00), {frame(19, 0x04, 0x00)}},
        {"20-byte radio frame to one unit", f20, {first20, second20}},
        {"20-byte radio frame to all units", f20all, {firstAll, second20}},
        {"36-byte radio frame, other direction", f36, {first36, second36}},
        {"30-byte control frame", frame(30, 0x02, 0x00), {frame(30, 0x02, 0x00)}},
        {"poll byte", {0x05}, {{0x05}}},
    };
    uint8_t sequence = 0xFF;
    for (const Case& c : cases) {
        world.clearRecords();
        EXPECT_EQ(lib.write(bridge, c.frame.size(), c.frame.data()), 0);
        std::vector<Bytes> expected = c.packets;
        if (expected.size() == 2) {
            expected[0][1] = sequence;
            expected[1][1] = sequence;
            ++sequence;
        }
        EXPECT_EQ(writtenBytes(world), expected) << c.what;
        const std::vector<fakeBleWorld::GattWrite> writes = world.writes();
        for (const auto& write : writes) {
            EXPECT_TRUE(write.withoutResponse) << c.what;
            EXPECT_NE(write.thread, std::this_thread::get_id()) << c.what;
        }
        // The second packet follows after a pause (25 ms; held as a lower bound only).
        if (writes.size() == 2) {
            EXPECT_GE(writes[1].started - writes[0].started, std::chrono::milliseconds(20))
                << c.what;
        }
    }
    EXPECT_EQ(bridge->state(), 4);
}

TEST_F(WritePathTest, ARadioFrameLongerThanTwoPacketsIsNotSentAndLogged) {
    const Bytes tooLong = frame(37, 0x04, 0x00);
    testing::internal::CaptureStderr();
    EXPECT_EQ(lib.write(bridge, tooLong.size(), tooLong.data()), 0);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(world.writes().empty());
    EXPECT_NE(log.find("Radio frame of 37 bytes not sent"), std::string::npos) << log;
    // The sequence byte is not used up: the next split frame still carries the first value.
    const Bytes f20 = frame(20, 0x04, 0x00);
    lib.write(bridge, f20.size(), f20.data());
    ASSERT_EQ(world.writes().size(), 2u);
    EXPECT_EQ(world.writes()[0].bytes[1], 0xFF);
}

TEST_F(WritePathTest, TheSequenceWrapsAndIsSharedByTheInstancesBridges) {
    world.addDevice({kOtherAddress, L"KV-2"});
    BridgeDevice* other = newBridge(api, kOtherAddress, "KV-2");
    registerBridge(api, other);
    connectBridge(api, host, other);
    world.clearRecords();
    const Bytes f = frame(24, 0x04, 0x20);
    BridgeDevice* order[] = {bridge, other, bridge};
    for (BridgeDevice* target : order) {
        lib.write(target, f.size(), f.data());
    }
    const auto writes = world.writes();
    ASSERT_EQ(writes.size(), 6u);
    const uint8_t sequences[] = {0xFF, 0x00, 0x01};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(writes[2 * i].address, order[i]->address);
        EXPECT_EQ(writes[2 * i].bytes[0], 0x21);
        EXPECT_EQ(writes[2 * i].bytes[1], sequences[i]);
        EXPECT_EQ(writes[2 * i + 1].bytes[0], 0x22);
        EXPECT_EQ(writes[2 * i + 1].bytes[1], sequences[i]);
    }
    EXPECT_EQ(static_cast<iotBtWindows::BleManager*>(api)->sequence, 0x02);
}

TEST_F(WritePathTest, WriteAndListenSendsTheFrameUnsplitThenThePollByte) {
    for (const Bytes& f : {frame(3, 0x07, 0x00), frame(24, 0x04, 0x00)}) {
        world.clearRecords();
        EXPECT_EQ(lib.writeAndListen(bridge, f.size(), f.data()), 0);
        EXPECT_EQ(writtenBytes(world), (std::vector<Bytes>{f, {0x05}}));
        // The poll byte follows after a pause (5 ms; held as a lower bound only).
        const std::vector<fakeBleWorld::GattWrite> writes = world.writes();
        ASSERT_EQ(writes.size(), 2u);
        EXPECT_GE(writes[1].started - writes[0].started, std::chrono::milliseconds(4));
    }
    EXPECT_EQ(static_cast<iotBtWindows::BleManager*>(api)->sequence, 0xFF);
}

TEST_F(WritePathTest, AFailedWriteReconnectsBeforeTheWriteReturns) {
    const auto unreachable = iotBtWindows::ble::GattCommunicationStatus::Unreachable;
    struct Case {
        const char* what;
        const iotBtWindows::ble::GattCommunicationStatus* status; // null: the write throws
        size_t written;
    };
    const Case cases[] = {{"status", &unreachable, 1}, {"error", nullptr, 0}};
    for (const Case& c : cases) {
        lib.executeRxTxTask(api, 4, 14, nullptr, 0, bridge); // from Idle
        connectBridge(api, host, bridge);
        world.clearRecords();
        world.failWrites(1, c.status);
        const Bytes f = frame(22, 0x04, 0x00);
        EXPECT_EQ(lib.write(bridge, f.size(), f.data()), 0);
        // The first packet failed; the reconnection dropped the characteristics, so the
        // second packet is not written.
        EXPECT_EQ(world.writes().size(), c.written) << c.what;
        // Disconnected (notifications off), looked up again, ready: DeviceReady is with the
        // host already.
        ASSERT_EQ(world.descriptorWrites().size(), 1u) << c.what;
        EXPECT_EQ(world.descriptorWrites()[0].value,
                  iotBtWindows::ble::GattClientCharacteristicConfigurationDescriptorValue::None);
        EXPECT_EQ(world.deviceLookups(), 1) << c.what;
        EXPECT_EQ(bridge->state(), 1) << c.what;
        HostCall ready;
        ASSERT_TRUE(host.waitFor(HostCall::Enqueue, 7, 2, &ready)) << c.what;
        EXPECT_EQ(ready.c, bridge->hostId.load());
        EXPECT_EQ(world.valueChangedSubscribers(kAddress), 0) << c.what;
    }
}

TEST_F(WritePathTest, AWriteWhileNotConnectedConnectsAndDropsTheFrame) {
    lib.executeRxTxTask(api, 4, 14, nullptr, 0, bridge); // disconnect: Idle
    world.clearRecords();
    host.clear();
    ASSERT_EQ(bridge->state(), 0);
    const Bytes f = frame(20, 0x04, 0x00);
    EXPECT_EQ(lib.write(bridge, f.size(), f.data()), 0);
    EXPECT_TRUE(world.writes().empty());
    EXPECT_EQ(world.deviceLookups(), 1);
    EXPECT_TRUE(host.waitFor(HostCall::Enqueue, 7, 2));
    // While the bridge is being discovered a write is dropped and starts nothing.
    lib.executeRxTxTask(api, 7, 2, nullptr, 0, bridge);
    lib.writeAndListen(bridge, f.size(), f.data());
    EXPECT_TRUE(host.waitFor(HostCall::Enqueue, 7, 3));
    EXPECT_TRUE(world.writes().empty());
    EXPECT_EQ(world.deviceLookups(), 1);
    EXPECT_EQ(static_cast<iotBtWindows::BleManager*>(api)->sequence, 0xFF);
}

TEST_F(WritePathTest, NotificationsReachTheHostWholeIncludingEmptyOnes) {
    const Bytes values[] = {{}, {0xF9, 0x01, 0x02}, Bytes(64, 0x5A)};
    for (const Bytes& value : values) {
        world.notify(kAddress, value);
    }
    std::vector<HostCall> decodes;
    for (const HostCall& call : host.snapshot()) {
        if (call.kind == HostCall::Decode) {
            decodes.push_back(call);
        }
    }
    ASSERT_EQ(decodes.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(decodes[i].a, static_cast<int64_t>(values[i].size()));
        EXPECT_EQ(decodes[i].bytes, values[i]);
        EXPECT_NE(decodes[i].thread, std::this_thread::get_id());
    }
    // After a disconnect nothing more arrives.
    lib.executeRxTxTask(api, 4, 14, nullptr, 0, bridge);
    host.clear();
    world.notify(kAddress, {0x01});
    EXPECT_TRUE(host.snapshot().empty());
}

} // namespace
} // namespace bleTest

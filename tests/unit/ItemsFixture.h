#pragma once

// A small studio for the item tests: an SDK instance whose active link is a recording transport,
// a UI channel that keeps every message, and one second-generation unit.

#include <gtest/gtest.h>

#include "support/RecordingChannel.h"

#include <cstdint>
#include <functional>
#include <vector>

#include "sdk/api/SdkFactory.h"
#include "sdk/api/SdkTools.h"
#include "sdk/base/HostEvent.h"
#include "sdk/base/ModuleOption.h"
#include "sdk/base/SdkContext.h"
#include "sdk/base/SdkUIThread.h"
#include "sdk/model/SdkFlashUnit.h"
#include "sdk/model/Slot.h"
#include "sdk/protocol/SdkTarvexModule.h"
#include "sdk/runtime/SdkRxTxThread.h"
#include "sdk/transport/SdkTarvexBuffer.h"
#include "sdk/transport/SdkTarvexInterface.h"

namespace iotSdk::itemsTest {

using Bytes = std::vector<uint8_t>;

// One radio frame as the link was asked to send it: the payload behind the bridge command.
struct RadioFrame {
    bool listen = false;
    Bytes payload;
};

// A link that sends nothing: it keeps every radio frame. onFrame runs after a frame is kept,
// so a test can play the unit's part (store what it would report).
class RecordingLink final : public SdkTarvexInterface {
public:
    explicit RecordingLink(SdkContext* context) : SdkTarvexInterface(context, 1, 20) {
        const uint8_t header = 0;
        radioFrame = new SdkTarvexBuffer();
        radioFrame->init(1, &header, 0);
        auxFrame = new SdkTarvexBuffer();
        auxFrame->init(1, &header, 0);
        controlFrame = new SdkTarvexBuffer();
        controlFrame->init(1, &header, 0);
    }

    void close() override {}
    int32_t executeCoreTask(Task*) override { return 0; }
    int32_t executeRxTxTask(Task*) override { return 0; }
    int32_t executeUiTask(Task*) override { return 0; }
    int32_t open() override { return 0; }
    bool connect() override { return true; }
    int32_t listen() override { return 0; }
    int32_t sendRadioAndListen() override { return keep(true); }
    int32_t sendRadio() override { return keep(false); }
    int32_t sendAux() override { return 0; }
    int32_t sendControlAndListen() override { return 0; }
    int32_t sendControl() override { return 0; }
    int32_t configure(bool) override { return 0; }

    std::vector<RadioFrame> frames;
    std::function<void(const RadioFrame&)> onFrame;

private:
    int32_t keep(bool listening) {
        RadioFrame frame;
        frame.listen = listening;
        const uint8_t* bytes = radioFrame->data();
        frame.payload.assign(bytes + 1, bytes + radioFrame->size());
        frames.push_back(frame);
        if (onFrame) {
            onFrame(frames.back());
        }
        return 0;
    }
};

using testSupport::HostMessage;
using RecordingUi = testSupport::RecordingChannel;
inline SdkUIThread* makeRecordingUi(SdkContext* context) {
    return testSupport::makeRecordingChannel(context);
}

// Option bytes of the test protocol: item i has the command code 0x20 + i.
constexpr uint8_t kParameterBit = 0x80;
constexpr uint8_t kFiller = 0x11;
constexpr uint8_t kWriteCode = 0x57;
constexpr uint8_t kToUnit = 0xF7;
constexpr uint8_t kFriendlyNameParam = 0x3C;
constexpr uint8_t kFriendlyNameOffset = 0x3D;
constexpr uint8_t kAddress[3] = {0xA1, 0xA2, 0xA3};
constexpr uint8_t codeOf(uint64_t item) { return static_cast<uint8_t>(0x20 + item); }

struct ItemsFixture : ::testing::Test {
    SdkContext* context = nullptr;
    SdkTarvexModule* module = nullptr;
    SdkRxTxThread* worker = nullptr;
    RecordingLink* link = nullptr;
    RecordingUi* ui = nullptr;
    SdkFlashUnit* unit = nullptr;
    SdkTarvexInterface* savedLink = nullptr;
    int32_t savedActive = 0;

    void SetUp() override {
        context = SdkFactory::begin();
        module = SdkFactory::finish(context, &makeRecordingUi);
        ui = static_cast<RecordingUi*>(context->uiThread);
        worker = context->rxTxThread;
        worker->reset();
        worker->periodicQueue.clear();
        // No holds and no pacing: every task is ready at once.
        context->timing = TimingTable{};

        for (uint64_t item = 0; item <= UnitItem::Restart; ++item) {
            module->setFlag(item, codeOf(item));
        }
        module->setFlag(ModuleOption::KvtxCmdPadding, kParameterBit);
        module->setFlag(ModuleOption::KvtxCmdFiller, kFiller);
        module->setFlag(ModuleOption::KvtxCmdWrite, kWriteCode);
        module->setFlag(ModuleOption::KvtxDirectionToSingleUnit, kToUnit);
        module->setFlag(ModuleOption::KvtxCmdFriendlyNameParam, kFriendlyNameParam);
        module->setFlag(ModuleOption::KvtxCmdFriendlyNameOffset, kFriendlyNameOffset);

        link = new RecordingLink(context);
        savedLink = module->interfaces[1];
        savedActive = module->activeLink.load();
        module->interfaces[1] = link;
        module->activeLink = 1;

        unit = makeUnit(RadioKind::SecondGeneration);
    }

    void TearDown() override {
        worker->reset();
        module->interfaces[1] = savedLink;
        module->activeLink = savedActive;
        delete link;
        SdkFactory::release(context);
    }

    // A unit that supports every item except the older standby command and the EEPROM write.
    SdkFlashUnit* makeUnit(uint8_t radioKind) {
        SdkFlashUnit* made = context->tools->createFlashUnit(kAddress[0], kAddress[1], kAddress[2],
                                                             50, 1, 0, radioKind);
        for (uint64_t item = 0; item < UnitItem::Count; ++item) {
            made->setFlag(item, 1);
        }
        made->setFlag(UnitItem::OldStandby, 0);
        made->setFlag(UnitItem::EepromWrite, 0);
        return made;
    }

    void support(uint64_t item, bool on) { unit->setFlag(item, on ? 1 : 0); }

    void report(uint64_t item, const Bytes& value) {
        unit->accessor->setValue(item, value.size(), value.data());
    }
    void request(uint64_t item, const Bytes& value) {
        unit->accessor->setRequest(item, value.size(), value.data());
    }

    // The frame of a write of item with the given value bytes.
    static Bytes writeFrame(uint64_t item, const Bytes& data, bool writeCode = true) {
        Bytes frame = {kToUnit, kAddress[0], kAddress[1], kAddress[2], codeOf(item)};
        if (writeCode) {
            frame.push_back(kWriteCode);
        }
        frame.insert(frame.end(), data.begin(), data.end());
        return frame;
    }
    static Bytes queryFrame(uint64_t item) {
        return {kToUnit, kAddress[0], kAddress[1], kAddress[2], codeOf(item), kFiller};
    }

    // Radio frames that write (no answer awaited) or query (answer awaited) the given item.
    size_t writesOf(uint64_t item) const { return count(item, false); }
    size_t queriesOf(uint64_t item) const { return count(item, true); }

    // Item-changed messages of the given kind for the item.
    size_t changes(ItemChange kind, uint64_t item) const {
        size_t n = 0;
        for (const HostMessage& m : ui->messages) {
            if (m.type == HostEvent::ItemChangedType && m.subtype == static_cast<int32_t>(kind) &&
                m.a == static_cast<int64_t>(item)) {
                ++n;
            }
        }
        return n;
    }

    // Runs worker turns until none runs (or the limit is reached); returns the turns that ran.
    int drain(int limit = 500) {
        int ran = 0;
        while (ran < limit && worker->runTurn()) {
            ++ran;
        }
        return ran;
    }

private:
    size_t count(uint64_t item, bool listening) const {
        size_t n = 0;
        for (const RadioFrame& f : link->frames) {
            if (f.listen == listening && f.payload.size() > 4 && f.payload[0] == kToUnit &&
                f.payload[4] == codeOf(item)) {
                ++n;
            }
        }
        return n;
    }
};

} // namespace iotSdk::itemsTest

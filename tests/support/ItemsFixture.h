#pragma once

// A small studio for the item tests: an SDK instance whose active link is a recording BLE link,
// a UI channel that keeps every message, and one second-generation unit.

#include "support/RecordingSdkFixture.h"

#include <cstdint>
#include <vector>

#include "sdk/api/SdkTools.h"
#include "sdk/base/HostEvent.h"
#include "sdk/base/ModuleOption.h"
#include "sdk/base/SdkUIThread.h"
#include "sdk/model/SdkFlashUnit.h"
#include "sdk/model/Slot.h"
#include "sdk/transport/SdkTarvexBuffer.h"
#include "sdk/transport/SdkTarvexInterface.h"

namespace iotSdk::itemsTest {

using namespace recordingTest;
constexpr uint8_t kAddress[3] = {0xA1, 0xA2, 0xA3};

struct ItemsFixture : testSupport::RecordingSdkFixture {
    SdkFlashUnit* unit = nullptr;
    SdkTarvexInterface* savedLink = nullptr;
    int32_t savedActive = 0;

    void SetUp() override {
        beginRecordingSdk();
        worker->periodicQueue.clear();
        // No holds and no pacing: every task is ready at once.
        context->timing = TimingTable{};

        savedLink = module->interfaces[1];
        savedActive = module->activeLink.load();
        recordOn(1);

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
        for (const SentFrame& f : link->radioFrames()) {
            if (f.listens() == listening && f.payload.size() > 4 && f.payload[0] == kToUnit &&
                f.payload[4] == codeOf(item)) {
                ++n;
            }
        }
        return n;
    }
};

} // namespace iotSdk::itemsTest

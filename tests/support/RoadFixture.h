#pragma once

// The radio road under test: an SDK instance whose active link is a recording transport of
// either kind (USB frames with their report id and header byte, BLE frames with the bare
// command), a UI channel that keeps every message, a protocol code table and products to make
// units from scan answers.

#include "support/RecordingSdkFixture.h"

#include <cstdint>
#include <string>
#include <vector>

#include "sdk/api/SdkTools.h"
#include "sdk/base/HostEvent.h"
#include "sdk/base/ModuleOption.h"
#include "sdk/base/ProductRecord.h"
#include "sdk/base/SdkHandleRegistry.h"
#include "sdk/base/SdkUIThread.h"
#include "sdk/base/Task.h"
#include "sdk/model/DataAccessor.h"
#include "sdk/model/SdkFlashUnit.h"
#include "sdk/runtime/SdkRxTxTaskHandler.h"
#include "sdk/transport/SdkBridgeDeviceUsb.h"
#include "sdk/transport/SdkTarvexBuffer.h"
#include "sdk/transport/SdkTarvexInterface.h"

namespace iotSdk::roadTest {

using namespace recordingTest;

// Scan parameters of the test protocol.
constexpr uint8_t kScanParameterA = 0x00;
constexpr uint8_t kScanParameterB = 0x04;
constexpr uint8_t P(uint8_t value) { return static_cast<uint8_t>(value | kParameterBit); }

// Products of the test studio, by id: radio kind and family in their descriptors.
constexpr uint8_t kSecondGenProduct = 50;
constexpr uint8_t kChannelBProduct = 51;
constexpr uint8_t kFirstGenProduct = 52;
constexpr uint8_t kFamily4Product = 53;
constexpr uint8_t kFamily5Product = 54;
constexpr uint8_t kFamily2Product = 55;
constexpr uint8_t kNoItemsProduct = 56;

struct RoadFixture : testSupport::RecordingSdkFixture {
    SdkRxTxTaskHandler* handler = nullptr;

    void SetUp() override { makeSdk(0); }
    void TearDown() override { releaseSdk(); }

    // A new instance whose active link (0 USB, 1 BLE) records; the module deletes the link.
    void makeSdk(int32_t activeLink) {
        beginRecordingSdk();
        handler = context->rxTxTaskHandler;
        recordOn(activeLink);
        for (uint64_t item = 0; item <= UnitItem::Restart; ++item) {
            module->itemByCode[codeOf(item)] = item;
        }
        module->rfChannelA = 48;
        module->rfChannelB = 56;
        addProduct(kSecondGenProduct, RadioKind::SecondGeneration, 0);
        addProduct(kChannelBProduct, RadioKind::ChannelB, 0);
        addProduct(kFirstGenProduct, RadioKind::FirstGeneration, 0);
        addProduct(kFamily4Product, RadioKind::SecondGeneration, 4);
        addProduct(kFamily5Product, RadioKind::SecondGeneration, 5);
        addProduct(kFamily2Product, RadioKind::SecondGeneration, 2);
        addProduct(kNoItemsProduct, RadioKind::SecondGeneration, 0, {});
    }

    void releaseSdk() {
        SdkFactory::release(context);
        context = nullptr;
    }

    // A product supporting every item (or the given codes) from firmware 1.0 on.
    void addProduct(uint8_t id, uint8_t radioKind, uint8_t family, Bytes codes = allCodes()) {
        ProductRecord& record = module->products[id];
        record.descriptor[UnitAttribute::RadioKind] = radioKind;
        record.descriptor[UnitAttribute::Family] = family;
        record.descriptor[UnitAttribute::MinFlashPower] = 10;
        record.descriptor[UnitAttribute::MaxFlashPower] = 70;
        record.descriptor[UnitAttribute::MinModLampPower] = 20;
        record.descriptor[UnitAttribute::MaxModLampPower] = 80;
        record.descriptor[UnitAttribute::StandbyCapable] = 1;
        record.commandsByVersion[0x0100] = codes;
        const char name[] = "Default";
        std::copy(name, name + sizeof(name) - 1, record.defaultName.begin());
    }
    static Bytes allCodes() {
        Bytes codes;
        for (uint64_t item = 0; item <= UnitItem::Restart; ++item) {
            codes.push_back(codeOf(item));
        }
        return codes;
    }

    // A second-generation report of the unit at a0 a1 a2 (bridge bytes 0 and 1 first).
    static Bytes report(const Bytes& address, const Bytes& blocks) {
        Bytes frame = {0x55, 0x66, 0xF9};
        frame.insert(frame.end(), address.begin(), address.end());
        frame.insert(frame.end(), blocks.begin(), blocks.end());
        return frame;
    }
    // A scan answer: address, preferred id (shifted left), product, firmware.
    static Bytes scanAnswer(const Bytes& address, uint8_t product, uint8_t idByte = 0x0A,
                            uint8_t major = 1, uint8_t minor = 2) {
        return report(address,
                      {codeOf(UnitItem::ScanUnit), idByte, product, 0x00, major, 0x00, minor});
    }

    void decode(const Bytes& frame) { module->decodeAnswer(frame.size(), frame.data()); }

    SdkFlashUnit* unitAt(const Bytes& address) const {
        const uint32_t key = SdkWorkerLine::addressKey(address[0], address[1], address[2]);
        auto found = worker->unitsByAddress.find(key);
        return found == worker->unitsByAddress.end() ? nullptr : found->second;
    }
    // Makes a unit from its scan answer, as the parser does.
    SdkFlashUnit* discover(const Bytes& address, uint8_t product, uint8_t idByte = 0x0A) {
        decode(scanAnswer(address, product, idByte));
        return unitAt(address);
    }

    static Bytes reported(SdkFlashUnit* unit, uint64_t item) {
        size_t size = 0;
        const uint8_t* data = nullptr;
        DataAccessor* store = unit->accessor;
        store->getValue(item, &size, &data);
        Bytes value(data, data + (data != nullptr ? size : 0));
        store->releaseValue(item);
        return value;
    }
    static bool unset(SdkFlashUnit* unit, uint64_t item) {
        return unit->accessor->isValueUnset(item);
    }

    // The line is free from this time on.
    TimePoint lineFree() const { return worker->exchange.lastExchange() + worker->exchange.hold(); }

    std::vector<HostMessage> messagesOf(int32_t type) const {
        std::vector<HostMessage> out;
        for (const HostMessage& m : ui->messages) {
            if (m.type == type) {
                out.push_back(m);
            }
        }
        return out;
    }
};

} // namespace iotSdk::roadTest

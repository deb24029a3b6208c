#pragma once

// A whole SDK instance for tests of the module, the product records and the units: built by
// the factory, optionally with a UI channel that records every message, released at the end.

#include <cstdint>
#include <mutex>
#include <vector>

#include "sdk/api/SdkFactory.h"
#include "sdk/api/SdkTools.h"
#include "sdk/base/ModuleOption.h"
#include "sdk/base/ProductRecord.h"
#include "sdk/base/SdkContext.h"
#include "sdk/base/SdkUIThread.h"
#include "sdk/base/Task.h"
#include "sdk/model/SdkFlashUnit.h"
#include "sdk/protocol/SdkTarvexModule.h"
#include "support/RecordingChannel.h"

namespace iotSdk::unitsTest {

using Message = testSupport::HostMessage;
using testSupport::makeRecordingChannel;
using testSupport::RecordingChannel;

// Command code of item i in the tests' option table: distinct and never 0.
constexpr uint8_t codeOf(uint64_t item) { return static_cast<uint8_t>(0x40 + item); }

class SdkInstance {
public:
    explicit SdkInstance(bool withChannel = true)
        : SdkInstance(withChannel ? &makeRecordingChannel : nullptr) {}
    explicit SdkInstance(SdkFactory::UiChannelMaker makeChannel) {
        context = SdkFactory::begin();
        module = SdkFactory::finish(context, makeChannel);
    }
    ~SdkInstance() { SdkFactory::release(context); }
    SdkInstance(const SdkInstance&) = delete;
    SdkInstance& operator=(const SdkInstance&) = delete;

    RecordingChannel* channel() { return static_cast<RecordingChannel*>(context->uiThread); }
    uint64_t handle() const { return context->sdkHandle; }

    // Loads distinct command codes into options 0-22 and builds the code map.
    void loadCodes() {
        for (uint64_t item = 0; item < UnitItem::Count; ++item) {
            module->setFlag(item, codeOf(item));
        }
        module->init();
    }

    // A product whose firmware 1.0 list holds the codes of the given items.
    void addProductWithItems(uint32_t productId, const std::vector<uint64_t>& items,
                             int32_t version = 0x0100) {
        std::vector<uint8_t> codes;
        for (uint64_t item : items) {
            codes.push_back(codeOf(item));
        }
        module->addProduct(productId, ProductKind::Commands, static_cast<uint32_t>(codes.size()),
                           codes.data(), static_cast<uint32_t>(version));
    }

    SdkFlashUnit* createUnit(uint8_t productId, uint8_t radioKind = RadioKind::SecondGeneration,
                             uint8_t major = 1, uint8_t minor = 1) {
        return context->tools->createFlashUnit(0x12, 0x34, 0x56, productId, major, minor,
                                               radioKind);
    }

    SdkContext* context = nullptr;
    SdkTarvexModule* module = nullptr;
};

inline std::vector<uint64_t> allItems() {
    std::vector<uint64_t> items;
    for (uint64_t item = 0; item < UnitItem::Count; ++item) {
        items.push_back(item);
    }
    return items;
}

inline int64_t handleOf(const SdkFlashUnit* unit) { return iotSdk::handleOf(unit); }

} // namespace iotSdk::unitsTest

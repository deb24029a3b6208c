#pragma once

#include <cstdint>

#include "korvane/kvIotSdk.h"
#include "sdk/api/SdkHostCalls.h"
#include "sdk/api/SdkTools.h"
#include "sdk/base/ProductRecord.h"
#include "sdk/base/SdkContext.h"
#include "sdk/base/UnitItem.h"
#include "sdk/model/SdkFlashUnit.h"
#include "sdk/protocol/SdkTarvexModule.h"

namespace iotSdk::testSupport {

// Gives a C instance the command codes 0x40 + item, builds its code map and makes a unit of a
// product that supports every item; the unit's handle. The worker is not started.
inline uint64_t addUnitOfEveryItem(uint64_t sdk) {
    SdkContext* context = SdkHostCalls::contextOfModule(sdk);
    uint8_t codes[UnitItem::Count];
    for (uint64_t item = 0; item < UnitItem::Count; ++item) {
        codes[item] = static_cast<uint8_t>(0x40 + item);
        kvIotSdk_set(sdk, item, codes[item]);
    }
    context->module->init();
    context->module->addProduct(1, ProductKind::Commands, sizeof(codes), codes, 0x0100);
    return context->tools->createFlashUnit(1, 2, 3, 1, 1, 0, 0)->handle;
}

} // namespace iotSdk::testSupport

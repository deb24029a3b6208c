#pragma once

#include <cstdint>

#include "sdk/base/ModuleOption.h"
#include "sdk/model/SdkFlashUnit.h"
#include "sdk/protocol/SdkTarvexModule.h"

namespace iotSdk::testSupport {

// The radio protocol's option bytes of the recording-link fixtures: item i has the command
// code 0x20 + i, parameter bytes carry the high bit.
constexpr uint8_t kParameterBit = 0x80;
constexpr uint8_t kFiller = 0x11;
constexpr uint8_t kWriteCode = 0x57;
constexpr uint8_t kToAll = 0xF7;
constexpr uint8_t kToUnit = 0xFA;
constexpr uint8_t kNameParam = 0x3C;
constexpr uint8_t kNameOffset = 0x3D;
constexpr uint8_t codeOf(uint64_t item) { return static_cast<uint8_t>(0x20 + item); }

// Loads the codes above into the module's options.
inline void loadTestCodes(SdkTarvexModule* module) {
    for (uint64_t item = 0; item <= UnitItem::Restart; ++item) {
        module->setFlag(item, codeOf(item));
    }
    module->setFlag(ModuleOption::KvtxCmdPadding, kParameterBit);
    module->setFlag(ModuleOption::KvtxCmdFiller, kFiller);
    module->setFlag(ModuleOption::KvtxCmdWrite, kWriteCode);
    module->setFlag(ModuleOption::KvtxDirectionToAllUnits, kToAll);
    module->setFlag(ModuleOption::KvtxDirectionToSingleUnit, kToUnit);
    module->setFlag(ModuleOption::KvtxCmdFriendlyNameParam, kNameParam);
    module->setFlag(ModuleOption::KvtxCmdFriendlyNameOffset, kNameOffset);
}

} // namespace iotSdk::testSupport

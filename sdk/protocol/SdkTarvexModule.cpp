// The module's record, option table, product records and initialisation.
#include "sdk/protocol/SdkTarvexModule.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "sdk/base/SdkContext.h"
#include "sdk/base/SdkPlatform.h"
#include "sdk/model/SdkFlashUnit.h"
#include "sdk/transport/SdkTarvexInterface.h"

namespace iotSdk {

namespace {

// The host's option keys, by option index (options 21 and 22 have none).
const std::pair<const char*, int32_t> kOptionKeys[] = {
    {"KVTX_CMD_AUDIO", 0},
    {"KVTX_CMD_CHARGE_MODE", 1},
    {"KVTX_CMD_FLASH_MODE", 2},
    {"KVTX_CMD_FLASH_FSTOP", 3},
    {"KVTX_CMD_FRIENDLY_NAME", 4},
    {"KVTX_CMD_GROUP", 5},
    {"KVTX_CMD_HEAD_STATUS", 6},
    {"KVTX_CMD_MOD_FSTOP", 7},
    {"KVTX_CMD_MOD_PERCENTAGE", 8},
    {"KVTX_CMD_MOD_STATUS", 9},
    {"KVTX_CMD_CELL_STATUS", 10},
    {"KVTX_CMD_PWR_CTRL", 11},
    {"KVTX_CMD_TARVEX_STATUS", 12},
    {"KVTX_CMD_FLASH_COUNT", 13},
    {"KVTX_CMD_AUTOOFF_STATUS", 14},
    {"KVTX_CMD_TRIG", 15},
    {"KVTX_CMD_OLD_UNIT_STANDBY", 16},
    {"KVTX_CMD_RADIO_INFO", 17},
    {"KVTX_CMD_UNIT_INFO", 18},
    {"KVTX_CMD_SCAN_UNIT", 19},
    {"KVTX_CMD_WRITE_EEPROM", 20},
    {"KVTX_CMD_PADDING", 23},
    {"KVTX_CMD_FILLER", 24},
    {"KVTX_CMD_WRITE", 25},
    {"KVTX_DIRECTION_TO_ALL_UNITS", 26},
    {"KVTX_DIRECTION_TO_SINGLE_UNIT", 27},
    {"KVTX_EXTRA_ENCRYPTION", 28},
    {"KVTX_CMD_FRIENDLY_NAME_PARAM", 29},
    {"KVTX_CMD_FRIENDLY_NAME_OFFSET", 30},
};

// The host's item names.
const std::pair<const char*, int32_t> kItemKeys[] = {
    {"KVTX_CMD_AUDIO_STATUS", 0},      {"KVTX_CMD_CHARGE_MODE", 1},
    {"KVTX_CMD_FLASH_MODE", 2},        {"KVTX_CMD_FLASH_FSTOP", 3},
    {"KVTX_CMD_FRIENDLY_NAME", 4},     {"KVTX_CMD_GROUP", 5},
    {"KVTX_CMD_HEAD_STATUS", 6},       {"KVTX_CMD_LAMP_FSTOP", 7},
    {"KVTX_CMD_LAMP_PERCENTAGE", 8},   {"KVTX_CMD_LAMP_MODE", 9},
    {"KVTX_CMD_PHOTOCELL_STATUS", 10}, {"KVTX_CMD_STANDBY_STATUS", 11},
    {"KVTX_CMD_FLASH_COUNT", 13},      {"KVTX_CMD_TRIGGER", 15},
};

// The SDK's own option defaults.
const std::pair<uint64_t, uint8_t> kOptionDefaults[] = {
    {ModuleOption::SdkScanParameterA, 0},
    {32, 1},
    {ModuleOption::SdkScanParameterB, 4},
    {ModuleOption::SdkMaxRetries, 12},
    {ModuleOption::SdkBridgeSetupA, 1},
    {ModuleOption::SdkBridgeSetupB, 0x78},
    {34, 199},
};

// Options 0-22 hold the command codes of items 0-22.
constexpr uint64_t kLastItemCodeOption = 22;

void copyInto(uint8_t* field, size_t fieldSize, uint32_t length, const uint8_t* data) {
    const size_t count = std::min<size_t>(fieldSize, length);
    if (count > 0) {
        std::memcpy(field, data, count);
    }
}

} // namespace

SdkTarvexModule::SdkTarvexModule(SdkContext* context) : context(context), protocol0(context) {
    for (const auto& [index, value] : kOptionDefaults) {
        options[index].store(value);
    }
    for (const auto& [key, index] : kOptionKeys) {
        context->optionIndexByName[key] = index;
    }
    for (const auto& [key, item] : kItemKeys) {
        context->itemIdByName[key] = item;
    }
    for (const auto& [key, item] : context->itemIdByName) {
        context->itemNameById[item] = key;
    }
}

SdkTarvexModule::~SdkTarvexModule() {
    delete interfaces[0];
    delete interfaces[1];
}

// ---- DataAccessor: no item values; the flags are the option table ----

int32_t SdkTarvexModule::getValue(uint64_t, size_t*, const uint8_t**) { return 0; }

int32_t SdkTarvexModule::getRequest(uint64_t, size_t*, const uint8_t**) { return 0; }

bool SdkTarvexModule::isValueUnset(uint64_t) { return false; }

bool SdkTarvexModule::isRequestUnset(uint64_t) { return false; }

int32_t SdkTarvexModule::setValue(uint64_t, size_t, const uint8_t*) { return 0; }

int32_t SdkTarvexModule::setRequest(uint64_t, size_t, const uint8_t*) { return 0; }

void SdkTarvexModule::releaseValue(uint64_t) {}

void SdkTarvexModule::releaseRequest(uint64_t) {}

uint8_t SdkTarvexModule::getFlag(uint64_t index) {
    return index < ModuleOption::Count ? options[index].load() : 0;
}

void SdkTarvexModule::setFlag(uint64_t index, uint8_t value) {
    if (index < ModuleOption::Count) {
        options[index].store(value);
        if (index <= ModuleOption::KvtxCmdFriendlyNameOffset) {
            commandBlocks.codesChanged(); // a protocol code: the report walk reads them again
        }
    }
}

// ---- Initialisation ----

int32_t SdkTarvexModule::init() {
    // Rebuilt from the current options, so a repeated start drops codes the host has changed.
    // Where options share a code, the highest index wins.
    itemByCode.clear();
    for (uint64_t item = 0; item <= kLastItemCodeOption; ++item) {
        itemByCode[options[item].load()] = item;
    }
    // The transports are made once; a repeated start opens the same ones again.
    SdkPlatform* platform = context->platform;
    if (platform != nullptr) {
        if (interfaces[0] == nullptr) {
            interfaces[0] = platform->createUsbInterface();
        } else {
            interfaces[0]->open();
        }
        if (interfaces[1] == nullptr) {
            interfaces[1] = platform->createBleInterface();
        } else {
            interfaces[1]->open();
        }
        platform->selectUsbLink();
    }
    return 0;
}

bool SdkTarvexModule::isSupported(uint64_t item, SdkFlashUnit* unit) {
    return unit != nullptr && unit->isSupported(item);
}

bool SdkTarvexModule::isParameterByte(uint8_t byte) {
    return byte == 0 || (byte & options[ModuleOption::KvtxCmdPadding].load()) != 0;
}

const ProductRecord* SdkTarvexModule::productRecord(uint32_t productId) {
    auto found = products.find(productId);
    return found != products.end() ? &found->second : nullptr;
}

bool SdkTarvexModule::itemOfCode(uint8_t commandCode, uint64_t* item) {
    auto entry = itemByCode.find(commandCode);
    if (entry == itemByCode.end()) {
        return false;
    }
    *item = entry->second;
    return true;
}

std::vector<std::pair<uint32_t, std::string>> SdkTarvexModule::bleProductNames() {
    std::vector<std::pair<uint32_t, std::string>> names;
    std::lock_guard<std::mutex> lock(productsMutex);
    for (const auto& [productId, record] : products) {
        if (!record.names[0].empty()) {
            names.emplace_back(productId, std::string(record.names[0]));
        }
    }
    return names;
}

bool SdkTarvexModule::answersSummary(SdkFlashUnit* unit, uint32_t itemCount, uint8_t commandCode) {
    // This family answers the summary query with the modelling-lamp percentage alone.
    constexpr uint8_t kFamilyPercentageSummary = 4;
    if (itemCount >= 2) {
        return true;
    }
    return unit != nullptr && unit->getFlag(UnitAttribute::Family) == kFamilyPercentageSummary &&
           commandCode == getFlag(ModuleOption::KvtxCmdModPercentage);
}

SdkTarvexInterface* SdkTarvexModule::activeInterface() {
    const int32_t link = activeLink.load();
    return link == 0 || link == 1 ? interfaces[static_cast<size_t>(link)] : nullptr;
}

// ---- Product records ----

void SdkTarvexModule::addProduct(uint32_t productId, int32_t kind, uint32_t length,
                                 const uint8_t* data, uint32_t key) {
    if (kind < ProductKind::Descriptor || kind > ProductKind::HostBytesB ||
        (data == nullptr && length > 0)) {
        return;
    }
    if (kind == ProductKind::Commands) {
        if (length == 0) {
            return; // nothing to append: no record and no version entry
        }
        std::vector<uint8_t> codes(data, data + length);
        std::lock_guard<std::mutex> lock(productsMutex);
        std::vector<uint8_t>& list =
            products[productId].commandsByVersion[static_cast<int32_t>(key)];
        list.insert(list.end(), codes.begin(), codes.end());
        return;
    }
    std::lock_guard<std::mutex> lock(productsMutex);
    ProductRecord& record = products[productId];
    switch (kind) {
    case ProductKind::Descriptor:
        copyInto(record.descriptor.data(), record.descriptor.size(), length, data);
        break;
    case ProductKind::HostBytesA:
        copyInto(record.hostBytesA.data(), record.hostBytesA.size(), length, data);
        break;
    case ProductKind::DefaultName:
        copyInto(record.defaultName.data(), record.defaultName.size(), length, data);
        break;
    case ProductKind::BleName:
    case ProductKind::SecondName:
        record.names[kind == ProductKind::BleName ? 0 : 1] =
            length > 0 ? std::string(reinterpret_cast<const char*>(data), length) : std::string();
        break;
    case ProductKind::HostBytesB:
        copyInto(record.hostBytesB.data(), record.hostBytesB.size(), length, data);
        break;
    default:
        break;
    }
}

} // namespace iotSdk

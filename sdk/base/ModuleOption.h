#pragma once

#include <cstdint>

#include "korvane/kvIotSdkCodes.h"

namespace iotSdk {

// Index into the module's 53 option bytes. 0-22 are the command codes of the items (option i is
// the code of item i); the host loads 0-30, the SDK owns 31-52.
namespace ModuleOption {
constexpr uint64_t KvtxCmdAudio = KV_OPTION_CMD_AUDIO;
constexpr uint64_t KvtxCmdChargeMode = KV_OPTION_CMD_CHARGE_MODE;
constexpr uint64_t KvtxCmdFlashMode = KV_OPTION_CMD_FLASH_MODE;
constexpr uint64_t KvtxCmdFlashFstop = KV_OPTION_CMD_FLASH_FSTOP;
constexpr uint64_t KvtxCmdFriendlyName = KV_OPTION_CMD_FRIENDLY_NAME;
constexpr uint64_t KvtxCmdGroup = KV_OPTION_CMD_GROUP;
constexpr uint64_t KvtxCmdHeadStatus = KV_OPTION_CMD_HEAD_STATUS;
constexpr uint64_t KvtxCmdModFstop = KV_OPTION_CMD_MOD_FSTOP;
constexpr uint64_t KvtxCmdModPercentage = KV_OPTION_CMD_MOD_PERCENTAGE;
constexpr uint64_t KvtxCmdModStatus = KV_OPTION_CMD_MOD_STATUS;
constexpr uint64_t KvtxCmdCellStatus = KV_OPTION_CMD_CELL_STATUS;
constexpr uint64_t KvtxCmdPwrCtrl = KV_OPTION_CMD_PWR_CTRL;
constexpr uint64_t KvtxCmdTarvexStatus = KV_OPTION_CMD_TARVEX_STATUS;
constexpr uint64_t KvtxCmdFlashCount = KV_OPTION_CMD_FLASH_COUNT;
constexpr uint64_t KvtxCmdAutooffStatus = KV_OPTION_CMD_AUTOOFF_STATUS;
constexpr uint64_t KvtxCmdTrig = KV_OPTION_CMD_TRIG;
constexpr uint64_t KvtxCmdOldUnitStandby = KV_OPTION_CMD_OLD_UNIT_STANDBY;
constexpr uint64_t KvtxCmdRadioInfo = KV_OPTION_CMD_RADIO_INFO;
constexpr uint64_t KvtxCmdUnitInfo = KV_OPTION_CMD_UNIT_INFO;
constexpr uint64_t KvtxCmdScanUnit = KV_OPTION_CMD_SCAN_UNIT;
constexpr uint64_t KvtxCmdWriteEeprom = KV_OPTION_CMD_WRITE_EEPROM;
constexpr uint64_t AddressCode = KV_OPTION_ADDRESS_CODE;
constexpr uint64_t RestartCode = KV_OPTION_RESTART_CODE;
constexpr uint64_t KvtxCmdPadding = KV_OPTION_CMD_PADDING;
constexpr uint64_t KvtxCmdFiller = KV_OPTION_CMD_FILLER;
constexpr uint64_t KvtxCmdWrite = KV_OPTION_CMD_WRITE;
constexpr uint64_t KvtxDirectionToAllUnits = KV_OPTION_DIRECTION_TO_ALL_UNITS;
constexpr uint64_t KvtxDirectionToSingleUnit = KV_OPTION_DIRECTION_TO_SINGLE_UNIT;
constexpr uint64_t KvtxExtraEncryption = KV_OPTION_EXTRA_ENCRYPTION;
constexpr uint64_t KvtxCmdFriendlyNameParam = KV_OPTION_CMD_FRIENDLY_NAME_PARAM;
constexpr uint64_t KvtxCmdFriendlyNameOffset = KV_OPTION_CMD_FRIENDLY_NAME_OFFSET;
constexpr uint64_t HostCount = KV_OPTION_HOST_COUNT;
constexpr uint64_t SdkScanParameterA = KV_OPTION_SDK_SCAN_PARAMETER_A;
constexpr uint64_t SdkScanParameterB = KV_OPTION_SDK_SCAN_PARAMETER_B;
constexpr uint64_t SdkScanChannel = KV_OPTION_SDK_SCAN_CHANNEL;
constexpr uint64_t SdkMaxRetries = KV_OPTION_SDK_MAX_RETRIES;
constexpr uint64_t SdkBridgeSetupA = KV_OPTION_SDK_BRIDGE_SETUP_A;
constexpr uint64_t SdkBridgeSetupB = KV_OPTION_SDK_BRIDGE_SETUP_B;
constexpr uint64_t SdkSweepRequest = KV_OPTION_SDK_SWEEP_REQUEST;
constexpr uint64_t SdkSweepProgress = KV_OPTION_SDK_SWEEP_PROGRESS;
constexpr uint64_t SdkContinuousSweep = KV_OPTION_SDK_CONTINUOUS_SWEEP;
constexpr uint64_t SdkLinkQuality = KV_OPTION_SDK_LINK_QUALITY;
constexpr uint64_t SdkSweepPaused = KV_OPTION_SDK_SWEEP_PAUSED;
constexpr uint64_t SdkBridgeIdentity = KV_OPTION_SDK_BRIDGE_IDENTITY; // four bytes, 48-51
constexpr uint64_t SdkBridgeStatus = KV_OPTION_SDK_BRIDGE_STATUS;
constexpr uint64_t Count = KV_OPTION_COUNT;
} // namespace ModuleOption

} // namespace iotSdk

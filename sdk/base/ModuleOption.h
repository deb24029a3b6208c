#pragma once

#include <cstdint>

namespace iotSdk {

// Index into the module's 53 option bytes. 0-22 are the command codes of the items (option i is
// the code of item i); the host loads 0-30, the SDK owns 31-52.
namespace ModuleOption {
constexpr uint64_t KvtxCmdAudio = 0;
constexpr uint64_t KvtxCmdChargeMode = 1;
constexpr uint64_t KvtxCmdFlashMode = 2;
constexpr uint64_t KvtxCmdFlashFstop = 3;
constexpr uint64_t KvtxCmdFriendlyName = 4;
constexpr uint64_t KvtxCmdGroup = 5;
constexpr uint64_t KvtxCmdHeadStatus = 6;
constexpr uint64_t KvtxCmdModFstop = 7;
constexpr uint64_t KvtxCmdModPercentage = 8;
constexpr uint64_t KvtxCmdModStatus = 9;
constexpr uint64_t KvtxCmdCellStatus = 10;
constexpr uint64_t KvtxCmdPwrCtrl = 11;
constexpr uint64_t KvtxCmdTarvexStatus = 12;
constexpr uint64_t KvtxCmdFlashCount = 13;
constexpr uint64_t KvtxCmdAutooffStatus = 14;
constexpr uint64_t KvtxCmdTrig = 15;
constexpr uint64_t KvtxCmdOldUnitStandby = 16;
constexpr uint64_t KvtxCmdRadioInfo = 17;
constexpr uint64_t KvtxCmdUnitInfo = 18;
constexpr uint64_t KvtxCmdScanUnit = 19;
constexpr uint64_t KvtxCmdWriteEeprom = 20;
constexpr uint64_t AddressCode = 21;
constexpr uint64_t RestartCode = 22;
constexpr uint64_t KvtxCmdPadding = 23;
constexpr uint64_t KvtxCmdFiller = 24;
constexpr uint64_t KvtxCmdWrite = 25;
constexpr uint64_t KvtxDirectionToAllUnits = 26;
constexpr uint64_t KvtxDirectionToSingleUnit = 27;
constexpr uint64_t KvtxExtraEncryption = 28;
constexpr uint64_t KvtxCmdFriendlyNameParam = 29;
constexpr uint64_t KvtxCmdFriendlyNameOffset = 30;
constexpr uint64_t SdkScanParameterA = 31;
constexpr uint64_t SdkScanParameterB = 33;
constexpr uint64_t SdkScanChannel = 35;
constexpr uint64_t SdkMaxRetries = 38;
constexpr uint64_t SdkBridgeSetupA = 39;
constexpr uint64_t SdkBridgeSetupB = 40;
constexpr uint64_t SdkSweepRequest = 43;
constexpr uint64_t SdkSweepProgress = 44;
constexpr uint64_t SdkContinuousSweep = 45;
constexpr uint64_t SdkLinkQuality = 46;
constexpr uint64_t SdkSweepPaused = 47;
constexpr uint64_t SdkBridgeIdentity = 48; // four bytes, 48-51
constexpr uint64_t SdkBridgeStatus = 52;
constexpr uint64_t Count = 53;
} // namespace ModuleOption

} // namespace iotSdk

#pragma once

#include <cstdint>

namespace iotBtWindows {

// Kinds of the tasks that cross between the core library and this one (OpTask::kind).
enum class OpKind : int32_t {
    Init = 4,
    Insert = 6,
    Scan = 7,
    Status = 8,
};

// Codes of OpKind::Init.
enum class InitStep : int32_t {
    Start = 6,
    RestartScan = 11,
    DisconnectBridge = 14,
};

// Codes of OpKind::Insert.
enum class InsertKind : int32_t {
    BridgeFound = 2,
    BridgeRegistered = 3,
    SetHostId = 4,
};

// Codes of OpKind::Scan.
enum class ScanStep : int32_t {
    ConnectRequest = 1,
    DeviceReady = 2,
    DiscoveryDone = 3,
    BridgeConnected = 4,
};

// Codes of OpKind::Status.
enum class StatusKind : int32_t {
    BridgeStatus = 2,
};

// Results of the exports, with the core library's meaning.
enum OpStatus : int32_t {
    OpStatusOk = 0,
    OpStatusSizeDiffers = 2,
    OpStatusNullHandle = 3,
    OpStatusUnsupported = 4,
};

template <typename Code>
constexpr int32_t code(Code value) {
    return static_cast<int32_t>(value);
}

} // namespace iotBtWindows

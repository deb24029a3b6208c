#pragma once

#include <cstdint>

namespace iotSdk {

// Values of Task::type and of the type of a task message.
enum class TaskType : uint32_t {
    ConfigReceive = 0,
    ConfigUpdate = 1,
    ConfigWrite = 2,
    ConfigValidate = 3,
    Init = 4,
    Insert = 6,
    Scan = 7,
    Status = 8,
    Trigger = 9,
    ItemChanged = 12, // only as the type of a host message
};

// Subtypes of TaskType::Init.
enum class InitStep : uint32_t {
    Start = 6,
    ConnectUsbBridge = 7,
    RestartScan = 11,
    UnitFirstContact = 13,
    DisconnectBridge = 14,
};

// Subtypes of TaskType::Insert.
enum class InsertKind : uint32_t {
    UnitFound = 0,
    BridgeFound = 2,
    BridgeRegistered = 3,
    SetHostId = 4,
    BridgeAvailable = 5,
};

// Subtypes of TaskType::Scan; 5 to 8 are the worker's persistent broadcast tasks.
enum class ScanStep : uint32_t {
    SelectBridge = 0,
    ConnectRequest = 1,
    DeviceReady = 2,
    DiscoveryDone = 3,
    BridgeConnected = 4,
    BroadcastStatus = 5,
    BroadcastStatusAndRewrite = 6,
    FirstScanBroadcast = 7,
    SecondScanBroadcast = 8,
};

// Subtypes of TaskType::Status.
enum class StatusKind : uint32_t {
    PollStatus = 1,
    BridgeStatus = 2,
};

constexpr uint32_t code(TaskType v) { return static_cast<uint32_t>(v); }
constexpr uint32_t code(InitStep v) { return static_cast<uint32_t>(v); }
constexpr uint32_t code(InsertKind v) { return static_cast<uint32_t>(v); }
constexpr uint32_t code(ScanStep v) { return static_cast<uint32_t>(v); }
constexpr uint32_t code(StatusKind v) { return static_cast<uint32_t>(v); }

// Command index of every scan task: the option index of the scan-unit command.
constexpr int32_t kScanUnitCommandIndex = 19;

} // namespace iotSdk

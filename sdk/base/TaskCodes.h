#pragma once

#include <cstdint>

#include "korvane/kvIotSdkCodes.h"

namespace iotSdk {

// Values of Task::type and of the type of a task message.
enum class TaskType : uint32_t {
    ConfigReceive = KV_TASKTYPE_RECEIVE,
    ConfigUpdate = KV_TASKTYPE_UPDATE,
    ConfigWrite = KV_TASKTYPE_WRITE,
    ConfigValidate = KV_TASKTYPE_VALIDATE,
    Init = KV_TASKTYPE_INIT,
    Insert = KV_TASKTYPE_INSERT,
    Scan = KV_TASKTYPE_SCAN,
    Status = KV_TASKTYPE_STATUS,
    Trigger = KV_TASKTYPE_TRIGGER,
    ItemChanged = KV_TASKTYPE_ITEM_CHANGED, // only as the type of a host message
};

// Subtypes of TaskType::Init.
enum class InitStep : uint32_t {
    Start = KV_INITSTEP_START,
    ConnectUsbBridge = KV_INITSTEP_CONNECT_USB_BRIDGE,
    RestartScan = KV_INITSTEP_RESTART_SCAN,
    UnitFirstContact = KV_INITSTEP_UNIT_FIRST_CONTACT,
    DisconnectBridge = KV_INITSTEP_DISCONNECT_BRIDGE,
};

// Subtypes of TaskType::Insert.
enum class InsertKind : uint32_t {
    UnitFound = KV_INSERTKIND_UNIT_FOUND,
    BridgeFound = KV_INSERTKIND_BRIDGE_FOUND,
    BridgeRegistered = KV_INSERTKIND_BRIDGE_REGISTERED,
    SetHostId = KV_INSERTKIND_SET_HOST_ID,
    BridgeAvailable = KV_INSERTKIND_BRIDGE_AVAILABLE,
};

// Subtypes of TaskType::Scan; 5 to 8 are the worker's persistent broadcast tasks.
enum class ScanStep : uint32_t {
    SelectBridge = KV_SCANSTEP_SELECT_BRIDGE,
    ConnectRequest = KV_SCANSTEP_CONNECT_REQUEST,
    DeviceReady = KV_SCANSTEP_DEVICE_READY,
    DiscoveryDone = KV_SCANSTEP_DISCOVERY_DONE,
    BridgeConnected = KV_SCANSTEP_BRIDGE_CONNECTED,
    BroadcastStatus = KV_SCANSTEP_BROADCAST_STATUS,
    BroadcastStatusAndRewrite = KV_SCANSTEP_BROADCAST_STATUS_AND_REWRITE,
    FirstScanBroadcast = KV_SCANSTEP_FIRST_SCAN_BROADCAST,
    SecondScanBroadcast = KV_SCANSTEP_SECOND_SCAN_BROADCAST,
};

// Subtypes of TaskType::Status.
enum class StatusKind : uint32_t {
    PollStatus = KV_STATUSKIND_POLL_STATUS,
    BridgeStatus = KV_STATUSKIND_BRIDGE_STATUS,
};

constexpr uint32_t code(TaskType v) { return static_cast<uint32_t>(v); }
constexpr uint32_t code(InitStep v) { return static_cast<uint32_t>(v); }
constexpr uint32_t code(InsertKind v) { return static_cast<uint32_t>(v); }
constexpr uint32_t code(ScanStep v) { return static_cast<uint32_t>(v); }
constexpr uint32_t code(StatusKind v) { return static_cast<uint32_t>(v); }

// Command index of every scan task: the option index of the scan-unit command.
constexpr int32_t kScanUnitCommandIndex = KV_OPTION_CMD_SCAN_UNIT;

} // namespace iotSdk

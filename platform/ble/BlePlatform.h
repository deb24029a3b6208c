#pragma once

// The whole Bluetooth LE platform layer (see BleTypes.h for its ABI and threading).

#include "platform/ble/AsyncOperation.h"
#include "platform/ble/BleTypes.h"
#include "platform/ble/BluetoothLEAdvertisementWatcher.h"
#include "platform/ble/BluetoothLEDevice.h"
#include "platform/ble/DeviceInformation.h"
#include "platform/ble/DeviceWatcher.h"
#include "platform/ble/EndLookups.h"
#include "platform/ble/GattCharacteristic.h"
#include "platform/ble/GattDeviceService.h"

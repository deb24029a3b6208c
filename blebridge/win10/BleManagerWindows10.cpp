#include "blebridge/win10/BleManagerWindows10.h"

#include "blebridge/win10/BleDelegateWindows10.h"

namespace iotBtWindows {

BleManagerWindows10::BleManagerWindows10(BleContext* context)
    : BleManager(context), delegate(std::make_shared<BleDelegateWindows10>(context)) {}

BleManagerWindows10::~BleManagerWindows10() = default;

void BleManagerWindows10::startScan() { delegate->start(); }

void BleManagerWindows10::stopScan() { delegate->stop(); }

} // namespace iotBtWindows

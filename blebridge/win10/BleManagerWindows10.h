#pragma once

#include <memory>

#include "blebridge/core/BleManager.h"

namespace iotBtWindows {

class BleDelegateWindows10;

// Discovery by advertisement: starts and stops the delegate's watcher.
class BleManagerWindows10 : public BleManager {
public:
    explicit BleManagerWindows10(BleContext* context);
    ~BleManagerWindows10() override;

    void startScan() override;
    void stopScan() override;

    std::shared_ptr<BleDelegateWindows10> delegate;
};

} // namespace iotBtWindows

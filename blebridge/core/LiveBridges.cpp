#include "blebridge/core/LiveBridges.h"

#include <mutex>
#include <unordered_set>

#include "blebridge/core/BridgeDevice.h"

namespace iotBtWindows {

namespace {

struct Registry {
    std::mutex mutex;
    std::unordered_set<const void*> bridges;
};

Registry& registry() {
    // Never destroyed: bridge objects outlive static destruction.
    static Registry* instance = new Registry();
    return *instance;
}

} // namespace

void LiveBridges::add(BridgeDevice* bridge) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.bridges.insert(bridge);
}

void LiveBridges::remove(BridgeDevice* bridge) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.bridges.erase(bridge);
}

BridgeDevice* LiveBridges::find(const void* pointer) {
    if (pointer == nullptr) {
        return nullptr;
    }
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.bridges.count(pointer) != 0 ? static_cast<BridgeDevice*>(const_cast<void*>(pointer))
                                         : nullptr;
}

BridgeDevice* LiveBridges::find(const void* pointer, const BleContext* context) {
    BridgeDevice* bridge = find(pointer);
    return bridge != nullptr && bridge->context == context ? bridge : nullptr;
}

} // namespace iotBtWindows

#include "blebridge/core/LiveBridges.h"

#include <mutex>
#include <unordered_map>

namespace iotBtWindows {

namespace {

// Each live bridge with its library instance.
struct Registry {
    std::mutex mutex;
    std::unordered_map<const void*, const BleContext*> bridges;
};

Registry& registry() {
    // Never destroyed: bridge objects outlive static destruction.
    static Registry* instance = new Registry();
    return *instance;
}

// The live bridge the pointer names, and its library instance in *context; null when none.
BridgeDevice* live(const void* pointer, const BleContext** context) {
    if (pointer == nullptr) {
        return nullptr;
    }
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    const auto found = r.bridges.find(pointer);
    if (found == r.bridges.end()) {
        return nullptr;
    }
    *context = found->second;
    return static_cast<BridgeDevice*>(const_cast<void*>(pointer));
}

} // namespace

void LiveBridges::add(BridgeDevice* bridge, const BleContext* context) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.bridges[bridge] = context;
}

void LiveBridges::remove(BridgeDevice* bridge) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.bridges.erase(bridge);
}

BridgeDevice* LiveBridges::find(const void* pointer) {
    const BleContext* context = nullptr;
    return live(pointer, &context);
}

BridgeDevice* LiveBridges::find(const void* pointer, const BleContext* context) {
    const BleContext* owner = nullptr;
    BridgeDevice* bridge = live(pointer, &owner);
    return owner == context ? bridge : nullptr;
}

} // namespace iotBtWindows

#pragma once

#include <cstdint>
#include <map>
#include <shared_mutex>
#include <vector>

namespace iotSdk {

struct SdkContext;
class SdkTarvexModule;
class SdkFlashUnit;
class SdkBridgeDevice;

enum class HandleKind : uint8_t { Module, Unit, Bridge };

// Every handle the SDK gives out (SDK, unit and bridge objects), with its instance. Handles
// from the host or from a task's arguments are looked up here before they are used, so a stale
// or foreign value is treated like a null handle instead of being dereferenced.
class SdkHandleRegistry {
public:
    static SdkHandleRegistry& instance();

    void add(const void* object, HandleKind kind, SdkContext* context);
    void remove(const void* object);

    // The instance of any known handle; null otherwise.
    SdkContext* contextOf(uint64_t handle) const;
    bool isKind(uint64_t handle, HandleKind kind) const;

    SdkTarvexModule* module(uint64_t handle) const;
    // A unit or bridge known to the registry; with a context, only one of that instance.
    SdkFlashUnit* unit(int64_t handle, const SdkContext* context = nullptr) const;
    SdkBridgeDevice* bridge(int64_t handle, const SdkContext* context = nullptr) const;

    // Forgets every handle of the instance and returns the units and bridges it had.
    void releaseContext(SdkContext* context, std::vector<SdkFlashUnit*>* units,
                        std::vector<SdkBridgeDevice*>* bridges);

private:
    struct Entry {
        HandleKind kind;
        SdkContext* context;
    };
    const Entry* find(uint64_t handle) const;
    // The object behind a handle of the kind (and, with a context, of that instance); null
    // otherwise.
    void* lookup(int64_t handle, HandleKind kind, const SdkContext* context) const;

    mutable std::shared_mutex mutex;
    std::map<uint64_t, Entry> entries;
};

} // namespace iotSdk

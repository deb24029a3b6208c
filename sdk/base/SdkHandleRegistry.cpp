#include "sdk/base/SdkHandleRegistry.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "sdk/base/SdkContext.h"

namespace iotSdk {

namespace {
uint64_t keyOf(const void* object) {
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(object));
}
} // namespace

SdkHandleRegistry& SdkHandleRegistry::instance() {
    // Never destroyed: a Java host's worker thread runs until the process ends and may still
    // look handles up while static objects are torn down.
    static SdkHandleRegistry* registry = new SdkHandleRegistry();
    return *registry;
}

void SdkHandleRegistry::add(const void* object, HandleKind kind, SdkContext* context) {
    if (object == nullptr) {
        return;
    }
    std::unique_lock lock(mutex);
    entries[keyOf(object)] = Entry{kind, context};
}

void SdkHandleRegistry::remove(const void* object) {
    std::unique_lock lock(mutex);
    entries.erase(keyOf(object));
}

const SdkHandleRegistry::Entry* SdkHandleRegistry::find(uint64_t handle) const {
    auto it = entries.find(handle);
    return it == entries.end() ? nullptr : &it->second;
}

SdkHandleLease SdkHandleRegistry::enter(uint64_t handle) const {
    std::shared_lock lock(mutex);
    const Entry* entry = find(handle);
    if (entry == nullptr || entry->context->retired) {
        return SdkHandleLease();
    }
    // Counted while the lock is held: a release that retires the instance afterwards sees it.
    entry->context->callsInside.fetch_add(1, std::memory_order_relaxed);
    return SdkHandleLease(entry->context, reinterpret_cast<void*>(static_cast<uintptr_t>(handle)),
                          entry->kind);
}

bool SdkHandleRegistry::retire(SdkContext* context) {
    std::unique_lock lock(mutex);
    if (context->retired) {
        return false;
    }
    context->retired = true;
    return true;
}

SdkContext* SdkHandleRegistry::retireModule(uint64_t handle) {
    std::unique_lock lock(mutex);
    const Entry* entry = find(handle);
    if (entry == nullptr || entry->kind != HandleKind::Module || entry->context->retired) {
        return nullptr;
    }
    entry->context->retired = true;
    return entry->context;
}

void SdkHandleRegistry::waitUntilLeft(const SdkContext* context) {
    // Export calls are short (a queue push, a value copy, at most one synchronous task), and a
    // release is rare: a short poll keeps the calls themselves free of any signalling.
    while (context->callsInside.load(std::memory_order_acquire) != 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool SdkHandleRegistry::isKind(uint64_t handle, HandleKind kind) const {
    std::shared_lock lock(mutex);
    const Entry* entry = find(handle);
    return entry != nullptr && entry->kind == kind;
}

SdkTarvexModule* SdkHandleRegistry::module(uint64_t handle) const {
    return isKind(handle, HandleKind::Module)
               ? reinterpret_cast<SdkTarvexModule*>(static_cast<uintptr_t>(handle))
               : nullptr;
}

void* SdkHandleRegistry::lookup(int64_t handle, HandleKind kind, const SdkContext* context) const {
    std::shared_lock lock(mutex);
    const Entry* entry = find(static_cast<uint64_t>(handle));
    if (entry == nullptr || entry->kind != kind ||
        (context != nullptr && entry->context != context)) {
        return nullptr;
    }
    return reinterpret_cast<void*>(static_cast<uintptr_t>(handle));
}

SdkFlashUnit* SdkHandleRegistry::unit(int64_t handle, const SdkContext* context) const {
    return static_cast<SdkFlashUnit*>(lookup(handle, HandleKind::Unit, context));
}

SdkBridgeDevice* SdkHandleRegistry::bridge(int64_t handle, const SdkContext* context) const {
    return static_cast<SdkBridgeDevice*>(lookup(handle, HandleKind::Bridge, context));
}

void SdkHandleRegistry::releaseContext(SdkContext* context, std::vector<SdkFlashUnit*>* units,
                                       std::vector<SdkBridgeDevice*>* bridges) {
    std::unique_lock lock(mutex);
    for (auto it = entries.begin(); it != entries.end();) {
        if (it->second.context != context) {
            ++it;
            continue;
        }
        const uintptr_t address = static_cast<uintptr_t>(it->first);
        if (it->second.kind == HandleKind::Unit && units != nullptr) {
            units->push_back(reinterpret_cast<SdkFlashUnit*>(address));
        } else if (it->second.kind == HandleKind::Bridge && bridges != nullptr) {
            bridges->push_back(reinterpret_cast<SdkBridgeDevice*>(address));
        }
        it = entries.erase(it);
    }
}

} // namespace iotSdk

#include "sim/bluez/SimBluezDevice.h"

#include <cstdio>
#include <string_view>

#include "platform/ble/bluez/BluezAddress.h"
#include "sim/bluez/SimBluezFace.h"
#include "sim/studio/SimStudio.h"
#include "wire/BridgeUuids.h"

namespace iotSdk::sim {

namespace {

using iotSdk::BridgeUuids;

constexpr const char* kDeviceInterface = "org.bluez.Device1";
constexpr const char* kServiceInterface = "org.bluez.GattService1";
constexpr const char* kCharacteristicInterface = "org.bluez.GattCharacteristic1";
constexpr const char* kDescriptorInterface = "org.bluez.GattDescriptor1";
constexpr const char* kGenericAccess = "00001800-0000-1000-8000-00805f9b34fb";
constexpr const char* kGenericAttribute = "00001801-0000-1000-8000-00805f9b34fb";
constexpr const char* kClientConfiguration = "00002902-0000-1000-8000-00805f9b34fb";
constexpr const char* kFailed = "org.bluez.Error.Failed";
constexpr const char* kNotPermitted = "org.bluez.Error.NotPermitted";
constexpr const char* kInProgress = "org.bluez.Error.InProgress";
// The attribute handles of the bridge's GATT table, as the objects' names carry them.
constexpr uint16_t kServiceHandle = 0x0010;
constexpr uint16_t kWriteHandle = 0x0011;
constexpr uint16_t kNotifyHandle = 0x0013;
constexpr uint16_t kDescriptorHandle = 0x0015;
constexpr uint16_t kMtu = 247;
constexpr int16_t kRssi = -52;
constexpr uint64_t kFlags = SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE;

SimBluezDevice& self(void* device) { return *static_cast<SimBluezDevice*>(device); }

SimStudio& studio() { return SimStudio::instance(); }

std::string handleName(const char* kind, uint16_t handle) {
    char text[16] = {};
    std::snprintf(text, sizeof(text), "%s%04x", kind, handle);
    return text;
}

int appendBytes(sd_bus_message* reply, const std::vector<uint8_t>& bytes) {
    return sd_bus_message_append_array(reply, 'y', bytes.data(), bytes.size());
}

// Answers a call that waited; the reference taken for it is dropped.
void answer(sd_bus_message* call, const char* errorName, const char* message) {
    if (errorName == nullptr) {
        sd_bus_reply_method_return(call, "");
    } else {
        sd_bus_error error = SD_BUS_ERROR_MAKE_CONST(errorName, message);
        sd_bus_reply_method_error(call, &error);
    }
    sd_bus_message_unref(call);
}

// The error a failed GATT operation of the studio gives, or null for success.
const char* errorOf(SimGattOutcome outcome) {
    switch (outcome) {
    case SimGattOutcome::Success:
        return nullptr;
    case SimGattOutcome::Error:
        return kNotPermitted;
    case SimGattOutcome::Failed:
    case SimGattOutcome::Unreachable:
        break;
    }
    return kFailed;
}

const char* messageOf(SimGattOutcome outcome) {
    switch (outcome) {
    case SimGattOutcome::Success:
        return "";
    case SimGattOutcome::Error:
        return "Not permitted";
    case SimGattOutcome::Failed:
        return "Operation failed with ATT error: 0x0e";
    case SimGattOutcome::Unreachable:
        break;
    }
    return "Not connected";
}

} // namespace

SimBluezDevice::SimBluezDevice(SimBluezFace& face, uint64_t address, std::string name)
    : face(face), address_(address), path_(pathOf(address)), name_(std::move(name)) {
    servicePath = path_ + "/" + handleName("service", kServiceHandle);
    writePath = servicePath + "/" + handleName("char", kWriteHandle);
    notifyPath = servicePath + "/" + handleName("char", kNotifyHandle);
    descriptorPath = notifyPath + "/" + handleName("desc", kDescriptorHandle);
}

SimBluezDevice::~SimBluezDevice() {
    for (auto& [path, slot] : serviceObjects) {
        sd_bus_slot_unref(slot);
    }
    sd_bus_slot_unref(deviceSlot);
    for (sd_bus_message* call : pendingConnects) {
        sd_bus_message_unref(call);
    }
}

std::string SimBluezDevice::addressText(uint64_t address) {
    return iotBtWindows::ble::bluez::addressText(address);
}

std::string SimBluezDevice::pathOf(uint64_t address) {
    std::string text = addressText(address);
    for (char& c : text) {
        if (c == ':') {
            c = '_';
        }
    }
    return std::string(SimBluezFace::kAdapterPath) + "/dev_" + text;
}

int SimBluezDevice::deviceProperty(sd_bus*, const char*, const char*, const char* property,
                                   sd_bus_message* reply, void* device, sd_bus_error*) {
    SimBluezDevice& that = self(device);
    const std::string_view name = property;
    if (name == "Address") {
        return sd_bus_message_append(reply, "s", addressText(that.address_).c_str());
    }
    if (name == "AddressType") {
        // The two top bits set: a static random address.
        return sd_bus_message_append(reply, "s", (that.address_ >> 46) == 3 ? "random" : "public");
    }
    if (name == "Name" || name == "Alias") {
        return sd_bus_message_append(reply, "s", that.name_.c_str());
    }
    if (name == "RSSI") {
        return sd_bus_message_append(reply, "n", that.rssi);
    }
    if (name == "Connected") {
        return sd_bus_message_append(reply, "b", that.isConnected ? 1 : 0);
    }
    if (name == "ServicesResolved") {
        return sd_bus_message_append(reply, "b", that.servicesResolved ? 1 : 0);
    }
    if (name == "UUIDs") {
        // Advertised: the bridge service; resolved: every primary service of its table.
        if (that.servicesResolved) {
            return sd_bus_message_append(reply, "as", 3, kGenericAccess, kGenericAttribute,
                                         BridgeUuids::kService);
        }
        return sd_bus_message_append(reply, "as", 1, BridgeUuids::kService);
    }
    if (name == "Adapter") {
        return sd_bus_message_append(reply, "o", SimBluezFace::kAdapterPath);
    }
    return sd_bus_message_append(reply, "b", 0); // Paired, Bonded, Trusted, Blocked, ...
}

int SimBluezDevice::gattProperty(sd_bus*, const char* path, const char*, const char* property,
                                 sd_bus_message* reply, void* device, sd_bus_error*) {
    SimBluezDevice& that = self(device);
    const std::string_view at = path;
    const std::string_view name = property;
    const bool service = at == that.servicePath;
    const bool write = at == that.writePath;
    const bool descriptor = at == that.descriptorPath;
    if (name == "UUID") {
        return sd_bus_message_append(reply, "s",
                                     service      ? BridgeUuids::kService
                                     : write      ? BridgeUuids::kWriteCharacteristic
                                     : descriptor ? kClientConfiguration
                                                  : BridgeUuids::kNotifyCharacteristic);
    }
    if (name == "Handle") {
        return sd_bus_message_append(reply, "q",
                                     service      ? kServiceHandle
                                     : write      ? kWriteHandle
                                     : descriptor ? kDescriptorHandle
                                                  : kNotifyHandle);
    }
    if (name == "Primary") {
        return sd_bus_message_append(reply, "b", 1);
    }
    if (name == "Device") {
        return sd_bus_message_append(reply, "o", that.path_.c_str());
    }
    if (name == "Includes") {
        return sd_bus_message_append(reply, "ao", 0);
    }
    if (name == "Service") {
        return sd_bus_message_append(reply, "o", that.servicePath.c_str());
    }
    if (name == "Characteristic") {
        return sd_bus_message_append(reply, "o", that.notifyPath.c_str());
    }
    if (name == "MTU") {
        return sd_bus_message_append(reply, "q", kMtu);
    }
    if (name == "Notifying") {
        return sd_bus_message_append(reply, "b", !write && !that.notifyClients.empty() ? 1 : 0);
    }
    if (name == "Flags") {
        if (write) {
            return sd_bus_message_append(reply, "as", 2, "write-without-response", "write");
        }
        if (descriptor) {
            return sd_bus_message_append(reply, "as", 2, "read", "write");
        }
        return sd_bus_message_append(reply, "as", 1, "notify");
    }
    // Value
    if (descriptor) {
        const uint8_t configuration = that.notifyClients.empty() ? 0 : 1;
        return appendBytes(reply, {configuration, 0});
    }
    return appendBytes(reply, write ? std::vector<uint8_t>() : that.notifyValue);
}

bool SimBluezDevice::publish() {
    static const sd_bus_vtable vtable[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_PROPERTY("Address", "s", deviceProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("AddressType", "s", deviceProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("Name", "s", deviceProperty, 0, kFlags),
        SD_BUS_PROPERTY("Alias", "s", deviceProperty, 0, kFlags),
        SD_BUS_PROPERTY("Paired", "b", deviceProperty, 0, kFlags),
        SD_BUS_PROPERTY("Bonded", "b", deviceProperty, 0, kFlags),
        SD_BUS_PROPERTY("Trusted", "b", deviceProperty, 0, kFlags),
        SD_BUS_PROPERTY("Blocked", "b", deviceProperty, 0, kFlags),
        SD_BUS_PROPERTY("LegacyPairing", "b", deviceProperty, 0, kFlags),
        SD_BUS_PROPERTY("RSSI", "n", deviceProperty, 0, kFlags),
        SD_BUS_PROPERTY("Connected", "b", deviceProperty, 0, kFlags),
        SD_BUS_PROPERTY("UUIDs", "as", deviceProperty, 0, kFlags),
        SD_BUS_PROPERTY("Adapter", "o", deviceProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("ServicesResolved", "b", deviceProperty, 0, kFlags),
        SD_BUS_METHOD("Connect", "", "", onConnect, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("Disconnect", "", "", onDisconnect, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("Pair", "", "", onNotSupported, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("CancelPairing", "", "", onNotSupported, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_VTABLE_END};
    if (sd_bus_add_object_vtable(face.bus(), &deviceSlot, path_.c_str(), kDeviceInterface, vtable,
                                 this) < 0) {
        return false;
    }
    sd_bus_emit_object_added(face.bus(), path_.c_str());
    return true;
}

void SimBluezDevice::withdraw() {
    withdrawServices();
    if (deviceSlot != nullptr) {
        sd_bus_emit_object_removed(face.bus(), path_.c_str());
        deviceSlot = sd_bus_slot_unref(deviceSlot);
    }
}

void SimBluezDevice::remove() {
    if (isConnected) {
        closeLink();
    }
    failConnects(kFailed, "Device removed");
}

void SimBluezDevice::advertised() {
    rssi = rssi == kRssi ? kRssi - 1 : kRssi;
    changed(path_.c_str(), kDeviceInterface, "RSSI");
}

void SimBluezDevice::changed(const char* path, const char* interface, const char* property) {
    sd_bus_emit_properties_changed(face.bus(), path, interface, property, nullptr);
}

int SimBluezDevice::onConnect(sd_bus_message* call, void* device, sd_bus_error* error) {
    return self(device).connect(call, error);
}

int SimBluezDevice::onNotSupported(sd_bus_message*, void*, sd_bus_error* error) {
    return sd_bus_error_set(error, "org.bluez.Error.NotSupported", "Operation is not supported");
}

int SimBluezDevice::connect(sd_bus_message* call, sd_bus_error* error) {
    if (!pendingConnects.empty()) {
        return sd_bus_error_set(error, kInProgress, "In Progress");
    }
    if (servicesResolved) {
        return sd_bus_reply_method_return(call, "");
    }
    pendingConnects.push_back(sd_bus_message_ref(call));
    const uint64_t current = ++attempt;
    SimBluezFace& owner = face;
    const uint64_t address = address_;
    uint32_t delayMs = 0;
    if (!studio().bleLookup(address_, &delayMs).found) {
        // Nobody answers the connection request (out of reach), or the stack gives up at once.
        owner.after(delayMs, [&owner, address, current] {
            SimBluezDevice* known = owner.device(address);
            if (known != nullptr && known->attempt == current) {
                known->failConnects(kFailed, "le-connection-abort-by-local");
            }
        });
        return 1;
    }
    isConnected = true;
    changed(path_.c_str(), kDeviceInterface, "Connected");
    owner.after(studio().bleGattLookup(address_).delayMs, [&owner, address, current] {
        SimBluezDevice* known = owner.device(address);
        if (known != nullptr && known->attempt == current) {
            known->resolve();
        }
    });
    return 1;
}

void SimBluezDevice::resolve() {
    uint32_t delayMs = 0;
    if (!studio().bleLookup(address_, &delayMs).found) {
        closeLink();
        failConnects(kFailed, "Software caused connection abort");
        return;
    }
    hasNotifyCharacteristic = studio().bleGattTable(address_).notifyCharacteristic;
    publishServices();
    servicesResolved = true;
    changed(path_.c_str(), kDeviceInterface, "UUIDs");
    changed(path_.c_str(), kDeviceInterface, "ServicesResolved");
    failConnects(nullptr, nullptr);
}

void SimBluezDevice::failConnects(const char* name, const char* message) {
    std::vector<sd_bus_message*> calls;
    calls.swap(pendingConnects);
    for (sd_bus_message* call : calls) {
        answer(call, name, message);
    }
}

void SimBluezDevice::publishServices() {
    static const sd_bus_vtable service[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_PROPERTY("UUID", "s", gattProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("Device", "o", gattProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("Primary", "b", gattProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("Includes", "ao", gattProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("Handle", "q", gattProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_VTABLE_END};
    // Both characteristics: the write one never notifies.
    static const sd_bus_vtable characteristic[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_PROPERTY("UUID", "s", gattProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("Service", "o", gattProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("Value", "ay", gattProperty, 0, kFlags),
        SD_BUS_PROPERTY("Notifying", "b", gattProperty, 0, kFlags),
        SD_BUS_PROPERTY("Flags", "as", gattProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("MTU", "q", gattProperty, 0, kFlags),
        SD_BUS_PROPERTY("Handle", "q", gattProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_METHOD("ReadValue", "a{sv}", "ay", onReadValue, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("WriteValue", "aya{sv}", "", onWriteValue, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("StartNotify", "", "", onStartNotify, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("StopNotify", "", "", onStopNotify, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_VTABLE_END};
    static const sd_bus_vtable descriptor[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_PROPERTY("UUID", "s", gattProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("Characteristic", "o", gattProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("Value", "ay", gattProperty, 0, kFlags),
        SD_BUS_PROPERTY("Flags", "as", gattProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("Handle", "q", gattProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_METHOD("ReadValue", "a{sv}", "ay", onReadValue, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("WriteValue", "aya{sv}", "", onWriteValue, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_VTABLE_END};
    struct Object {
        const std::string* path;
        const char* interface;
        const sd_bus_vtable* vtable;
    };
    std::vector<Object> objects = {{&servicePath, kServiceInterface, service},
                                   {&writePath, kCharacteristicInterface, characteristic}};
    if (hasNotifyCharacteristic) {
        objects.push_back({&notifyPath, kCharacteristicInterface, characteristic});
        objects.push_back({&descriptorPath, kDescriptorInterface, descriptor});
    }
    for (const Object& object : objects) {
        sd_bus_slot* slot = nullptr;
        if (sd_bus_add_object_vtable(face.bus(), &slot, object.path->c_str(), object.interface,
                                     object.vtable, this) >= 0) {
            serviceObjects.emplace_back(*object.path, slot);
            sd_bus_emit_object_added(face.bus(), object.path->c_str());
        }
    }
}

void SimBluezDevice::withdrawServices() {
    // The descriptor first, the service last.
    for (auto object = serviceObjects.rbegin(); object != serviceObjects.rend(); ++object) {
        sd_bus_emit_object_removed(face.bus(), object->first.c_str());
        sd_bus_slot_unref(object->second);
    }
    serviceObjects.clear();
    notifyClients.clear();
    notifyStarting.clear();
    notifyValue.clear();
}

void SimBluezDevice::closeLink() {
    ++attempt;
    withdrawServices();
    outOfReachSince = 0;
    if (servicesResolved) {
        servicesResolved = false;
        changed(path_.c_str(), kDeviceInterface, "ServicesResolved");
        changed(path_.c_str(), kDeviceInterface, "UUIDs");
    }
    if (isConnected) {
        isConnected = false;
        lastSeen = SimBluezFace::now();
        changed(path_.c_str(), kDeviceInterface, "Connected");
    }
    studio().bleLinkClosed(address_);
}

void SimBluezDevice::linkLost() {
    closeLink();
    failConnects(kFailed, "le-connection-abort-by-local");
}

int SimBluezDevice::onDisconnect(sd_bus_message* call, void* device, sd_bus_error*) {
    SimBluezDevice& that = self(device);
    that.failConnects(kFailed, "Operation was aborted");
    that.closeLink();
    return sd_bus_reply_method_return(call, "");
}

int SimBluezDevice::onWriteValue(sd_bus_message* call, void* device, sd_bus_error* error) {
    return self(device).writeValue(call, error);
}

int SimBluezDevice::writeValue(sd_bus_message* call, sd_bus_error* error) {
    const std::string_view at = sd_bus_message_get_path(call);
    const void* data = nullptr;
    size_t size = 0;
    if (sd_bus_message_read_array(call, 'y', &data, &size) < 0 ||
        sd_bus_message_enter_container(call, 'a', "{sv}") < 0) {
        return sd_bus_error_set(error, "org.bluez.Error.InvalidArguments", "Invalid arguments");
    }
    std::string type;
    uint16_t offset = 0;
    for (;;) {
        int r = sd_bus_message_enter_container(call, 'e', "sv");
        if (r == 0) {
            break;
        }
        const char* key = nullptr;
        if (r > 0) {
            r = sd_bus_message_read(call, "s", &key);
        }
        if (r >= 0 && std::string_view(key) == "type") {
            const char* text = nullptr;
            r = sd_bus_message_read(call, "v", "s", &text);
            if (r >= 0) {
                type = text;
            }
        } else if (r >= 0 && std::string_view(key) == "offset") {
            r = sd_bus_message_read(call, "v", "q", &offset);
        } else if (r >= 0) {
            r = sd_bus_message_skip(call, "v");
        }
        if (r < 0 || sd_bus_message_exit_container(call) < 0) {
            return sd_bus_error_set(error, "org.bluez.Error.InvalidArguments", "Invalid arguments");
        }
    }
    if (at == descriptorPath) {
        return sd_bus_error_set(error, kNotPermitted,
                                "Write to the client configuration: use StartNotify");
    }
    if (at != writePath) {
        return sd_bus_error_set(error, kNotPermitted, "Write not permitted");
    }
    if (!type.empty() && type != "command" && type != "request" && type != "reliable") {
        return sd_bus_error_set(error, "org.bluez.Error.InvalidArguments", "Invalid arguments");
    }
    if (offset != 0) {
        return sd_bus_error_set(error, "org.bluez.Error.InvalidOffset", "Invalid offset");
    }
    SimGattAnswer outcome =
        studio().bleWrite(address_, static_cast<const uint8_t*>(data), size, type != "command");
    SimBluezFace& owner = face;
    const uint64_t address = address_;
    const uint64_t current = attempt;
    sd_bus_message_ref(call);
    owner.after(outcome.delayMs, [&owner, address, current, call, outcome] {
        answer(call, errorOf(outcome.outcome), messageOf(outcome.outcome));
        SimBluezDevice* known = owner.device(address);
        if (known == nullptr || known->attempt != current) {
            return;
        }
        for (const auto& value : outcome.notifications) {
            known->notify(value);
        }
    });
    return 1;
}

void SimBluezDevice::notify(const std::vector<uint8_t>& value) {
    if (notifyClients.empty()) {
        return;
    }
    notifyValue = value;
    changed(notifyPath.c_str(), kCharacteristicInterface, "Value");
}

int SimBluezDevice::onReadValue(sd_bus_message* call, void* device, sd_bus_error* error) {
    SimBluezDevice& that = self(device);
    if (that.descriptorPath != sd_bus_message_get_path(call)) {
        return sd_bus_error_set(error, kNotPermitted, "Read not permitted");
    }
    sd_bus_message* reply = nullptr;
    int r = sd_bus_message_new_method_return(call, &reply);
    if (r >= 0) {
        const uint8_t configuration = that.notifyClients.empty() ? 0 : 1;
        r = appendBytes(reply, {configuration, 0});
    }
    if (r >= 0) {
        r = sd_bus_send(nullptr, reply, nullptr);
    }
    sd_bus_message_unref(reply);
    return r;
}

int SimBluezDevice::onStartNotify(sd_bus_message* call, void* device, sd_bus_error* error) {
    return self(device).startNotify(call, error);
}

int SimBluezDevice::startNotify(sd_bus_message* call, sd_bus_error* error) {
    if (notifyPath != sd_bus_message_get_path(call)) {
        return sd_bus_error_set(error, "org.bluez.Error.NotSupported", "Notify not supported");
    }
    const std::string sender = sd_bus_message_get_sender(call);
    if (notifyClients.count(sender) != 0) {
        return sd_bus_reply_method_return(call, "");
    }
    if (notifyStarting.count(sender) != 0) {
        return sd_bus_error_set(error, kInProgress, "In Progress");
    }
    face.watchClient(sender);
    if (!notifyClients.empty()) {
        notifyClients.insert(sender);
        return sd_bus_reply_method_return(call, "");
    }
    notifyStarting.insert(sender);
    const SimGattAnswer outcome = studio().bleWriteDescriptor(address_, 0x0001);
    SimBluezFace& owner = face;
    const uint64_t address = address_;
    const uint64_t current = attempt;
    sd_bus_message_ref(call);
    owner.after(outcome.delayMs, [&owner, address, current, call, sender, outcome] {
        SimBluezDevice* known = owner.device(address);
        if (known == nullptr || known->attempt != current) {
            answer(call, kFailed, "Not connected");
            return;
        }
        known->notifyStarting.erase(sender);
        if (outcome.outcome == SimGattOutcome::Success) {
            const bool first = known->notifyClients.empty();
            known->notifyClients.insert(sender);
            if (first) {
                known->changed(known->notifyPath.c_str(), kCharacteristicInterface, "Notifying");
            }
        }
        answer(call, errorOf(outcome.outcome), messageOf(outcome.outcome));
    });
    return 1;
}

int SimBluezDevice::onStopNotify(sd_bus_message* call, void* device, sd_bus_error* error) {
    return self(device).stopNotify(call, error);
}

int SimBluezDevice::stopNotify(sd_bus_message* call, sd_bus_error* error) {
    if (notifyClients.erase(sd_bus_message_get_sender(call)) == 0) {
        return sd_bus_error_set(error, kFailed, "No notify session started");
    }
    endNotifying();
    return sd_bus_reply_method_return(call, "");
}

void SimBluezDevice::endNotifying() {
    if (!notifyClients.empty()) {
        return;
    }
    // The last session ends: the descriptor is written back to off without waiting for it.
    studio().bleWriteDescriptor(address_, 0x0000);
    changed(notifyPath.c_str(), kCharacteristicInterface, "Notifying");
}

void SimBluezDevice::clientGone(const std::string& sender) {
    notifyStarting.erase(sender);
    if (notifyClients.erase(sender) != 0) {
        endNotifying();
    }
}

} // namespace iotSdk::sim

#pragma once

// Building blocks for implementations of the platform layer: a characteristic's UUID and its
// ValueChanged event, for an implementation to raise; the writes are its own.

#include <memory>
#include <utility>
#include <vector>

#include "platform/ble/GattCharacteristic.h"
#include "platform/ble/support/EventSource.h"

namespace iotBtWindows::ble::support {

class CharacteristicEvents : public GattCharacteristic {
public:
    explicit CharacteristicEvents(Guid uuid) : uuid_(uuid) {}

    Guid uuid() const override { return uuid_; }

    EventToken addValueChanged(ValueChangedHandler handler) override {
        return valueChanged.add(std::move(handler));
    }
    void removeValueChanged(EventToken token) override { valueChanged.remove(token); }

    EventSource<ValueChangedHandler> valueChanged;

private:
    const Guid uuid_;
};

// The characteristics among these with the UUID, in their order (a service's
// getCharacteristics).
template <typename Characteristics>
std::vector<GattCharacteristicPtr> characteristicsWithUuid(const Characteristics& characteristics,
                                                           const Guid& uuid) {
    std::vector<GattCharacteristicPtr> found;
    for (const auto& characteristic : characteristics) {
        if (characteristic->uuid() == uuid) {
            found.push_back(characteristic);
        }
    }
    return found;
}

} // namespace iotBtWindows::ble::support

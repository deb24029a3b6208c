// Linked against the default platform library, as the BLE bridge libraries are: with the
// simulated studio's library directory first on LD_LIBRARY_PATH the loader takes the simulated
// layer instead, and the studio's BLE bridge (the first argument, a hexadecimal address) is
// found. Exit status 0 when it is found, 1 when not.
#include <cstdio>
#include <cstdlib>

#include "platform/ble/BlePlatform.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        return 2;
    }
    const uint64_t address = std::strtoull(argv[1], nullptr, 16);
    try {
        const auto device =
            iotBtWindows::ble::BluetoothLEDevice::fromBluetoothAddressAsync(address)->getResults();
        std::printf("bridge %s: %s\n", argv[1], device != nullptr ? "found" : "not found");
        return device != nullptr ? 0 : 1;
    } catch (const iotBtWindows::ble::PlatformError& error) {
        std::printf("lookup failed: %s\n", error.what());
        return 2;
    }
}

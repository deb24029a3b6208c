#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "sdk/transport/SdkTarvexInterface.h"

namespace iotSdk {

// The link to bridges reached over Bluetooth LE, through the BLE bridge library that fits the
// running Windows version. Frames go to the library for the module's current bridge; answers
// come back through the library's callbacks, not through this link.
class SdkTarvexInterfaceBleWindows : public SdkTarvexInterface {
public:
    explicit SdkTarvexInterfaceBleWindows(SdkContext* context);

    void close() override;
    int32_t executeCoreTask(Task* task) override;
    int32_t executeRxTxTask(Task* task) override;
    int32_t executeUiTask(Task* task) override;
    int32_t open() override;
    bool connect() override;
    int32_t listen() override;
    int32_t requestBridgeStatus(SdkBridgeDevice* bridge) override;
    int32_t sendRadioAndListen() override;
    int32_t sendRadio() override;
    int32_t sendAux() override;
    int32_t sendControlAndListen() override;
    int32_t sendControl() override;
    int32_t configure(bool reopen) override;

    int32_t sendFrame(size_t size, const uint8_t* bytes);
    int32_t sendFrameAndListen(size_t size, const uint8_t* bytes);

    // File name of the BLE library for the running Windows version.
    static std::string libraryFileName();

private:
    void registerProducts();
    int32_t sendBuffer(SdkTarvexBuffer* frame);
    int32_t sendBufferAndListen(SdkTarvexBuffer* frame);
};

} // namespace iotSdk

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "sdk/base/SdkClock.h"
#include "sdk/transport/SdkTarvexInterface.h"
#include "wire/UsbBridge.h"

struct hid_device_;

namespace iotSdk {

// The link to a bridge attached by USB: a HID device reached through hidapi, one 65-byte
// output report per frame, answers collected by polling 60-byte reads until the exchange's
// deadline.
class SdkTarvexInterfaceUsb : public SdkTarvexInterface {
public:
    static constexpr size_t kReportSize = kUsbOutputReportSize;
    static constexpr size_t kReadSize = kUsbInputReportSize;
    // How many reopens a failed write may start while an earlier one is still running.
    static constexpr int32_t kMaxReopenDepth = 1;

    explicit SdkTarvexInterfaceUsb(SdkContext* context);
    // Closes a device left open and ends hidapi when this link started it.
    ~SdkTarvexInterfaceUsb() override;

    void close() override;
    int32_t executeCoreTask(Task* task) override;
    int32_t executeRxTxTask(Task* task) override;
    int32_t executeUiTask(Task* task) override;
    int32_t open() override;
    bool connect() override;
    int32_t listen() override;
    int32_t sendRadioAndListen() override;
    int32_t sendRadio() override;
    int32_t sendAux() override;
    int32_t sendControlAndListen() override;
    int32_t sendControl() override;
    int32_t configure(bool reopen) override;

    int32_t writeReport(size_t size, const uint8_t* bytes);
    int32_t writeReportAndListen(size_t size, const uint8_t* bytes);

    hid_device_* device = nullptr;
    bool hidReady = false;

private:
    // Ends hidapi (closing the device first) and starts it again, opening the bridge.
    void restartHid();
    void closeDevice();
    void openDevice();
    // One read: the byte count of an answer (queued for the parser), or 0.
    int32_t readReport();
    // Reads (at least once) until an answer or the deadline; with poll, a Poll report goes
    // out before each read. The byte count of the answer, or 0.
    // Polls (poll) or only reads until an answer or the deadline; with letIn, between the
    // passes the worker lets go of its turn for a moment (SdkWorkerLine::pauseTurn).
    int32_t awaitAnswer(TimePoint deadline, bool poll, bool letIn);
    // The radio answer's wait; letIn as for awaitAnswer.
    int32_t listenForRadio(bool letIn);
    void pad(SdkTarvexBuffer* frame);
    int32_t sendPadded(SdkTarvexBuffer* frame);

    int32_t reopenDepth = 0;
    // Every read lands here (zeroed first); an answer is copied into its receive task.
    std::array<uint8_t, kReadSize> readBuffer{};
};

} // namespace iotSdk

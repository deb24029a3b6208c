#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace iotSdk {

struct SdkContext;
class SdkTarvexBuffer;
class SdkTarvexModule;
class SdkBridgeDevice;
class Task;

// One bridge link (USB or BLE): its three frame buffers, its link type and the link-quality
// window behind module option 46.
class SdkTarvexInterface {
public:
    static constexpr int32_t kQualityWindowCapacity = 20;

    SdkTarvexInterface(SdkContext* context, int32_t linkType, int32_t qualityWindowSize);
    // Frees the three frame buffers (the interface owns them).
    virtual ~SdkTarvexInterface();

    SdkTarvexInterface(const SdkTarvexInterface&) = delete;
    SdkTarvexInterface& operator=(const SdkTarvexInterface&) = delete;

    virtual void recordFailure();
    virtual void recordSuccess();
    // Hooks for a unit's summary answer that is overdue or has arrived; both do nothing here.
    virtual void onAnswerMissed(SdkTarvexModule* module);
    virtual void onAnswerReceived();

    virtual void close() = 0;
    virtual int32_t executeCoreTask(Task* task) = 0;
    virtual int32_t executeRxTxTask(Task* task) = 0;
    virtual int32_t executeUiTask(Task* task) = 0;
    virtual int32_t open() = 0;
    virtual bool connect() = 0;
    virtual int32_t listen() = 0;
    virtual int32_t requestBridgeStatus(SdkBridgeDevice* bridge);
    virtual int32_t sendRadioAndListen() = 0;
    virtual int32_t sendRadio() = 0;
    virtual int32_t sendAux() = 0;
    virtual int32_t sendControlAndListen() = 0;
    virtual int32_t sendControl() = 0;
    virtual int32_t configure(bool reopen) = 0;

    // Share of successes among the recorded outcomes, in percent.
    int32_t linkQuality() const;

    static bool isWindowsVersionOrGreater(uint16_t major, uint16_t minor,
                                          uint16_t servicePackMajor);
    static bool isWindows81OrLater();
    static bool isWindows10OrLater();

    // 0 USB, 1 BLE: also the row of the bridge command table for the link's own frames.
    const int32_t linkType;
    // 1 while a bridge status poll is unanswered.
    std::atomic<uint32_t> statusPending{0};
    SdkTarvexBuffer* radioFrame = nullptr;
    SdkTarvexBuffer* auxFrame = nullptr;
    SdkTarvexBuffer* controlFrame = nullptr;
    SdkContext* context;
    std::array<uint8_t, kQualityWindowCapacity> qualityWindow{};
    int32_t qualityCount = 0;
    int32_t qualityWindowSize;
    int32_t qualityIndex = 0;

private:
    void recordOutcome(uint8_t outcome);
};

} // namespace iotSdk

#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "sdk/base/ModuleOption.h"
#include "sdk/base/ProductRecord.h"
#include "sdk/base/SdkClock.h"
#include "sdk/model/DataAccessor.h"
#include "sdk/model/SdkUnitRadio.h"
#include "sdk/protocol/CommandBlocks.h"
#include "sdk/protocol/HalfFrameJoin.h"
#include "sdk/protocol/TarvexProtocol0.h"
#include "sdk/transport/SdkLinkOwner.h"

namespace iotSdk {

struct SdkContext;
class SdkTarvexInterface;
class SdkBridgeDevice;
class SdkFlashUnit;
class Task;

// The radio protocol engine and the SDK handle the host holds: the option table, the two
// transports, the selected bridge, the product records, the channel state and the frame
// builders and answer parser that run on the worker thread.
class SdkTarvexModule : public DataAccessor, public SdkUnitRadio, public SdkLinkOwner {
public:
    explicit SdkTarvexModule(SdkContext* context);
    ~SdkTarvexModule() override;

    // DataAccessor: the module stores no item values; the flags are the option table.
    int32_t getValue(uint64_t item, size_t* size, const uint8_t** data) override;
    int32_t getRequest(uint64_t item, size_t* size, const uint8_t** data) override;
    bool isValueUnset(uint64_t item) override;
    bool isRequestUnset(uint64_t item) override;
    int32_t setValue(uint64_t item, size_t length, const uint8_t* bytes) override;
    int32_t setRequest(uint64_t item, size_t length, const uint8_t* bytes) override;
    void releaseValue(uint64_t item) override;
    void releaseRequest(uint64_t item) override;
    uint8_t getFlag(uint64_t index) override;
    void setFlag(uint64_t index, uint8_t value) override;

    // ---- Option table, products, initialisation (SdkTarvexModule.cpp) ----
    int32_t init();
    bool isSupported(uint64_t item, SdkFlashUnit* unit);
    bool isParameterByte(uint8_t byte);
    // Stores one piece of a product record; kind uses the Java binding's numbering 0-6.
    void addProduct(uint32_t productId, int32_t kind, uint32_t length, const uint8_t* data,
                    uint32_t key);
    SdkTarvexInterface* activeInterface();

    // SdkUnitRadio: the option table and product records as the units read them.
    uint8_t option(uint64_t index) override { return getFlag(index); }
    std::mutex& productsLock() override { return productsMutex; }
    const ProductRecord* productRecord(uint32_t productId) override;
    bool itemOfCode(uint8_t commandCode, uint64_t* item) override;

    // SdkLinkOwner: the selected bridge, radio settings and products as the links read them.
    SdkBridgeDevice* selectedBridge() override { return currentBridge; }
    uint8_t configuredChannel() override { return rfChannelB; }
    uint8_t configuredMode() override { return radioMode; }
    uint8_t configuredExtra() override { return radioExtra; }
    void setOption(uint64_t index, uint8_t value) override { setFlag(index, value); }
    std::vector<std::pair<uint32_t, std::string>> bleProductNames() override;
    uint32_t triggerHold() const { return triggerHoldMs; }

    // ---- Bridge control (SdkTarvexModuleBridge.cpp) ----
    // Results are the active transport's (status codes or byte counts); 7 when the module
    // has no transport for the active link yet.
    void selectBridge(SdkBridgeDevice* bridge);
    int32_t setupBridge();
    int32_t pollStatus();
    int32_t setChannel(uint8_t channelIndex, uint8_t mode, uint8_t extra);
    int32_t requestBridgeStatus();
    int32_t setRfChannel(uint8_t channel);
    int32_t beginTriggerMode();
    int32_t endTriggerMode();
    int32_t trigger(uint32_t groups, uint32_t argument);
    void executeOnLink(int32_t link, Task* task);

    // ---- Frames to units (SdkTarvexModuleFrames.cpp) ----
    void broadcastStatus(Task* task, uint8_t list);
    void broadcastStatusAndRewrite(Task* task, uint8_t list);
    void broadcastScanA(uint8_t list);
    void broadcastScanB(uint8_t list);
    // Frames to one unit. Items are unit item ids (the option index of their command code);
    // int32_t results are SdkStatus codes of the transport's send (3 without a unit, 7 without
    // a transport).
    int32_t sendItem(SdkFlashUnit* unit, uint64_t item, size_t length,
                     const uint8_t* data) override;
    int32_t writeItem(SdkFlashUnit* unit, uint64_t item, size_t length,
                      const uint8_t* data) override;
    void sendToUnit(SdkFlashUnit* unit, uint64_t item, size_t length, const uint8_t* data) override;
    int32_t writeFriendlyName(SdkFlashUnit* unit, uint64_t item, size_t length,
                              const uint8_t* data) override;
    void queryItem(SdkFlashUnit* unit, uint64_t item) override;
    void queryFriendlyName(SdkFlashUnit* unit, uint64_t item) override;
    int32_t sendToFirstGenUnit(SdkFlashUnit* unit, uint64_t item, size_t length,
                               const uint8_t* data) override;
    void sendFirstGenCommand(SdkFlashUnit* unit, uint64_t item, uint8_t argument) override;
    void queueCommand(Task* task) override;

    // ---- Answer parser (SdkTarvexModuleParser.cpp) ----
    void decodeAnswer(size_t length, const uint8_t* bytes);
    bool completeExchange(SdkFlashUnit* unit, uint8_t commandCode, uint32_t itemCount,
                          TimePoint now);
    void noteSummaryAnswer(uint32_t itemCount, SdkFlashUnit* unit, uint8_t commandCode);
    HalfFrameJoin halfFrameJoin;
    // The block walk of second-generation reports, with the block codes it last read.
    CommandBlocks commandBlocks;
    // Whether a report of the unit answers its summary query: two or more items, or from a
    // unit of the family that answers with the modelling-lamp percentage alone, that command.
    bool answersSummary(SdkFlashUnit* unit, uint32_t itemCount, uint8_t commandCode);

    const uint32_t triggerHoldMs = 20;
    SdkContext* context;
    std::array<std::atomic<uint8_t>, ModuleOption::Count> options{};
    std::array<SdkTarvexInterface*, 2> interfaces{};
    std::atomic<int32_t> activeLink{0};
    SdkBridgeDevice* currentBridge = nullptr;
    // Guarded by productsMutex: the host may add products while the worker creates units.
    std::map<uint32_t, ProductRecord> products;
    std::mutex productsMutex;
    std::map<uint8_t, uint64_t> itemByCode;
    uint8_t rfChannelA = 0;
    uint8_t rfChannelB = 0;
    uint8_t radioMode = 0;
    uint8_t radioExtra = 0;
    static constexpr std::array<uint8_t, 20> rfChannelTable = {
        56, 58, 60, 62, 69, 71, 73, 75, 78, 49, 44, 39, 34, 29, 24, 19, 14, 10, 7, 4};
    TarvexProtocol0 protocol0;
};

} // namespace iotSdk

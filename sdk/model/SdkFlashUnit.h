#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sdk/base/SdkClock.h"
#include "sdk/base/SdkHandleRegistry.h"
#include "sdk/base/UnitAttribute.h"
#include "sdk/base/UnitItem.h"
#include "sdk/model/ChangeableBufferCallbackInterface.h"
#include "sdk/model/DataAccessor.h"

namespace iotSdk {

struct SdkContext;
struct ProductRecord;
class Slot;
class SlotLock;
class Task;
class TaskConfigUpdate;
class TaskConfigValidate;
class TaskInit;

// One flash unit that answered a scan; the host holds it by its unit handle. It is a
// DataAccessor whose flags are the attribute table and whose stores go to its own value store,
// and it receives that store's change reports.
class SdkFlashUnit : public DataAccessor, public ChangeableBufferCallbackInterface {
public:
    // Kinds of pacing start: the rows of pacingBaseMs.
    enum PacingStart : size_t { PaceRead = 0, PaceSend = 1, PaceStandby = 2, PaceCreation = 3 };
    static constexpr size_t kLinkHistory = 20;
    static constexpr int32_t kChangeCounterModulus = 0x7FFFFFFF;

    SdkFlashUnit(SdkContext* context, uint8_t address0, uint8_t address1, uint8_t address2,
                 uint8_t productId, uint8_t firmwareMajor, uint8_t firmwareMinor,
                 uint8_t radioKind);
    ~SdkFlashUnit() override;

    SdkFlashUnit(const SdkFlashUnit&) = delete;
    SdkFlashUnit& operator=(const SdkFlashUnit&) = delete;

    // DataAccessor. Reported values are read from the value store (accessor) itself: getValue
    // yields nothing. getRequest takes the caller's expected size in *size: when it equals the
    // value's size it yields a copy of the value's bytes (valid until the calling thread's next
    // getRequest), releases the read entry and returns 0, else 2.
    int32_t getValue(uint64_t item, size_t* size, const uint8_t** data) override;
    int32_t getRequest(uint64_t item, size_t* size, const uint8_t** data) override;
    bool isValueUnset(uint64_t item) override;
    bool isRequestUnset(uint64_t item) override;
    int32_t setValue(uint64_t item, size_t length, const uint8_t* bytes) override;
    int32_t setRequest(uint64_t item, size_t length, const uint8_t* bytes) override;
    void releaseValue(uint64_t item) override;
    void releaseRequest(uint64_t item) override;
    // The attribute table; 0 and ignored from index 45 on.
    uint8_t getFlag(uint64_t index) override;
    void setFlag(uint64_t index, uint8_t value) override;

    // Rebuilds the periodic read list and returns it (the list itself, not a copy).
    virtual std::vector<Task*>* buildConfigUpdateSequence();
    // Links item slots to the slot whose read validates them; every slot is its own group here.
    virtual void groupSlots();

    // ---- Items and their encoding (SdkFlashUnitItems.cpp) ----
    // Asks the unit for the current value of one item.
    virtual void queryItem(uint64_t item);
    virtual void sendAddress();
    // Item sends take the requested value and its length; they return an SdkStatus
    // (6 when the unit does not support the item).
    virtual int32_t sendAudio(size_t len, const uint8_t* data);
    virtual int32_t sendAutoOff(size_t len, const uint8_t* data);
    virtual int32_t sendChargeMode(size_t len, const uint8_t* data);
    virtual int32_t sendFlashPowerFStop(size_t len, const uint8_t* data);
    virtual int32_t sendFlashMode(size_t len, const uint8_t* data);
    virtual int32_t sendFriendlyName(size_t len, const uint8_t* data);
    virtual int32_t sendGroup(size_t len, const uint8_t* data);
    virtual int32_t sendHeadStatus(size_t len, const uint8_t* data);
    virtual int32_t sendModLampPowerFStop(size_t len, const uint8_t* data);
    virtual int32_t sendModLampPowerPercentage(size_t len, const uint8_t* data);
    virtual int32_t sendModLampStatus(size_t len, const uint8_t* data);
    virtual int32_t sendPhotocellMode(size_t len, const uint8_t* data);
    virtual void sendRestart();
    virtual int32_t sendTarvexStatus(size_t len, const uint8_t* data);
    virtual int32_t sendTrigger();
    virtual int32_t sendUnitStandby(size_t len, const uint8_t* data);
    // Combined status bytes built from the current values of several items.
    virtual uint8_t packCellAudioChargeByte();
    virtual uint8_t packModLampStatusByte();
    virtual uint8_t packGroupByte();
    virtual uint8_t packStandbyAutoOffByte();
    virtual uint8_t packFirstGenStandbyByte();

    // Byte i of the reported, the requested or the current value (the requested one while a
    // host write of the item is outstanding); 0 past the end of the value.
    uint8_t reportedByte(uint64_t item, size_t i);
    uint8_t requestedByte(uint64_t item, size_t i);
    uint8_t currentByte(uint64_t item, size_t i);

    static bool isAudioOn(uint8_t b);
    static bool isAutoOffOn(uint8_t b);
    static bool isStandbyOn(uint8_t b);
    static bool isChargeModeOn(uint8_t b);
    static bool isPhotocellOn(uint8_t b);
    static bool isModLampActive(uint8_t b);
    static bool isModLampOnValueOne(uint8_t b);
    // True for the products that keep their outlet bits in head status byte 0.
    bool readsHeadStatusFirstByte();

    // Power arithmetic of units with two outlets.
    void splitPowerToOutlets(uint8_t* value, uint8_t power);
    void combineOutletPowers(uint8_t* out, uint8_t powerA, uint8_t powerB);
    void clampModLampPowers(uint8_t* first, uint8_t* second);
    double clampOutletEnergy(double energy);
    double clampTotalEnergy(double energy);
    // ---- end of the item operations ----

    // Whether the unit supports the item (its supported attribute is non-zero); items 0-22.
    bool isSupported(uint64_t item);
    // Whether the unit takes writes of the item: its own command, or for the name and the
    // standby the alternative command some units have instead (EEPROM write, old standby).
    // A unit without a radio id takes none.
    bool acceptsWrite(uint64_t item);
    // A first-generation unit that found no free radio id: it has radio id 0, where other
    // units may listen, so nothing is sent to it.
    bool lacksRadioId();
    // Removes the first occurrence of the task from the periodic read list.
    void removeUpdateTask(Task* task);
    // Copies the reported value into out when it fits capacity (0), else copies nothing (2);
    // 4 for an item outside the value store.
    int32_t copyValue(uint64_t item, size_t capacity, uint8_t* out);

    // Change reports of the value store (kinds 0 and 1) and of the validation (2 and 3): post
    // an item-changed message with the next change counter.
    void onBufferChanged(uint32_t itemId, uint32_t flag) override;

    // Link quality: the answer history of the last 20 exchanges.
    void recordAnswer();
    void recordMissedAnswer();
    uint32_t linkQualityPercent() const;

    // Start a pacing interval at now with randomised gaps.
    void startReadPacing(TimePoint now);
    void startWritePacing(TimePoint now);
    void startStandbyPacing(TimePoint now);
    // The first interval after creation: the base times exactly, with no random part.
    void startCreationPacing(TimePoint now);

    SdkContext* context;
    // The unit handle the host receives.
    const uint64_t handle = SdkHandleRegistry::issue();
    // Value store of items 0-14; owned.
    DataAccessor* accessor = nullptr;
    std::array<std::atomic<uint8_t>, UnitAttribute::Count> attributes{};
    TimePoint pacingStart{};
    Duration readGap{};
    Duration writeGap{};
    // Packed firmware version: major * 256 + minor (see packFirmwareVersion).
    int32_t firmwareVersion = 0;
    std::array<SlotLock*, 11> lockSlots{};
    // By item id; null for items 15, 16, 17, 19 and 20.
    std::array<Slot*, UnitItem::Count> slots{};
    // The read task of items 0-14 and 18; null elsewhere. Owned and reused.
    std::array<TaskConfigUpdate*, UnitItem::Count> updateTasks{};
    TaskConfigValidate* validateTask = nullptr;
    // First contact (init step 13) with this unit.
    TaskInit* initTask = nullptr;
    uint32_t addressSent = 0;
    uint32_t addressWanted = 1;
    uint32_t restartSent = 0;
    uint32_t restartWanted = 1;
    // The periodic read list; its tasks belong to updateTasks.
    std::vector<Task*> updateSequence;
    std::array<uint8_t, kLinkHistory> linkRing{};
    uint8_t linkCount = 0;
    int32_t linkIndex = 0;
    // 1 while a summary read awaits its answer.
    uint32_t summaryPending = 0;
    // Base times of the pacing gaps in ms: [start kind * 2 + 0] read gap, [.. + 1] write gap.
    std::array<uint32_t, 8> pacingBaseMs{};
    std::atomic<int32_t> changeCounter{0};
    // The unit's product record (null when the product has none); read under the module's
    // product lock.
    const ProductRecord* product = nullptr;

    // The packed version of a firmware: major * 256 + minor; a minor of 0 splits the major into
    // its tens and units (25.0 is 2.5).
    static int32_t packFirmwareVersion(uint8_t major, uint8_t minor);
    // The command list for a firmware version: that of the greatest key not above it, else that
    // of the smallest key; null when the record has none.
    static const std::vector<uint8_t>* commandsForVersion(const ProductRecord& record,
                                                          int32_t version);

protected:
    // The second-generation pacing table.
    static constexpr std::array<uint32_t, 8> kPacingBaseSecondGeneration = {80,  80, 160, 80,
                                                                            160, 80, 80,  80};

private:
    void markSupportedItems();
    void buildSlots();
    void buildTasks();
    void recordExchange(uint8_t answered);
    void startPacing(PacingStart kind, TimePoint now, bool randomised);
    uint32_t pacingGap(uint32_t baseMs, bool randomised) const;
};

} // namespace iotSdk

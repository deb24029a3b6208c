/*
 * Models one flash unit: what it supports, its stored values, its update tasks, its link quality
 * and the pacing of its exchanges. Construction records the unit's identity in an attribute array,
 * marks supported items in the same array from the product record, then builds slots and the tasks
 * that point to them. The update sequence is later picked from those ready-made tasks by looking
 * at the attributes. Values pass through to a store chosen at construction; the buffered store
 * reports changes back to the unit, which posts them to the host.
 */
#include "sdk/model/SdkFlashUnit.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>

#include "sdk/base/HostEvent.h"
#include "sdk/base/ItemSize.h"
#include "sdk/base/ProductRecord.h"
#include "sdk/base/SdkContext.h"
#include "sdk/base/SdkHandleRegistry.h"
#include "sdk/base/SdkStatus.h"
#include "sdk/base/SdkUIThread.h"
#include "sdk/base/TaskCodes.h"
#include "sdk/base/TaskConfigUpdate.h"
#include "sdk/base/TaskConfigValidate.h"
#include "sdk/base/TaskInit.h"
#include "sdk/model/DataAccessorBuffer.h"
#include "sdk/model/DataAccessorProperty.h"
#include "sdk/model/SdkUnitRadio.h"
#include "sdk/model/SlotAddress.h"
#include "sdk/model/SlotAudio.h"
#include "sdk/model/SlotAutoOff.h"
#include "sdk/model/SlotChargeMode.h"
#include "sdk/model/SlotFlashMode.h"
#include "sdk/model/SlotFlashPowerFStop.h"
#include "sdk/model/SlotFriendlyName.h"
#include "sdk/model/SlotGroup.h"
#include "sdk/model/SlotHeadStatus.h"
#include "sdk/model/SlotLock.h"
#include "sdk/model/SlotModLampPowerFStop.h"
#include "sdk/model/SlotModLampPowerPercentage.h"
#include "sdk/model/SlotModLampStatus.h"
#include "sdk/model/SlotPhotocellMode.h"
#include "sdk/model/SlotRestart.h"
#include "sdk/model/SlotStats.h"
#include "sdk/model/SlotSummary.h"
#include "sdk/model/SlotTarvexStatus.h"
#include "sdk/model/SlotUnitStandby.h"

namespace iotSdk {

namespace {
// Follow-up waits of the scan lists once units of both generations have been met.
constexpr uint32_t kMixedScanFollowMs[2] = {1500, 500};
// Families with a head status read in the update sequence.
bool readsHeadStatus(uint8_t family) { return family == 2 || family == 3 || family == 5; }
// This family gets a group read whatever its radio generation; other families get one only with a
// second-generation radio.
constexpr uint8_t kFamilyWithGroupRead = 4;
// For these product ids the lamp status read is left out of the update sequence even when the item
// is marked as supported.
constexpr uint8_t kProductsWithoutLampStatusRead[] = {73, 75};
} // namespace

// The order of the steps matters: markSupportedItems needs the product id attribute and
// firmwareVersion, and buildTasks copies slot pointers that buildSlots must have set.
SdkFlashUnit::SdkFlashUnit(SdkContext* context, uint8_t address0, uint8_t address1,
                           uint8_t address2, uint8_t productId, uint8_t firmwareMajor,
                           uint8_t firmwareMinor, uint8_t radioKind)
    : context(context) {
    pacingBaseMs = kPacingBaseSecondGeneration;

    const bool buffered = context->hasFlags(FlagBufferedUnits);
    if (buffered) {
        // Only this store is given the unit as its callback, the route to onBufferChanged;
        // DataAccessorProperty makes no change reports.
        auto* store = new DataAccessorBuffer();
        store->setCallbackInterface(this);
        accessor = store;
    } else {
        accessor = new DataAccessorProperty();
    }

    // The address takes three consecutive attributes, one byte each.
    setFlag(UnitAttribute::Address, address0);
    setFlag(UnitAttribute::Address + 1, address1);
    setFlag(UnitAttribute::Address + 2, address2);
    setFlag(UnitAttribute::ProductId, productId);
    setFlag(UnitAttribute::RadioKind, radioKind);
    setFlag(UnitAttribute::FirmwareMajor, firmwareMajor);
    setFlag(UnitAttribute::FirmwareMinor, firmwareMinor);

    if (radioKind == RadioKind::FirstGeneration) {
        context->firstGenSeen = 1;
    } else {
        context->secondGenSeen = 1;
    }
    // The seen marks live in the context, so the unit that completes the pair switches the scan
    // waits for everything that shares that context.
    if (context->firstGenSeen != 0 && context->secondGenSeen != 0) {
        context->timing.scanFollowMs[0] = kMixedScanFollowMs[0];
        context->timing.scanFollowMs[1] = kMixedScanFollowMs[1];
    }

    firmwareVersion = packFirmwareVersion(firmwareMajor, firmwareMinor);
    markSupportedItems();
    buildSlots();
    buildTasks();
}

SdkFlashUnit::~SdkFlashUnit() {
    // The handle goes first, so that the registry stops listing this unit before any of its parts
    // are freed.
    SdkHandleRegistry::instance().remove(handle);
    // The tasks name the slots, so they go first; the store last, it reports to this unit.
    for (TaskConfigUpdate* task : updateTasks) {
        delete task;
    }
    delete validateTask;
    delete initTask;
    for (Slot* slot : slots) {
        delete slot;
    }
    // Slots were built with pointers to these lock slots, so the lock slots are deleted after
    // them.
    for (SlotLock* lockSlot : lockSlots) {
        delete lockSlot;
    }
    delete accessor;
}

// Packs a version into one number that sorts by major, then minor. A zero minor means that both
// digits sit in major: 2 and 5 give 2 * 256 + 5 = 517, while 23 and 0 split into 2 and 3 and give
// 515.
int32_t SdkFlashUnit::packFirmwareVersion(uint8_t major, uint8_t minor) {
    if (minor != 0) {
        return major * 256 + minor;
    }
    return (major / 10) * 256 + (major % 10);
}

// Picks the list with the greatest key not above the version, or the smallest key when all are
// above. With keys 256 and 515, version 517 takes the list of 515, version 300 that of 256, and
// version 100 also that of 256. The result points into the record, so it must not outlive it.
const std::vector<uint8_t>* SdkFlashUnit::commandsForVersion(const ProductRecord& record,
                                                             int32_t version) {
    const auto& lists = record.commandsByVersion;
    if (lists.empty()) {
        return nullptr;
    }
    // upper_bound finds the first key strictly greater than the version, so an exact match is the
    // entry just before it.
    auto above = lists.upper_bound(version);
    if (above == lists.begin()) {
        return &above->second; // every key is above: the smallest one
    }
    return &std::prev(above)->second;
}

// Support marks share the attribute array with the unit's flags: an item's own id is its index,
// and isSupported reads it back. Each early return leaves the items unmarked.
void SdkFlashUnit::markSupportedItems() {
    SdkUnitRadio* radio = context->unitRadio;
    if (radio == nullptr) {
        return;
    }
    // Held until the end, because both the record and the command list inside it are read below.
    std::lock_guard<std::mutex> lock(radio->productsLock());
    const ProductRecord* record = radio->productRecord(getFlag(UnitAttribute::ProductId));
    if (record == nullptr) {
        return;
    }
    // Kept beyond this lock; buildConfigUpdateSequence takes the products lock again before it
    // reads through this pointer.
    product = record;
    const std::vector<uint8_t>* codes = commandsForVersion(*record, firmwareVersion);
    if (codes == nullptr) {
        return; // a product without command lists supports no item
    }
    for (uint8_t commandCode : *codes) {
        uint64_t item = 0;
        // Only item ids mark attributes; anything else in the map would overwrite the address,
        // product or link attributes.
        if (radio->itemOfCode(commandCode, &item) && item < UnitItem::Count) {
            attributes[item].store(1);
        }
    }
}

// Items given the same lock slot share one lock state: the flash, modelling lamp and head items
// all use entry 0. The lock slots must exist before the first slot is built, since each slot takes
// its pointer in the constructor.
void SdkFlashUnit::buildSlots() {
    for (SlotLock*& lockSlot : lockSlots) {
        lockSlot = new SlotLock();
    }
    slots[UnitItem::Audio] = new SlotAudio(lockSlots[1]);
    slots[UnitItem::ChargeMode] = new SlotChargeMode(lockSlots[4]);
    slots[UnitItem::FlashMode] = new SlotFlashMode(lockSlots[0]);
    slots[UnitItem::FlashPower] = new SlotFlashPowerFStop(lockSlots[0]);
    slots[UnitItem::FriendlyName] = new SlotFriendlyName(lockSlots[2]);
    slots[UnitItem::Group] = new SlotGroup(lockSlots[5]);
    slots[UnitItem::HeadStatus] = new SlotHeadStatus(lockSlots[0]);
    slots[UnitItem::ModLampPower] = new SlotModLampPowerFStop(lockSlots[0]);
    slots[UnitItem::ModLampPercentage] = new SlotModLampPowerPercentage(lockSlots[0]);
    slots[UnitItem::ModLampStatus] = new SlotModLampStatus(lockSlots[0]);
    slots[UnitItem::Photocell] = new SlotPhotocellMode(lockSlots[3]);
    slots[UnitItem::Standby] = new SlotUnitStandby(lockSlots[9]);
    slots[UnitItem::RadioStatus] = new SlotTarvexStatus(lockSlots[10]);
    // This slot and the summary slot are built without a lock slot, so code that follows a slot's
    // lock must allow for null.
    slots[UnitItem::FlashCount] = new SlotStats(nullptr);
    slots[UnitItem::AutoOff] = new SlotAutoOff(lockSlots[8]);
    slots[UnitItem::Summary] = new SlotSummary(nullptr);
    slots[UnitItem::Address] = new SlotAddress(lockSlots[10]);
    slots[UnitItem::Restart] = new SlotRestart(lockSlots[10]);
}

// Creates one reusable read task per item, stored under the item's id so that the update sequence
// can look it up. The unit owns these tasks and deletes them in its destructor; the sequence only
// borrows them.
void SdkFlashUnit::buildTasks() {
    auto addRead = [this](uint64_t item) {
        auto* task = new TaskConfigUpdate(this, nullptr, slots[item]);
        task->persistent = true;
        updateTasks[item] = task;
    };
    for (uint64_t item = 0; item < kBufferedItemCount; ++item) {
        addRead(item);
    }
    // The summary is added on its own because the loop covers just the buffered items.
    addRead(UnitItem::Summary);
    validateTask = new TaskConfigValidate(this);
    validateTask->persistent = true;
    initTask = new TaskInit(code(InitStep::UnitFirstContact), 0, 0, handleOf(this));
    initTask->persistent = true;
}

// ---- DataAccessor ----

int32_t SdkFlashUnit::getValue(uint64_t, size_t* size, const uint8_t** data) {
    // Either output may be null. The answer is empty for every item, and StatusOk doesn't mean
    // that a value was found; copyValue is the call that delivers stored bytes.
    if (size != nullptr) {
        *size = 0;
    }
    if (data != nullptr) {
        *data = nullptr;
    }
    return StatusOk;
}

// On entry *size must hold the exact length the caller expects, and it is never changed. With 2
// bytes stored and *size 4, the result is StatusSizeDiffers and *data is null. StatusOk can still
// come with a null *data when the store hands out no bytes, so callers must check the pointer too.
int32_t SdkFlashUnit::getRequest(uint64_t item, size_t* size, const uint8_t** data) {
    if (item >= kBufferedItemCount || size == nullptr || data == nullptr) {
        return StatusSizeDiffers;
    }
    // The value is copied before its ring entry is released, into this thread's own buffer: the
    // bytes stay as they are until this thread's next getRequest.
    thread_local std::array<uint8_t, kMaxItemSize> copy{};
    size_t stored = 0;
    const uint8_t* bytes = nullptr;
    accessor->getRequest(item, &stored, &bytes);
    const bool fits = stored == *size && stored <= copy.size();
    if (fits && bytes != nullptr) {
        std::copy(bytes, bytes + stored, copy.begin());
    }
    // Reached whether or not the size fits: DataAccessorProperty keeps its lock from the get until
    // this release, so a skipped release would block other threads.
    accessor->releaseRequest(item);
    *data = fits && bytes != nullptr ? copy.data() : nullptr;
    return fits ? StatusOk : StatusSizeDiffers;
}

// An item outside the store counts as unset rather than as an error.
bool SdkFlashUnit::isValueUnset(uint64_t item) {
    return item >= kBufferedItemCount || accessor->isValueUnset(item);
}

bool SdkFlashUnit::isRequestUnset(uint64_t item) {
    return item >= kBufferedItemCount || accessor->isRequestUnset(item);
}

int32_t SdkFlashUnit::setValue(uint64_t item, size_t length, const uint8_t* bytes) {
    if (item >= kBufferedItemCount) {
        return StatusUnsupported; // the store has no room for it
    }
    return accessor->setValue(item, length, bytes);
}

int32_t SdkFlashUnit::setRequest(uint64_t item, size_t length, const uint8_t* bytes) {
    if (item >= kBufferedItemCount) {
        return StatusUnsupported;
    }
    return accessor->setRequest(item, length, bytes);
}

// Nothing to give back: getValue hands out no data, and getRequest has already released the
// store's entry and returned a copy.
void SdkFlashUnit::releaseValue(uint64_t) {}

void SdkFlashUnit::releaseRequest(uint64_t) {}

// An index out of range reads as 0, which a caller can't tell from a stored 0.
uint8_t SdkFlashUnit::getFlag(uint64_t index) {
    return index < UnitAttribute::Count ? attributes[index].load() : 0;
}

// A write to an index out of range is dropped without notice.
void SdkFlashUnit::setFlag(uint64_t index, uint8_t value) {
    if (index < UnitAttribute::Count) {
        attributes[index].store(value);
    }
}

// ---- Support, update sequence, values ----

bool SdkFlashUnit::isSupported(uint64_t item) {
    return item < UnitItem::Count && attributes[item].load() != 0;
}

bool SdkFlashUnit::acceptsWrite(uint64_t item) {
    if (lacksRadioId()) {
        return false;
    }
    if (isSupported(item)) {
        return true;
    }
    if (item == UnitItem::FriendlyName) {
        return isSupported(UnitItem::EepromWrite);
    }
    if (item == UnitItem::Standby) {
        return isSupported(UnitItem::OldStandby);
    }
    return false;
}

// Only first-generation units can be in this state; the same link state on another radio kind
// doesn't count.
bool SdkFlashUnit::lacksRadioId() {
    return getFlag(UnitAttribute::RadioKind) == RadioKind::FirstGeneration &&
           getFlag(UnitAttribute::LinkState) == LinkState::NoFreeRadioId;
}

void SdkFlashUnit::groupSlots() {}

// Refills the unit's single vector and returns a pointer to it, so a later call or
// removeUpdateTask changes the list the caller already holds and invalidates its iterators. The
// order of the additions is the order of the list.
std::vector<Task*>* SdkFlashUnit::buildConfigUpdateSequence() {
    updateSequence.clear();
    const uint8_t radioKind = getFlag(UnitAttribute::RadioKind);
    const uint8_t family = getFlag(UnitAttribute::Family);
    const uint8_t productId = getFlag(UnitAttribute::ProductId);
    auto add = [this](uint64_t item) { updateSequence.push_back(updateTasks[item]); };

    if (isSupported(UnitItem::Summary)) {
        add(UnitItem::Summary);
    }
    // The group read depends on radio kind and family alone; isSupported isn't asked.
    if (radioKind == RadioKind::SecondGeneration || family == kFamilyWithGroupRead) {
        add(UnitItem::Group);
    }
    if (isSupported(UnitItem::ModLampStatus) &&
        std::find(std::begin(kProductsWithoutLampStatusRead),
                  std::end(kProductsWithoutLampStatusRead),
                  productId) == std::end(kProductsWithoutLampStatusRead)) {
        add(UnitItem::ModLampStatus);
    }
    if (isSupported(UnitItem::ChargeMode)) {
        add(UnitItem::ChargeMode);
    }
    if (readsHeadStatus(family) && isSupported(UnitItem::HeadStatus)) {
        add(UnitItem::HeadStatus);
    }
    if (isSupported(UnitItem::Standby) && getFlag(UnitAttribute::StandbyCapable) != 0) {
        add(UnitItem::Standby);
    }

    // The same summary task is queued a second time, so one pointer can stand twice in the list
    // and its state is shared by both places.
    if (isSupported(UnitItem::Summary)) {
        add(UnitItem::Summary);
    }
    if (isSupported(UnitItem::Photocell) && radioKind == RadioKind::SecondGeneration) {
        add(UnitItem::Photocell);
    }
    if (isSupported(UnitItem::FlashCount)) {
        add(UnitItem::FlashCount);
    }
    if (isSupported(UnitItem::FlashMode)) {
        add(UnitItem::FlashMode);
    }
    if (isSupported(UnitItem::Audio) && radioKind == RadioKind::SecondGeneration) {
        add(UnitItem::Audio);
    }
    // EepromWrite alone is enough for a name read, matching the rule for name writes in
    // acceptsWrite.
    if (isSupported(UnitItem::FriendlyName) || isSupported(UnitItem::EepromWrite)) {
        add(UnitItem::FriendlyName);
    } else {
        // The unit cannot tell its name: it goes by its product's default name.
        std::array<uint8_t, 16> name{};
        if (product != nullptr && context->unitRadio != nullptr) {
            // The name is copied out so that the products lock is free again before setValue,
            // which may lead to a change report. Without a product or radio the name stays sixteen
            // zero bytes.
            std::lock_guard<std::mutex> lock(context->unitRadio->productsLock());
            name = product->defaultName;
        }
        setValue(UnitItem::FriendlyName, name.size(), name.data());
    }
    return &updateSequence;
}

// Takes out the first match only, so a summary queued twice keeps its later place. The task isn't
// deleted, and one that isn't in the list changes nothing.
void SdkFlashUnit::removeUpdateTask(Task* task) {
    auto found = std::find(updateSequence.begin(), updateSequence.end(), task);
    if (found != updateSequence.end()) {
        updateSequence.erase(found);
    }
}

// Here capacity is an upper limit, unlike the exact size that getRequest wants. With 4 bytes
// stored and a capacity of 16, 4 bytes are copied and the other 12 stay as they were. An empty
// value succeeds even with a null out.
int32_t SdkFlashUnit::copyValue(uint64_t item, size_t capacity, uint8_t* out) {
    if (item >= kBufferedItemCount) {
        return StatusUnsupported;
    }
    size_t size = 0;
    const uint8_t* data = nullptr;
    accessor->getValue(item, &size, &data);
    int32_t status = StatusSizeDiffers;
    if (size <= capacity && (size == 0 || (out != nullptr && data != nullptr))) {
        if (size > 0) {
            std::memcpy(out, data, size);
        }
        status = StatusOk;
    }
    // Must follow the memcpy: until this call the store keeps the bytes at data intact, and on
    // failure it still has to be released.
    accessor->releaseValue(item);
    return status;
}

// ---- Change reports ----

void SdkFlashUnit::onBufferChanged(uint32_t itemId, uint32_t flag) {
    // Host threads (requested values) and the worker (everything else) both advance it; the
    // exchange loop keeps every message's counter distinct.
    int32_t previous = changeCounter.load();
    // A failed exchange loads the current counter into previous, so next has to be computed again
    // on each pass. The modulus wraps it: after kChangeCounterModulus - 1 comes 0.
    int32_t next = 0;
    do {
        next = (previous + 1) % kChangeCounterModulus;
    } while (!changeCounter.compare_exchange_weak(previous, next));
    // The message carries the unit's handle, not its address.
    postToHost(context, HostEvent::ItemChangedType, static_cast<int32_t>(flag), itemId, next, 0,
               handleOf(this));
}

// ---- Link quality ----

void SdkFlashUnit::recordExchange(uint8_t answered) {
    // Overwrites the oldest entry once the ring is full. linkCount stops at kLinkHistory while
    // linkIndex wraps to 0, and the quality attribute is refreshed after both have moved on.
    linkRing[static_cast<size_t>(linkIndex)] = answered;
    linkCount = static_cast<uint8_t>(std::min<size_t>(linkCount + 1u, kLinkHistory));
    linkIndex = static_cast<int32_t>((linkIndex + 1) % static_cast<int32_t>(kLinkHistory));
    setFlag(UnitAttribute::LinkQuality, static_cast<uint8_t>(linkQualityPercent()));
}

void SdkFlashUnit::recordAnswer() { recordExchange(1); }

void SdkFlashUnit::recordMissedAnswer() { recordExchange(0); }

// The share of one exchange is truncated before it is multiplied: 3 answers out of 4 give 3 * 25 =
// 75, and 3 out of 3 give 3 * 33 = 99.
uint32_t SdkFlashUnit::linkQualityPercent() const {
    if (linkCount == 0) {
        return 0; // no exchange yet
    }
    uint32_t answered = 0;
    // Only the sum matters, so the entries needn't be visited from oldest to newest.
    for (size_t i = 0; i < linkCount; ++i) {
        answered += linkRing[i];
    }
    return answered * (100u / linkCount);
}

// ---- Pacing ----

uint32_t SdkFlashUnit::pacingGap(uint32_t baseMs, bool randomised) const {
    // A randomised gap lies between half and one and a half times the base. For a base of 100, r =
    // 0 gives 50 and r = 32767 gives 150; a scale of 2 turns these into 100 and 300.
    const uint32_t scale = context->timing.pacingScale;
    if (!randomised) {
        return scale * baseMs;
    }
    // rand() yields at least 0-32767; the low 15 bits keep that range on every library.
    const int r = std::rand() % 32768;
    const float gap = static_cast<float>(baseMs) / 2.0f +
                      (static_cast<float>(r) / 32767.0f) * static_cast<float>(baseMs);
    // The fraction is cut off before scaling, so the result is a whole multiple of the scale: 12.5
    // with a scale of 2 gives 24.
    return scale * static_cast<uint32_t>(static_cast<int32_t>(gap));
}

void SdkFlashUnit::startPacing(PacingStart kind, TimePoint now, bool randomised) {
    // Replaces any pacing under way, since there is one start and one pair of gaps per unit. The
    // base table holds a read and a write entry for each kind, so kind 2 uses entries 4 and 5.
    pacingStart = now;
    // The read gap is drawn first.
    const uint32_t read = pacingGap(pacingBaseMs[kind * 2], randomised);
    const uint32_t write = pacingGap(pacingBaseMs[kind * 2 + 1], randomised);
    readGap = millis(read);
    writeGap = millis(write);
}

void SdkFlashUnit::startReadPacing(TimePoint now) { startPacing(PaceRead, now, true); }

void SdkFlashUnit::startWritePacing(TimePoint now) { startPacing(PaceSend, now, true); }

void SdkFlashUnit::startStandbyPacing(TimePoint now) { startPacing(PaceStandby, now, true); }

// The one kind without a random part: its gaps are exactly the scale times the base.
void SdkFlashUnit::startCreationPacing(TimePoint now) { startPacing(PaceCreation, now, false); }

} // namespace iotSdk

#include "sdk/runtime/SdkRxTxConfigHandlerSend.h"

#include "sdk/base/SdkContext.h"
#include "sdk/base/TaskConfig.h"
#include "sdk/model/DataAccessor.h"
#include "sdk/model/SdkFlashUnit.h"
#include "sdk/model/Slot.h"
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
#include "sdk/runtime/SdkRxTxThread.h"

namespace iotSdk {

void SdkRxTxConfigHandlerSend::sendRequested(Task* task, Slot* slot, Encoder encode, bool standby) {
    SdkFlashUnit* unit = TaskConfig::unitOf(task);
    if (unit == nullptr || slot == nullptr || slot->itemId < 0) {
        return;
    }
    if (standby) {
        context->rxTxThread->beginStandbySend(unit, task);
    } else {
        context->rxTxThread->beginSend(unit, task);
    }
    const auto item = static_cast<uint64_t>(slot->itemId);
    DataAccessor* store = unit->accessor;
    size_t length = 0;
    const uint8_t* bytes = nullptr;
    if (store != nullptr) {
        store->getRequest(item, &length, &bytes);
    }
    if (bytes == nullptr) {
        length = 0;
    }
    // The encoder's status is not needed here: failures are handled where they occur and the
    // validation round resends.
    encode(unit, length, bytes);
    if (store != nullptr) {
        store->releaseRequest(item);
    }
}

void SdkRxTxConfigHandlerSend::handleUnitStandby(Task* task, SlotUnitStandby* slot) {
    sendRequested(
        task, slot,
        [](SdkFlashUnit* unit, size_t length, const uint8_t* bytes) {
            unit->sendUnitStandby(length, bytes);
        },
        true);
}
void SdkRxTxConfigHandlerSend::handleReservedA(Task*, Slot*) {}
void SdkRxTxConfigHandlerSend::handleSummary(Task*, SlotSummary*) {}
void SdkRxTxConfigHandlerSend::handleStats(Task*, SlotStats*) {}
void SdkRxTxConfigHandlerSend::handlePhotocellMode(Task* task, SlotPhotocellMode* slot) {
    sendRequested(task, slot, [](SdkFlashUnit* unit, size_t length, const uint8_t* bytes) {
        unit->sendPhotocellMode(length, bytes);
    });
}
void SdkRxTxConfigHandlerSend::handleLock(Task*, SlotLock*) {}
void SdkRxTxConfigHandlerSend::handleModLampPowerPercentage(Task* task,
                                                            SlotModLampPowerPercentage* slot) {
    sendRequested(task, slot, [](SdkFlashUnit* unit, size_t length, const uint8_t* bytes) {
        unit->sendModLampPowerPercentage(length, bytes);
    });
}
void SdkRxTxConfigHandlerSend::handleModLampPowerFStop(Task* task, SlotModLampPowerFStop* slot) {
    sendRequested(task, slot, [](SdkFlashUnit* unit, size_t length, const uint8_t* bytes) {
        unit->sendModLampPowerFStop(length, bytes);
    });
}
void SdkRxTxConfigHandlerSend::handleModLampStatus(Task* task, SlotModLampStatus* slot) {
    sendRequested(task, slot, [](SdkFlashUnit* unit, size_t length, const uint8_t* bytes) {
        unit->sendModLampStatus(length, bytes);
    });
}
// Address and restart carry no value: open the exchange and send the command.
void SdkRxTxConfigHandlerSend::handleAddress(Task* task, SlotAddress*) {
    SdkFlashUnit* unit = TaskConfig::unitOf(task);
    if (unit == nullptr) {
        return;
    }
    context->rxTxThread->beginSend(unit, task);
    unit->sendAddress();
}
void SdkRxTxConfigHandlerSend::handleAutoOff(Task* task, SlotAutoOff* slot) {
    sendRequested(task, slot, [](SdkFlashUnit* unit, size_t length, const uint8_t* bytes) {
        unit->sendAutoOff(length, bytes);
    });
}
void SdkRxTxConfigHandlerSend::handleHeadStatus(Task* task, SlotHeadStatus* slot) {
    sendRequested(task, slot, [](SdkFlashUnit* unit, size_t length, const uint8_t* bytes) {
        unit->sendHeadStatus(length, bytes);
    });
}
void SdkRxTxConfigHandlerSend::handleReservedB(Task*, Slot*) {}
void SdkRxTxConfigHandlerSend::handleRestart(Task* task, SlotRestart*) {
    SdkFlashUnit* unit = TaskConfig::unitOf(task);
    if (unit == nullptr) {
        return;
    }
    context->rxTxThread->beginSend(unit, task);
    unit->sendRestart();
}
void SdkRxTxConfigHandlerSend::handleGroup(Task* task, SlotGroup* slot) {
    sendRequested(task, slot, [](SdkFlashUnit* unit, size_t length, const uint8_t* bytes) {
        unit->sendGroup(length, bytes);
    });
}
void SdkRxTxConfigHandlerSend::handleFriendlyName(Task* task, SlotFriendlyName* slot) {
    sendRequested(task, slot, [](SdkFlashUnit* unit, size_t length, const uint8_t* bytes) {
        unit->sendFriendlyName(length, bytes);
    });
}
void SdkRxTxConfigHandlerSend::handleFlashPowerFStop(Task* task, SlotFlashPowerFStop* slot) {
    sendRequested(task, slot, [](SdkFlashUnit* unit, size_t length, const uint8_t* bytes) {
        unit->sendFlashPowerFStop(length, bytes);
    });
}
void SdkRxTxConfigHandlerSend::handleTarvexStatus(Task* task, SlotTarvexStatus* slot) {
    sendRequested(task, slot, [](SdkFlashUnit* unit, size_t length, const uint8_t* bytes) {
        unit->sendTarvexStatus(length, bytes);
    });
}
void SdkRxTxConfigHandlerSend::handleFlashMode(Task* task, SlotFlashMode* slot) {
    sendRequested(task, slot, [](SdkFlashUnit* unit, size_t length, const uint8_t* bytes) {
        unit->sendFlashMode(length, bytes);
    });
}
void SdkRxTxConfigHandlerSend::handleChargeMode(Task* task, SlotChargeMode* slot) {
    sendRequested(task, slot, [](SdkFlashUnit* unit, size_t length, const uint8_t* bytes) {
        unit->sendChargeMode(length, bytes);
    });
}
void SdkRxTxConfigHandlerSend::handleAudio(Task* task, SlotAudio* slot) {
    sendRequested(task, slot, [](SdkFlashUnit* unit, size_t length, const uint8_t* bytes) {
        unit->sendAudio(length, bytes);
    });
}

} // namespace iotSdk

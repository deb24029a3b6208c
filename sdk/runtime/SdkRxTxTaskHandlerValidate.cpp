// The validation round of a unit: read the group of the first pending write back, compare
// what the unit reported with what the host requested, resend or settle.
#include <cstdint>
#include <string>

#include "sdk/base/HostEvent.h"
#include "sdk/base/ModuleOption.h"
#include "sdk/base/SdkContext.h"
#include "sdk/base/SdkLogger.h"
#include "sdk/base/TaskConfigValidate.h"
#include "sdk/model/SdkFlashUnit.h"
#include "sdk/model/Slot.h"
#include "sdk/protocol/SdkTarvexModule.h"
#include "sdk/runtime/SdkRxTxConfigHandlerRead.h"
#include "sdk/runtime/SdkRxTxConfigHandlerSend.h"
#include "sdk/runtime/SdkRxTxConfigHandlerValidate.h"
#include "sdk/runtime/SdkRxTxTaskHandler.h"

namespace iotSdk {

namespace {

constexpr uint32_t kStateRead = 0;
constexpr uint32_t kStateCompare = 1;
constexpr uint32_t kStateResend = 2;

} // namespace

void SdkRxTxTaskHandler::validateUnit(TaskConfigValidate* task) {
    // At most one radio action per call: a read or a resend ends the step.
    while (!task->pending.empty()) {
        Slot* group = task->pending.front();
        bool goOn = false;
        switch (group->validationState) {
        case kStateRead:
            goOn = validateRead(task);
            break;
        case kStateCompare:
            goOn = validateCompare(task);
            break;
        case kStateResend:
            goOn = validateResend(task);
            break;
        default:
            return;
        }
        if (!goOn) {
            return;
        }
    }
}

bool SdkRxTxTaskHandler::validateRead(TaskConfigValidate* task) {
    Slot* group = task->pending.front();
    // The task awaits no command, so the line is held for the whole receive hold while the
    // answer updates the reported value.
    group->accept(context->configRead, task);
    group->round += 1;
    group->validationState = kStateCompare;
    return false;
}

bool SdkRxTxTaskHandler::validateCompare(TaskConfigValidate* task) {
    if (task->pending.empty()) {
        return false;
    }
    SdkFlashUnit* unit = task->unit();
    Slot* group = task->pending.front();
    const int32_t maxRetries =
        context->module != nullptr
            ? static_cast<int32_t>(context->module->options[ModuleOption::SdkMaxRetries].load())
            : 0;
    while (group->validationState == kStateCompare && !group->children.empty()) {
        Slot* child = group->children.front();
        if (child->writeRound == group->round) {
            // Sent after the latest read was issued: read again first.
            group->validationState = kStateRead;
            break;
        }
        child->accept(context->configValidate, task);
        const auto item = static_cast<uint32_t>(child->itemId);
        if (child->confirmedCount.load() == child->requestedCount) {
            child->retries = 0;
            if (unit != nullptr) {
                unit->onBufferChanged(item, static_cast<uint32_t>(ItemChange::WriteConfirmed));
                unit->recordAnswer();
            }
            group->children.pop_front();
        } else if (static_cast<int32_t>(child->retries) >= maxRetries) {
            if (context->logger != nullptr) {
                context->logger->logNumber("Validation MAX RETRY - for write command: ",
                                           static_cast<uint64_t>(child->itemId));
            }
            child->confirmedCount.store(child->requestedCount);
            child->retries = 0;
            if (unit != nullptr) {
                unit->onBufferChanged(item, static_cast<uint32_t>(ItemChange::WriteAbandoned));
                unit->recordMissedAnswer();
            }
            group->children.pop_front();
        } else {
            group->validationState = kStateResend;
        }
    }
    if (group->children.empty()) {
        group->validationState = kStateRead;
        task->pending.pop_front();
    }
    return true;
}

bool SdkRxTxTaskHandler::validateResend(TaskConfigValidate* task) {
    Slot* group = task->pending.front();
    if (group->children.empty()) {
        // Nothing left to resend: the compare step drops the group.
        group->validationState = kStateCompare;
        return true;
    }
    Slot* child = group->children.front();
    child->accept(context->configSend, task);
    child->writeRound = group->round;
    child->retries += 1;
    group->children.pop_front();
    group->children.push_back(child);
    group->validationState = kStateCompare;
    return false;
}

} // namespace iotSdk

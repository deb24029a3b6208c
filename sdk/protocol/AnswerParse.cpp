#include "sdk/protocol/AnswerParse.h"

#include "sdk/base/ModuleOption.h"
#include "sdk/base/SdkContext.h"
#include "sdk/base/TimingTable.h"
#include "sdk/model/SdkFlashUnit.h"
#include "sdk/protocol/SdkTarvexModule.h"
#include "sdk/transport/SdkTarvexInterface.h"
#include "sdk/transport/SdkWorkerLine.h"

namespace iotSdk {

uint8_t AnswerParse::option(uint64_t index) const {
    if (index >= ModuleOption::Count) {
        return 0;
    }
    return module->options[index].load(std::memory_order_relaxed);
}

void AnswerParse::listen() const {
    if (SdkTarvexInterface* link = module->activeInterface()) {
        link->listen();
    }
}

void AnswerParse::listenWhileDeadlineRuns() const {
    if (now < deadline) {
        listen();
    }
}

void AnswerParse::holdForLinkSetUp() const {
    const TimingTable& timing = module->context->timing;
    const Duration follow =
        millis(static_cast<long long>(timing.scanFollowMs[0]) * timing.scanFollowScale);
    thread->line().close();
    thread->line().extendTo(now, follow);
}

void AnswerParse::finishReport(SdkFlashUnit* unit, uint32_t count, uint8_t lastCode) const {
    module->noteSummaryAnswer(count, unit, lastCode);
    if (!module->completeExchange(unit, lastCode, count, now)) {
        listen();
    }
}

void AnswerParse::store(SdkFlashUnit* unit, uint64_t item, std::initializer_list<uint8_t> values) {
    unit->setValue(item, values.size(), values.begin());
}

} // namespace iotSdk

#include "sdk/transport/SdkTarvexInterface.h"

#include "platform/WinVersion.h"
#include "sdk/base/ModuleOption.h"
#include "sdk/base/SdkContext.h"
#include "sdk/transport/SdkLinkOwner.h"
#include "sdk/transport/SdkTarvexBuffer.h"

namespace iotSdk {

SdkTarvexInterface::SdkTarvexInterface(SdkContext* context, int32_t linkType,
                                       int32_t qualityWindowSize)
    : linkType(linkType),
      context(context),
      qualityWindowSize(qualityWindowSize < 1                        ? 1
                        : qualityWindowSize > kQualityWindowCapacity ? kQualityWindowCapacity
                                                                     : qualityWindowSize) {}

SdkTarvexInterface::~SdkTarvexInterface() {
    delete radioFrame;
    delete auxFrame;
    delete controlFrame;
}

void SdkTarvexInterface::recordFailure() { recordOutcome(0); }

void SdkTarvexInterface::recordSuccess() { recordOutcome(1); }

void SdkTarvexInterface::onAnswerMissed(SdkTarvexModule*) {}

void SdkTarvexInterface::onAnswerReceived() {}

int32_t SdkTarvexInterface::requestBridgeStatus(SdkBridgeDevice*) { return 0; }

void SdkTarvexInterface::recordOutcome(uint8_t outcome) {
    qualityWindow[static_cast<size_t>(qualityIndex)] = outcome;
    qualityCount = qualityCount + 1 < qualityWindowSize ? qualityCount + 1 : qualityWindowSize;
    qualityIndex = (qualityIndex + 1) % qualityWindowSize;
    if (context != nullptr && context->linkOwner != nullptr) {
        context->linkOwner->setOption(ModuleOption::SdkLinkQuality,
                                      static_cast<uint8_t>(linkQuality() & 0xFF));
    }
}

int32_t SdkTarvexInterface::linkQuality() const {
    if (qualityCount <= 0) {
        return 0;
    }
    uint8_t sum = 0;
    for (int32_t i = 0; i < qualityCount; ++i) {
        sum = static_cast<uint8_t>(sum + qualityWindow[static_cast<size_t>(i)]);
    }
    return sum * (100 / qualityCount);
}

bool SdkTarvexInterface::isWindowsVersionOrGreater(uint16_t major, uint16_t minor,
                                                   uint16_t servicePackMajor) {
    using namespace iotSdk::win;
    OSVERSIONINFOEXW info{};
    info.dwOSVersionInfoSize = sizeof(info);
    info.dwMajorVersion = major;
    info.dwMinorVersion = minor;
    info.wServicePackMajor = servicePackMajor;
    uint64_t mask = 0;
    mask = VerSetConditionMask(mask, VER_MAJORVERSION, VER_GREATER_EQUAL);
    mask = VerSetConditionMask(mask, VER_MINORVERSION, VER_GREATER_EQUAL);
    mask = VerSetConditionMask(mask, VER_SERVICEPACKMAJOR, VER_GREATER_EQUAL);
    return VerifyVersionInfoW(&info, VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR,
                              mask) != 0;
}

bool SdkTarvexInterface::isWindows81OrLater() { return isWindowsVersionOrGreater(6, 3, 0); }

bool SdkTarvexInterface::isWindows10OrLater() { return isWindowsVersionOrGreater(10, 0, 0); }

} // namespace iotSdk

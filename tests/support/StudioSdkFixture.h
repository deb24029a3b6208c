#pragma once

// An SDK made as a host makes it, over the simulated studio, with the code table and products
// a host loads; the test runs the worker's turns itself.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "sdk/api/SdkFactory.h"
#include "sdk/base/ProductRecord.h"
#include "sdk/base/SdkContext.h"
#include "sdk/base/SdkUIThread.h"
#include "sdk/base/Task.h"
#include "sdk/protocol/SdkTarvexModule.h"
#include "sdk/runtime/SdkRxTxTaskHandler.h"
#include "sdk/runtime/SdkRxTxThread.h"
#include "sim/studio/SimStudio.h"

namespace iotSdk::testSupport {

// Options 0-30 and the products of the code table, as a host loads them; with names, each
// product's default name too.
inline void loadCodeTable(SdkTarvexModule* module, const sim::SimCodeTable& codes,
                          bool withNames = false) {
    for (int32_t i = 0; i < sim::SimCodeTable::kOptionCount; ++i) {
        module->setFlag(static_cast<uint64_t>(i), codes.option(i));
    }
    for (const auto& [id, product] : codes.products) {
        const auto descriptor = product.descriptor();
        module->addProduct(id, ProductKind::Descriptor, 40, descriptor.data(), 0);
        if (withNames) {
            module->addProduct(id, ProductKind::DefaultName,
                               static_cast<uint32_t>(product.name.size()),
                               reinterpret_cast<const uint8_t*>(product.name.data()), 0);
        }
        for (const auto& [version, items] : product.itemsByVersion) {
            std::vector<uint8_t> list;
            for (uint8_t item : items) {
                list.push_back(codes.option(item));
            }
            module->addProduct(id, ProductKind::Commands, static_cast<uint32_t>(list.size()),
                               list.data(), static_cast<uint32_t>(version));
        }
    }
}

struct StudioSdkFixture : ::testing::Test {
    sim::SimStudio& studio = sim::SimStudio::instance();
    SdkContext* context = nullptr;
    SdkTarvexModule* module = nullptr;
    SdkRxTxThread* worker = nullptr;
    // turnUntil's bound when none is given, and its sleep after a turn with nothing to do.
    int turnSeconds = 30;
    std::chrono::milliseconds idlePause{5};

    // A new SDK whose UI channel makeUi makes; its worker does not run.
    void beginSdk(SdkUIThread* (*makeUi)(SdkContext*)) {
        context = SdkFactory::begin();
        module = SdkFactory::finish(context, makeUi);
        worker = context->rxTxThread;
    }

    void TearDown() override {
        if (context != nullptr) {
            worker->reset();
            SdkFactory::release(context);
            context = nullptr;
        }
        studio.reset();
    }

    // Runs the task on the line, as the worker runs it in a turn.
    void run(Task* task) {
        std::lock_guard<TurnLock> turn(worker->turnLock());
        task->accept(context->rxTxTaskHandler);
    }

    // Runs the worker's turns until done() holds or the bound has passed.
    template <typename Done>
    bool turnUntil(Done done) {
        return turnUntil(done, turnSeconds);
    }
    template <typename Done>
    bool turnUntil(Done done, int seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            if (!worker->runTurn()) {
                std::this_thread::sleep_for(idlePause);
            }
        }
        return true;
    }
};

} // namespace iotSdk::testSupport

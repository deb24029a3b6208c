#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

#include "sdk/base/SdkStatus.h"
#include "sdk/model/ChangeableBuffer.h"
#include "sdk/model/ChangeableBufferCallbackInterface.h"
#include "sdk/model/DataAccessor.h"
#include "sdk/model/DataAccessorBuffer.h"
#include "sdk/model/DataAccessorProperty.h"
#include "sdk/model/MultimediaBuffer.h"

namespace iotSdk {
namespace {

// Every value written has all bytes equal, so a reader sees a torn value as unequal bytes.
constexpr std::size_t kValueSize = 16;
constexpr int kReaders = 4;
constexpr auto kRunTime = std::chrono::seconds(1);

bool isWhole(const unsigned char* copy) {
    for (std::size_t k = 1; k < kValueSize; ++k) {
        if (copy[k] != copy[0]) {
            return false;
        }
    }
    return true;
}

class CountingReceiver : public ChangeableBufferCallbackInterface {
public:
    void onBufferChanged(uint32_t, uint32_t) override {
        reports.fetch_add(1, std::memory_order_relaxed);
    }
    std::atomic<uint64_t> reports{0};
};

struct Outcome {
    uint64_t reads = 0;
    uint64_t torn = 0;
};

// Runs writers and readers until the run time has passed; readers do a whole turn each time.
template <typename Write, typename Read>
Outcome run(int writers, Write write, Read read) {
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> reads{0};
    std::atomic<uint64_t> torn{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w) {
        threads.emplace_back([&, w] {
            for (unsigned value = 1; !stop.load(std::memory_order_relaxed); ++value) {
                write(w, static_cast<unsigned char>(value));
            }
        });
    }
    for (int r = 0; r < kReaders; ++r) {
        threads.emplace_back([&] {
            unsigned char copy[kValueSize];
            uint64_t mine = 0;
            uint64_t bad = 0;
            while (!stop.load(std::memory_order_relaxed)) {
                read(copy);
                ++mine;
                bad += isWhole(copy) ? 0 : 1;
            }
            reads.fetch_add(mine);
            torn.fetch_add(bad);
        });
    }
    std::this_thread::sleep_for(kRunTime);
    stop.store(true);
    for (std::thread& thread : threads) {
        thread.join();
    }
    return {reads.load(), torn.load()};
}

template <typename R>
class RingStressTest : public ::testing::Test {};

using StressRings = ::testing::Types<ChangeableBuffer<unsigned char, 15, kValueSize, 1>,
                                     MultimediaBuffer<unsigned char, 15, kValueSize>>;
TYPED_TEST_SUITE(RingStressTest, StressRings);

TYPED_TEST(RingStressTest, OneWriterFourReadersNeverSeeATornValue) {
    TypeParam ring;
    CountingReceiver receiver;
    if constexpr (requires { ring.setCallback(&receiver, 4u); }) {
        ring.setCallback(&receiver, 4);
    }
    const Outcome outcome = run(
        1,
        [&](int, unsigned char value) {
            unsigned char* entry = ring.writeBuffer();
            for (std::size_t k = 0; k < kValueSize; ++k) {
                entry[k] = value;
            }
            ring.commitWrite();
        },
        [&](unsigned char* copy) {
            const unsigned char* entry = ring.acquireRead();
            for (std::size_t k = 0; k < kValueSize; ++k) {
                copy[k] = entry[k];
            }
            ring.releaseRead();
        });
    EXPECT_GT(outcome.reads, 0u);
    EXPECT_EQ(outcome.torn, 0u);
}

// Two writers of one requested value (the host's send and the worker) and four readers.
TEST(ValueStoreStressTest, TwoWritersOfOneSetAndFourReadersOnTheBufferStore) {
    DataAccessorBuffer store;
    CountingReceiver receiver;
    store.setCallbackInterface(&receiver);
    constexpr uint64_t kName = 4; // 16 bytes
    const Outcome outcome = run(
        2,
        [&](int writer, unsigned char value) {
            unsigned char bytes[kValueSize];
            for (unsigned char& b : bytes) {
                b = static_cast<unsigned char>(writer == 0 ? value : ~value);
            }
            EXPECT_EQ(store.setRequest(kName, kValueSize, bytes), StatusOk);
        },
        [&](unsigned char* copy) {
            size_t size = 0;
            const uint8_t* data = nullptr;
            store.getRequest(kName, &size, &data);
            for (std::size_t k = 0; k < kValueSize && k < size; ++k) {
                copy[k] = data[k];
            }
            store.releaseRequest(kName);
        });
    EXPECT_GT(outcome.reads, 0u);
    EXPECT_EQ(outcome.torn, 0u);
    EXPECT_GT(receiver.reports.load(), 0u);
}

TEST(ValueStoreStressTest, OneWriterFourReadersOnThePropertyStore) {
    DataAccessorProperty store;
    constexpr uint64_t kName = 4;
    const Outcome outcome = run(
        1,
        [&](int, unsigned char value) {
            unsigned char bytes[kValueSize];
            for (unsigned char& b : bytes) {
                b = value;
            }
            store.setValue(kName, kValueSize, bytes);
        },
        [&](unsigned char* copy) {
            size_t size = 0;
            const uint8_t* data = nullptr;
            store.getValue(kName, &size, &data);
            for (std::size_t k = 0; k < kValueSize && k < size; ++k) {
                copy[k] = data[k];
            }
            store.releaseValue(kName);
        });
    EXPECT_GT(outcome.reads, 0u);
    EXPECT_EQ(outcome.torn, 0u);
}

} // namespace
} // namespace iotSdk

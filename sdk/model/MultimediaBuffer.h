#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "sdk/model/MultimediaBuffering.h"

namespace iotSdk {

namespace ringDetail {

// The ring entries that the current thread holds through acquireRead, newest last, so that
// releaseRead (which takes no argument) gives up the right one. A thread that holds more than
// kCapacity entries at once keeps the extra ones held for good: their bytes stay intact, the
// writer just has fewer entries to choose from.
struct HeldEntry {
    const void* ring;
    std::uint32_t entry;
};

struct HeldEntries {
    static constexpr std::size_t kCapacity = 32;
    HeldEntry held[kCapacity];
    std::size_t count;
};

// Zero-initialised, as every thread-local object without an initialiser.
inline thread_local HeldEntries threadHeldEntries;

} // namespace ringDetail

// A ring of Count entries of N elements of T, written by one thread at a time and read by
// any number of threads without a lock.
//
// Readers take the entry published last (lastCommitted) and read it in place. Each entry has a
// count of the readers holding it: a reader raises the count, then checks that the entry is
// still lastCommitted (else it lowers the count and tries again); the writer never chooses an
// entry with a non-zero count, the entry at readEntry or lastCommitted as its next write entry.
// The count updates, the reader's check and the writer's loads are sequentially consistent,
// so either the writer sees the reader's count or the reader sees the newer lastCommitted:
// an entry is never filled while a reader copies it.
template <typename T, std::size_t Count, std::size_t N>
class MultimediaBuffer : public MultimediaBuffering<T> {
    static_assert(Count >= 3, "a ring needs at least three entries");
    static_assert(N > 0, "an entry holds at least one element");

public:
    MultimediaBuffer() = default;
    MultimediaBuffer(const MultimediaBuffer&) = delete;
    MultimediaBuffer& operator=(const MultimediaBuffer&) = delete;

    // Inspection only: the bytes are safe to read while the calling thread holds that entry.
    const T* readBuffer() override { return readEntry.load(std::memory_order_acquire); }

    T* writeBuffer() override { return writeEntry.load(std::memory_order_acquire); }

    bool isUnwritten() const override { return unwritten.load(std::memory_order_acquire); }

    const T* acquireRead() override { return holdLastCommitted(); }

    // Publishes the write entry unless the entry after it is held by a reader; then nothing is
    // published and the next write fills the same entry again.
    T* commitWrite() override {
        const std::size_t next = following(writeSlot);
        if (isFree(next)) {
            publish(next);
        }
        markWritten();
        return entryAt(writeSlot);
    }

    std::size_t elementCount() const override { return N; }

    // Gives up this thread's entry; the readers' entry then names none.
    void releaseRead() override {
        dropHold();
        if (readEntry.load(std::memory_order_seq_cst) != nullptr) {
            readEntry.store(nullptr, std::memory_order_seq_cst);
        }
    }

protected:
    T* entryAt(std::size_t index) { return entries + index * N; }

    // The offset of an entry is an exact multiple of N, so the division is a shift and a
    // multiplication by the inverse of N's odd part modulo 2^64.
    static constexpr unsigned kShift = static_cast<unsigned>(__builtin_ctzll(N));
    static constexpr std::uint64_t inverseOfOddPart() {
        const std::uint64_t odd = N >> kShift;
        std::uint64_t inverse = odd; // correct to 3 bits; each step doubles them
        for (int step = 0; step < 5; ++step) {
            inverse *= 2 - odd * inverse;
        }
        return inverse;
    }
    static constexpr std::uint64_t kInverse = inverseOfOddPart();
    static_assert((N >> kShift) * kInverse == 1, "the inverse of N's odd part");

    std::size_t indexOf(const T* entry) const {
        const auto offset = static_cast<std::uint64_t>(entry - entries);
        return static_cast<std::size_t>((offset >> kShift) * kInverse);
    }

    static constexpr std::size_t following(std::size_t index) {
        return index + 1 == Count ? 0 : index + 1;
    }

    // True when the writer may fill the entry at index: it is not lastCommitted, no reader
    // holds it and it is not the readers' entry. The hold count is loaded before readEntry: a
    // reader stores readEntry while it still holds the entry.
    bool isFree(std::size_t index) const {
        const T* entry = entries + index * N;
        if (entry == lastCommitted.load(std::memory_order_seq_cst)) {
            return false;
        }
        if (holds[index].load(std::memory_order_seq_cst) != 0) {
            return false;
        }
        return readEntry.load(std::memory_order_seq_cst) != entry;
    }

    // Makes the filled entry the one readers take, and names the entry at next as the one to
    // fill next.
    void publish(std::size_t next) {
        lastCommitted.store(entryAt(writeSlot), std::memory_order_seq_cst);
        writeSlot = next;
        writeEntry.store(entryAt(next), std::memory_order_release);
    }

    // The first commit makes the ring written for good; only the writer stores the flag.
    void markWritten() {
        if (unwritten.load(std::memory_order_relaxed)) {
            unwritten.store(false, std::memory_order_seq_cst);
        }
    }

    // Holds lastCommitted for the calling thread, makes it the readers' entry and returns it.
    T* holdLastCommitted() {
        for (;;) {
            T* entry = lastCommitted.load(std::memory_order_seq_cst);
            const std::size_t index = indexOf(entry);
            std::atomic<std::uint32_t>& count = holds[index];
            count.fetch_add(1, std::memory_order_seq_cst);
            if (lastCommitted.load(std::memory_order_seq_cst) == entry) {
                // Stored while the entry is held: a writer that finds the hold given up
                // (seq_cst load of the count, after the release of the reader's fetch_sub)
                // sees this store too, so release is enough here.
                if (readEntry.load(std::memory_order_seq_cst) != entry) {
                    readEntry.store(entry, std::memory_order_release);
                }
                rememberHold(index);
                return entry;
            }
            // The writer published meanwhile and may already be filling this entry.
            count.fetch_sub(1, std::memory_order_seq_cst);
        }
    }

    // Gives up the calling thread's latest hold on this ring; nothing when it holds none.
    void dropHold() {
        ringDetail::HeldEntries& mine = ringDetail::threadHeldEntries;
        const std::size_t top = mine.count;
        // Nearly always the entry acquired last: a reader copies right after acquiring.
        if (top != 0 && mine.held[top - 1].ring == this) {
            mine.count = top - 1;
            holds[mine.held[top - 1].entry].fetch_sub(1, std::memory_order_seq_cst);
            return;
        }
        dropEarlierHold(mine);
    }

    T entries[Count * N]{};
    std::atomic<T*> readEntry{entries};
    std::atomic<T*> lastCommitted{entries};
    std::atomic<T*> writeEntry{entries + N};
    std::atomic<bool> unwritten{true};
    std::atomic<std::uint32_t> holds[Count]{};
    // The index of writeEntry, kept by the writer alone (one writer at a time).
    std::size_t writeSlot = 1;

private:
    // dropHold when this ring's hold is not the thread's latest: kept apart so that the
    // common case stays a leaf without saved registers.
    [[gnu::noinline]] void dropEarlierHold(ringDetail::HeldEntries& mine) {
        for (std::size_t i = mine.count; i-- > 0;) {
            if (mine.held[i].ring != this) {
                continue;
            }
            const std::uint32_t entry = mine.held[i].entry;
            for (std::size_t j = i + 1; j < mine.count; ++j) {
                mine.held[j - 1] = mine.held[j];
            }
            --mine.count;
            holds[entry].fetch_sub(1, std::memory_order_seq_cst);
            return;
        }
    }

    void rememberHold(std::size_t index) {
        ringDetail::HeldEntries& mine = ringDetail::threadHeldEntries;
        const std::size_t top = mine.count;
        if (top < ringDetail::HeldEntries::kCapacity) {
            mine.held[top] = {this, static_cast<std::uint32_t>(index)};
            mine.count = top + 1;
        }
    }
};

} // namespace iotSdk

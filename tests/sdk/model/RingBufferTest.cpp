/*
 * Exercises two ring buffers of 15 entries through their common base: a writer fills the current
 * write entry and commits it, and readers acquire the newest published entry and release it. Both
 * rings must leave an entry alone while a reader holds it, but ChangeableBuffer steps over it and
 * MultimediaBuffer drops the commit instead. ChangeableBuffer also calls back with an item id and
 * a flag when a committed value differs from what the readers last saw. The typed tests run over a
 * range of element counts, and the rest use three elements to follow single entries by address.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <thread>
#include <vector>

#include "sdk/model/ChangeableBuffer.h"
#include "sdk/model/ChangeableBufferCallbackInterface.h"
#include "sdk/model/MultimediaBuffer.h"
#include "sdk/model/MultimediaBuffering.h"

namespace iotSdk {
namespace {

using Bytes = std::vector<unsigned char>;
using Ring = MultimediaBuffering<unsigned char>;

Bytes filled(std::size_t n, unsigned char byte) { return Bytes(n, byte); }

// Fills the write entry with value and commits; returns the entry to fill next.
unsigned char* commitBytes(Ring& ring, const Bytes& value) {
    // The value needs at least as many bytes as an entry has elements, otherwise at() throws. A
    // returned pointer equal to the entry just filled means that the commit was dropped.
    unsigned char* entry = ring.writeBuffer();
    for (std::size_t k = 0; k < ring.elementCount(); ++k) {
        entry[k] = value.at(k);
    }
    return ring.commitWrite();
}

// A reader's whole turn: acquire, copy out, release.
Bytes readCopy(Ring& ring) {
    const std::size_t n = ring.elementCount();
    const unsigned char* entry = ring.acquireRead();
    // The copy has to be made before the release, because afterwards the writer may fill this
    // entry again.
    Bytes copy(entry, entry + n);
    ring.releaseRead();
    return copy;
}

struct Report {
    uint32_t item;
    uint32_t flag;
    bool operator==(const Report&) const = default;
};

// Records every report; optionally reads a ring from inside the callback.
class Recorder : public ChangeableBufferCallbackInterface {
public:
    void onBufferChanged(uint32_t itemId, uint32_t flag) override {
        reports.push_back({itemId, flag});
        // The read happens while the commit is still running on the same thread, so it records
        // what a reader can see at that moment.
        if (peek != nullptr) {
            seenInside.push_back(readCopy(*peek));
        }
    }

    std::vector<Report> reports;
    // Not owned. The ring has to outlive the callbacks, and null means that reports are only
    // recorded.
    Ring* peek = nullptr;
    std::vector<Bytes> seenInside;
};

// Only declared, so a ring type that fits neither specialization fails to compile. The plain
// ring's traits have no flag, which keeps it out of tests that use one.
template <typename R>
struct RingTraits;
template <std::size_t N>
struct RingTraits<MultimediaBuffer<unsigned char, 15, N>> {
    static constexpr std::size_t n = N;
};
// F has the exact type of the ring's flag parameter so that deduction works. It is widened below
// to the type the callback receives.
template <std::size_t N, std::uint8_t F>
struct RingTraits<ChangeableBuffer<unsigned char, 15, N, F>> {
    static constexpr std::size_t n = N;
    static constexpr uint32_t flag = F;
};

// ---- Every instance of the system ----

template <typename R>
class AnyRingTest : public ::testing::Test {};

template <std::size_t N>
using Changeable0 = ChangeableBuffer<unsigned char, 15, N, 0>;
template <std::size_t N>
using Changeable1 = ChangeableBuffer<unsigned char, 15, N, 1>;
template <std::size_t N>
using Plain = MultimediaBuffer<unsigned char, 15, N>;

using AllRings = ::testing::Types<Plain<1>, Plain<2>, Plain<3>, Plain<4>, Plain<6>, Plain<11>,
                                  Plain<16>, Changeable0<1>, Changeable0<2>, Changeable0<3>,
                                  Changeable0<4>, Changeable0<6>, Changeable0<11>, Changeable0<16>,
                                  Changeable1<1>, Changeable1<2>, Changeable1<3>, Changeable1<4>,
                                  Changeable1<6>, Changeable1<11>, Changeable1<16>>;
// Seven element counts for each of the three ring kinds make 21 instances.
TYPED_TEST_SUITE(AnyRingTest, AllRings);

TYPED_TEST(AnyRingTest, FreshRingReadsZerosInPlace) {
    TypeParam ring;
    constexpr std::size_t n = RingTraits<TypeParam>::n;
    EXPECT_TRUE(ring.isUnwritten());
    EXPECT_EQ(ring.elementCount(), n);

    // A read before the first commit is valid and gives an entry of zeros, not null.
    const unsigned char* entry = ring.acquireRead();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(ring.readBuffer(), entry);
    EXPECT_EQ(Bytes(entry, entry + n), filled(n, 0));
    // The entries are part of the ring object: nothing is allocated.
    const auto* objectBegin = reinterpret_cast<const unsigned char*>(&ring);
    // Storage on the heap would lie outside the object's own address range and fail these two
    // checks.
    EXPECT_GE(entry, objectBegin);
    EXPECT_LE(entry + n, objectBegin + sizeof(ring));
    ring.releaseRead();

    commitBytes(ring, filled(n, 0x5A));
    EXPECT_FALSE(ring.isUnwritten());
    EXPECT_EQ(readCopy(ring), filled(n, 0x5A));
}

template <typename R>
class ChangeableRingTest : public ::testing::Test {};

using ChangeableRings =
    ::testing::Types<Changeable0<1>, Changeable0<2>, Changeable0<3>, Changeable0<4>, Changeable0<6>,
                     Changeable0<11>, Changeable0<16>, Changeable1<1>, Changeable1<2>,
                     Changeable1<3>, Changeable1<4>, Changeable1<6>, Changeable1<11>,
                     Changeable1<16>>;
TYPED_TEST_SUITE(ChangeableRingTest, ChangeableRings);

// A first commit of zeros equals what the readers already have, so it isn't reported, yet it has
// to be published like any other.
TYPED_TEST(ChangeableRingTest, FirstCommitReportsOnlyANonZeroValueWithTheRingsFlag) {
    constexpr std::size_t n = RingTraits<TypeParam>::n;
    constexpr uint32_t flag = RingTraits<TypeParam>::flag;
    {
        TypeParam ring;
        Recorder recorder;
        ring.setCallback(&recorder, 9);
        const unsigned char* fresh = ring.acquireRead();
        ring.releaseRead();
        commitBytes(ring, filled(n, 0));
        EXPECT_TRUE(recorder.reports.empty());
        EXPECT_FALSE(ring.isUnwritten());
        const unsigned char* published = ring.acquireRead();
        // The bytes are zero either way, so only the changed address shows that the readers moved
        // on to the committed entry.
        EXPECT_NE(published, fresh);
        EXPECT_EQ(Bytes(published, published + n), filled(n, 0));
        ring.releaseRead();
    }
    {
        TypeParam ring;
        Recorder recorder;
        ring.setCallback(&recorder, 9);
        ring.setCallback(&recorder, 7); // replaces the earlier pair
        Bytes value = filled(n, 0);
        // Only the last byte differs from the fresh zeros, so a comparison that stopped short of
        // the full element count would miss the change.
        value[n - 1] = 0x01;
        commitBytes(ring, value);
        EXPECT_EQ(recorder.reports, (std::vector<Report>{{7, flag}}));
        EXPECT_EQ(readCopy(ring), value);
    }
}

// ---- Change reports (one instance, three elements, flag 1) ----

using Ring3 = ChangeableBuffer<unsigned char, 15, 3, 1>;

TEST(ChangeableBufferTest, ReportsAValueThatDiffersFromTheReadersEntry) {
    // c: commit three bytes of the given value; a: a reader's turn (acquire, copy, release).
    struct Step {
        char op;
        unsigned char byte;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::size_t reports;
    };
    // A commit is compared with the entry the readers last took. After 5 and 5 with no read
    // between, that entry is still the fresh zeros, so both are reported. With 5, a read, 6 and 5,
    // the last commit equals the entry read and stays silent, which leaves two reports.
    const std::vector<Case> cases = {
        {"first commit of zeros", {{'c', 0}}, 0},
        {"first commit of a value", {{'c', 5}}, 1},
        {"same value twice, no read between", {{'c', 5}, {'c', 5}}, 2},
        {"same value again after a read", {{'c', 5}, {'a', 0}, {'c', 5}}, 1},
        {"other value after a read", {{'c', 5}, {'a', 0}, {'c', 6}}, 2},
        {"back to zeros after a read", {{'c', 5}, {'a', 0}, {'c', 0}}, 2},
        {"compared with the entry read, not the last commit",
         {{'c', 5}, {'a', 0}, {'c', 6}, {'c', 5}},
         2},
        {"fresh read, then zeros", {{'a', 0}, {'c', 0}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ring3 ring;
        Recorder recorder;
        ring.setCallback(&recorder, 3);
        for (const Step& step : c.steps) {
            if (step.op == 'c') {
                commitBytes(ring, filled(3, step.byte));
            } else {
                // The copy isn't needed here. The turn only moves the readers' entry to the newest
                // value.
                readCopy(ring);
            }
        }
        EXPECT_EQ(recorder.reports.size(), c.reports);
        for (const Report& report : recorder.reports) {
            EXPECT_EQ(report, (Report{3, 1}));
        }
    }
}

TEST(ChangeableBufferTest, CommitWithoutCallbackIsPublished) {
    Ring3 ring;
    // The value differs from the fresh zeros, so this commit would be reported if a callback were
    // set.
    commitBytes(ring, {1, 2, 3});
    EXPECT_EQ(readCopy(ring), (Bytes{1, 2, 3}));
}

TEST(ChangeableBufferTest, RingNeverReadCyclesThroughEntriesOneToFourteen) {
    Ring3 ring;
    Recorder recorder;
    ring.setCallback(&recorder, 12);
    const unsigned char* readers = ring.readBuffer(); // entry 0
    std::set<const unsigned char*> written;
    // There are 14 entries besides the readers' own, so 45 commits go round more than three times.
    // Each one is reported, since the readers still have the zeros of entry 0.
    for (int k = 0; k < 45; ++k) {
        written.insert(ring.writeBuffer());
        commitBytes(ring, {0x11, 0x11, 0x11});
    }
    EXPECT_EQ(recorder.reports.size(), 45u);
    EXPECT_EQ(written.size(), 14u);
    EXPECT_EQ(written.count(readers), 0u);
    EXPECT_EQ(Bytes(readers, readers + 3), filled(3, 0));
}

TEST(ChangeableBufferTest, ReadersEntryIsSteppedOverAfterRelease) {
    Ring3 ring;
    for (unsigned char k = 1; k <= 5; ++k) {
        commitBytes(ring, filled(3, k));
    }
    const unsigned char* kept = ring.acquireRead();
    ring.releaseRead();
    EXPECT_EQ(ring.readBuffer(), kept); // release leaves the readers' entry in place

    // These 54 commits pass the readers' entry several times. It must be skipped even though it is
    // released, because later commits are still compared with it.
    for (unsigned char k = 6; k < 60; ++k) {
        unsigned char* filling = ring.writeBuffer();
        unsigned char* next = commitBytes(ring, filled(3, k));
        EXPECT_NE(next, kept);
        EXPECT_NE(next, filling) << "every commit is published";
    }
    EXPECT_EQ(Bytes(kept, kept + 3), filled(3, 5));
    EXPECT_EQ(readCopy(ring), filled(3, 59));
}

// The callback runs before the new value is published, so code that reads the ring from inside it
// gets the old value. The commits of 5 and 6 show the reader zeros and then 5.
TEST(ChangeableBufferTest, ReaderInsideTheCallbackGetsTheValueFromBeforeTheCommit) {
    Ring3 ring;
    Recorder recorder;
    recorder.peek = &ring;
    ring.setCallback(&recorder, 3);
    commitBytes(ring, {5, 5, 5});
    commitBytes(ring, {6, 6, 6});
    EXPECT_EQ(recorder.seenInside, (std::vector<Bytes>{{0, 0, 0}, {5, 5, 5}}));
    EXPECT_EQ(readCopy(ring), (Bytes{6, 6, 6}));
}

// An earlier reader keeps its entry intact while a later reader moves the readers' entry.
TEST(ChangeableBufferTest, OverlappingReadersEachKeepTheirEntry) {
    Ring3 ring;
    commitBytes(ring, {1, 1, 1});
    const unsigned char* first = ring.acquireRead(); // held until the end
    commitBytes(ring, {2, 2, 2});
    EXPECT_EQ(readCopy(ring), (Bytes{2, 2, 2})); // a second reader's whole turn
    // The second reader has moved the readers' entry away, so from here on only the first reader's
    // own hold protects its entry.
    for (unsigned char k = 3; k < 60; ++k) {
        EXPECT_NE(commitBytes(ring, filled(3, k)), first);
    }
    EXPECT_EQ(Bytes(first, first + 3), (Bytes{1, 1, 1}));
    ring.releaseRead();

    // Released, the entry is free again.
    bool reused = false;
    // Thirty commits are enough to go round the 15 entries twice, so the released entry has to
    // turn up.
    for (unsigned char k = 60; k < 90 && !reused; ++k) {
        reused = commitBytes(ring, filled(3, k)) == first;
    }
    EXPECT_TRUE(reused);
}

// Holds are counted for each thread, so a release without a matching acquire on one thread must
// not free an entry that another thread holds.
TEST(ChangeableBufferTest, ReleaseOnAnotherThreadDoesNotGiveUpThisThreadsEntry) {
    Ring3 ring;
    commitBytes(ring, {7, 7, 7});
    const unsigned char* held = ring.acquireRead();
    commitBytes(ring, {8, 8, 8});
    std::thread other([&] {
        EXPECT_EQ(readCopy(ring), (Bytes{8, 8, 8}));
        ring.releaseRead(); // unpaired: holds nothing on this thread
        ring.releaseRead();
    });
    // Joining first makes sure that the extra releases have happened before the commits below try
    // to reach the held entry.
    other.join();
    for (unsigned char k = 9; k < 60; ++k) {
        EXPECT_NE(commitBytes(ring, filled(3, k)), held);
    }
    EXPECT_EQ(Bytes(held, held + 3), (Bytes{7, 7, 7}));
    ring.releaseRead();
}

// ---- MultimediaBuffer ----

using Plain3 = MultimediaBuffer<unsigned char, 15, 3>;

TEST(MultimediaBufferTest, AfterReleaseNoEntryIsHeldAndEveryCommitIsPublished) {
    Plain3 ring;
    commitBytes(ring, {1, 1, 1});
    EXPECT_EQ(readCopy(ring), (Bytes{1, 1, 1}));
    // Unlike ChangeableBuffer, this ring has no readers' entry after the last release, so there is
    // nothing left that could block a commit.
    EXPECT_EQ(ring.readBuffer(), nullptr);
    for (unsigned char k = 2; k < 40; ++k) {
        unsigned char* filling = ring.writeBuffer();
        EXPECT_NE(commitBytes(ring, filled(3, k)), filling);
    }
    EXPECT_EQ(readCopy(ring), filled(3, 39));
}

TEST(MultimediaBufferTest, DropsTheCommitWhenTheNextEntryIsHeldByAReader) {
    Plain3 ring;
    const unsigned char* held = ring.acquireRead(); // entry 0, held
    // Writing starts at entry 1, so 13 commits bring the write entry to 14. The next one would be
    // entry 0, which is still held.
    for (unsigned char k = 1; k <= 13; ++k) {
        unsigned char* filling = ring.writeBuffer();
        EXPECT_NE(commitBytes(ring, filled(3, k)), filling);
    }
    // The write entry is now the one before the held entry.
    unsigned char* filling = ring.writeBuffer();
    // The same entry comes back, so 14 isn't published and readers still get 13. The next fill
    // goes over it.
    EXPECT_EQ(commitBytes(ring, filled(3, 14)), filling);
    EXPECT_FALSE(ring.isUnwritten());
    EXPECT_EQ(readCopy(ring), filled(3, 13)); // a nested turn on the same thread
    EXPECT_EQ(ring.writeBuffer(), filling);
    EXPECT_EQ(Bytes(held, held + 3), filled(3, 0));

    // With entry 0 free again the writer can move on, and 15 is published from the entry that held
    // the dropped 14.
    ring.releaseRead();
    EXPECT_NE(commitBytes(ring, filled(3, 15)), filling);
    EXPECT_EQ(readCopy(ring), filled(3, 15));
}

TEST(MultimediaBufferTest, EarlierReaderKeepsItsEntryAfterALaterReaderReleases) {
    Plain3 ring;
    commitBytes(ring, {1, 1, 1});
    const unsigned char* first = ring.acquireRead();
    commitBytes(ring, {2, 2, 2});
    EXPECT_EQ(readCopy(ring), (Bytes{2, 2, 2})); // leaves the readers' entry naming none
    // Commits may be dropped once the writer reaches the held entry. The loop only requires that
    // this entry is never handed out for filling.
    for (unsigned char k = 3; k < 60; ++k) {
        EXPECT_NE(commitBytes(ring, filled(3, k)), first);
    }
    EXPECT_EQ(Bytes(first, first + 3), (Bytes{1, 1, 1}));
    ring.releaseRead();
}

} // namespace
} // namespace iotSdk

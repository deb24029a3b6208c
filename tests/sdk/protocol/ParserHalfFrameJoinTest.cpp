// The join of the two halves of a BLE unit report, byte for byte: where each half's content
// lands, where it is cut, and which halves a pair is made of.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sdk/protocol/HalfFrameJoin.h"

namespace iotSdk {
namespace {

using Bytes = std::vector<uint8_t>;

// count bytes counting up from first.
Bytes counting(size_t count, uint8_t first) {
    Bytes bytes;
    for (size_t k = 0; k < count; ++k) {
        bytes.push_back(static_cast<uint8_t>(first + k));
    }
    return bytes;
}

// A half: marker, id, then its content.
Bytes half(uint8_t marker, uint8_t id, size_t count, uint8_t first) {
    Bytes bytes = {marker, id};
    const Bytes content = counting(count, first);
    bytes.insert(bytes.end(), content.begin(), content.end());
    return bytes;
}

Bytes firstHalf(uint8_t id, size_t count, uint8_t first) { return half(0x1F, id, count, first); }
Bytes secondHalf(uint8_t id, size_t count, uint8_t first) { return half(0x20, id, count, first); }

// The joined frame a sequence of halves ends with, or empty when the last one waits.
Bytes join(HalfFrameJoin& join, const std::vector<Bytes>& halves) {
    Bytes result;
    for (const Bytes& h : halves) {
        const uint8_t* joined = nullptr;
        const size_t length = join.take(h.size(), h.data(), &joined);
        result = length > 0 ? Bytes(joined, joined + length) : Bytes{};
    }
    return result;
}

// The joined frame from pieces: position 0 is always 0.
Bytes frame(std::initializer_list<std::pair<size_t, Bytes>> pieces, size_t length) {
    Bytes bytes(length, 0);
    for (const auto& [position, content] : pieces) {
        for (size_t k = 0; k < content.size(); ++k) {
            bytes[position + k] = content[k];
        }
    }
    return bytes;
}

struct JoinCase {
    const char* name;
    std::vector<Bytes> halves;
    Bytes joined; // empty: the last half waits
};

TEST(ParserHalfFrameJoin, ContentLandsAtItsPositionsAndIsCutAtTheEnd) {
    const JoinCase cases[] = {
        // Two 20-byte halves: the first half's 18 bytes at 1-18, ten of the second's at 19-28.
        {"full halves",
         {firstHalf(7, 18, 0x40), secondHalf(7, 18, 0x80)},
         frame({{1, counting(18, 0x40)}, {19, counting(10, 0x80)}}, 29)},
        {"second half first",
         {secondHalf(7, 18, 0x80), firstHalf(7, 18, 0x40)},
         frame({{1, counting(18, 0x40)}, {19, counting(10, 0x80)}}, 29)},
        // Short halves leave zeros between them; the frame ends with the second half.
        {"short halves",
         {firstHalf(1, 2, 0xA0), secondHalf(1, 1, 0xC0)},
         frame({{1, {0xA0, 0xA1}}, {19, {0xC0}}}, 20)},
        // A first half long enough to reach past position 18 keeps what the second half does
        // not cover, up to position 28.
        {"long first half",
         {firstHalf(2, 40, 0x10), secondHalf(2, 1, 0xEE)},
         frame({{1, counting(28, 0x10)}, {19, {0xEE}}}, 29)},
        {"second half without content",
         {firstHalf(3, 1, 0x55), secondHalf(3, 0, 0)},
         frame({{1, {0x55}}}, 19)},
        // A newer half of the same kind replaces the one that waited.
        {"newer first half",
         {firstHalf(4, 2, 0xA0), firstHalf(4, 1, 0xB0), secondHalf(4, 1, 0xC0)},
         frame({{1, {0xB0}}, {19, {0xC0}}}, 20)},
        // Halves of different ids wait; the partner of the later one completes it.
        {"ids differ", {firstHalf(5, 1, 0xA0), secondHalf(6, 1, 0xB0)}, {}},
        {"partner after a mismatch",
         {firstHalf(5, 1, 0xA0), secondHalf(6, 1, 0xB0), firstHalf(6, 1, 0xC0)},
         frame({{1, {0xC0}}, {19, {0xB0}}}, 20)},
        // A joined pair is used up: a half of the same id waits for a new partner.
        {"pair used up",
         {firstHalf(8, 1, 0xA0), secondHalf(8, 1, 0xB0), secondHalf(8, 1, 0xC0)},
         {}},
        // A later pair in the same joiner starts from nothing: a short first half leaves zeros
        // where the earlier pair's content was.
        {"later pair after full halves",
         {firstHalf(9, 18, 0x40), secondHalf(9, 18, 0x80), firstHalf(10, 1, 0xA0),
          secondHalf(10, 1, 0xC0)},
         frame({{1, {0xA0}}, {19, {0xC0}}}, 20)},
    };
    for (const JoinCase& c : cases) {
        SCOPED_TRACE(c.name);
        HalfFrameJoin halves;
        EXPECT_EQ(join(halves, c.halves), c.joined);
        if (!c.joined.empty()) {
            EXPECT_EQ(Bytes(halves.frame().begin(), halves.frame().begin() + c.joined.size()),
                      c.joined);
        }
    }
}

TEST(ParserHalfFrameJoin, IdsFollowTheLastHalfOfEachKindAndAHalfWithoutIdChangesNothing) {
    HalfFrameJoin halves;
    join(halves, {firstHalf(0x11, 1, 0), secondHalf(0x22, 1, 0), firstHalf(0x33, 1, 0)});
    EXPECT_EQ(halves.ids()[0], 0x33);
    EXPECT_EQ(halves.ids()[1], 0x22);
    const uint8_t bare[1] = {0x20};
    const uint8_t* joined = nullptr;
    EXPECT_EQ(halves.take(1, bare, &joined), 0u);
    EXPECT_EQ(joined, nullptr);
    EXPECT_EQ(halves.ids()[1], 0x22);
    // The waiting halves are still there: the partner of 0x33 completes the pair.
    EXPECT_EQ(join(halves, {secondHalf(0x33, 1, 0x77)}), frame({{1, {0}}, {19, {0x77}}}, 20));
}

} // namespace
} // namespace iotSdk

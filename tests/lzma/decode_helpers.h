// Runs the adapter on guarded memory: the input ends right before an
// inaccessible page, the output region is framed by guard bytes, and the
// probability table has one sentinel word past its end.
#pragma once

#include "boot/lzma_decoder.h"
#include "tests/lzma/guarded_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

namespace lzmatest {

struct Parameters {
    unsigned lc, lp, pb;
};

inline void PrintTo(const Parameters& p, std::ostream* os)
{
    *os << "lc " << p.lc << " lp " << p.lp << " pb " << p.pb;
}

struct Decoded {
    DecodeResult result;
    GuardedRegion region;
    std::vector<std::uint32_t> probabilities;  // the table and its sentinel
};

constexpr std::uint32_t table_sentinel = 0xDEADBEEF;

inline Decoded decode(const std::vector<std::uint8_t>& stream, std::size_t out_size, Parameters p)
{
    GuardedInput input(stream);
    Decoded d{DecodeResult::data_error, GuardedRegion(out_size),
              std::vector<std::uint32_t>(lzma_probability_count(p.lc, p.lp) + 1, table_sentinel)};
    d.result = lzma_decode(d.region.data(), static_cast<std::uint32_t>(out_size), input.data(), input.size(), p.lc,
                           p.lp, p.pb, d.probabilities.data());
    EXPECT_TRUE(d.region.guards_intact()) << "a write outside the output region";
    EXPECT_EQ(d.probabilities.back(), table_sentinel) << "a write past the probability table";
    return d;
}

}  // namespace lzmatest

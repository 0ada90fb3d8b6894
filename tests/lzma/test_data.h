// Deterministic test data and the payload header around a stream.
#pragma once

#include "tests/lzma/guarded_memory.h"

#include <cstdint>
#include <vector>

namespace lzmatest {

using Bytes = std::vector<std::uint8_t>;

// COUNT bytes from SEED, never GuardedRegion::untouched, so that a region's
// written part can be told from its untouched part.
inline std::vector<std::uint8_t> sample_bytes(std::size_t count, std::uint32_t seed)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(count);
    std::uint32_t x = seed * 2654435761u + 1;
    while (bytes.size() < count) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        const auto b = static_cast<std::uint8_t>(x >> 11);
        if (b != GuardedRegion::untouched) {
            bytes.push_back(b);
        }
    }
    return bytes;
}

inline std::vector<std::uint8_t> prefix(const std::vector<std::uint8_t>& bytes, std::size_t count)
{
    return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count)};
}

// The 13-byte header of the legacy .lzma format in front of STREAM.
inline std::vector<std::uint8_t> payload(std::uint8_t properties, std::uint32_t dictionary_size,
                                         std::uint64_t output_size, const std::vector<std::uint8_t>& stream)
{
    std::vector<std::uint8_t> bytes{properties};
    for (int i = 0; i < 4; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(dictionary_size >> (8 * i)));
    }
    for (int i = 0; i < 8; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(output_size >> (8 * i)));
    }
    bytes.insert(bytes.end(), stream.begin(), stream.end());
    return bytes;
}

constexpr std::uint8_t properties_byte(unsigned lc, unsigned lp, unsigned pb)
{
    return static_cast<std::uint8_t>((pb * 5 + lp) * 9 + lc);
}

}  // namespace lzmatest

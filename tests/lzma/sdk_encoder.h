// Real streams for tests: kernel-like data, and the SDK's encoder.
#pragma once

#include "tests/lzma/test_data.h"

#include "LzmaEnc.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace lzmatest {

// A zero prologue like the kernel's, then code-like repeats, text, noise and runs.
inline Bytes kernel_like(std::size_t size)
{
    // A size below 1024 yields only zeros, because the loop is skipped and the final resize cuts
    // the prologue.
    Bytes data(1024, 0);
    std::uint32_t seed = 1;
    while (data.size() < size) {
        const Bytes noise = sample_bytes(64 + seed % 200, seed);
        data.insert(data.end(), noise.begin(), noise.end());
        const std::string text = "mt7621 kernel loader line " + std::to_string(seed * 7919) + "\n";
        for (int i = 0; i < 3; ++i) {
            data.insert(data.end(), text.begin(), text.end());
        }
        // The run is 0 to 49 bytes long and vanishes in each round whose seed is a multiple of 50.
        data.insert(data.end(), seed % 50, static_cast<std::uint8_t>(seed));
        if (data.size() > 4096) {
            const std::size_t from = data.size() - 4096 + seed % 1000;
            data.insert(data.end(), data.begin() + static_cast<std::ptrdiff_t>(from),
                        data.begin() + static_cast<std::ptrdiff_t>(from + 300));
        }
        ++seed;
    }
    // The last round normally overshoots, so the surplus is cut to give exactly the size asked
    // for.
    data.resize(size);
    return data;
}

struct Encoded {
    std::uint8_t properties[5];
    Bytes stream;
};

inline Encoded encode(const Bytes& data, unsigned lc, unsigned lp, unsigned pb, bool end_mark)
{
    static ISzAlloc alloc = {[](void*, size_t size) { return std::malloc(size); },
                             [](void*, void* address) { std::free(address); }};
    CLzmaEncProps props;
    // Must come before the assignments below, because it resets the whole structure to the
    // encoder's defaults.
    LzmaEncProps_Init(&props);
    props.level = 6;
    props.dictSize = 1u << 20;
    props.lc = static_cast<int>(lc);
    props.lp = static_cast<int>(lp);
    props.pb = static_cast<int>(pb);
    props.numThreads = 1;
    Encoded e{};
    // Noise can grow when encoded, so the buffer has room for one and a half times the input plus
    // 1024 bytes; 300000 bytes get 451024.
    e.stream.resize(data.size() + data.size() / 2 + 1024);
    // Goes in as the buffer's capacity and comes back as the length written, which the resize at
    // the end relies on. A stream that does not fit makes the call fail and this function throw.
    SizeT stream_size = e.stream.size();
    SizeT props_size = 5;
    if (LzmaEncode(e.stream.data(), &stream_size, data.data(), data.size(), &props, e.properties, &props_size,
                   end_mark ? 1 : 0, nullptr, &alloc, &alloc) != SZ_OK) {
        throw std::runtime_error("LzmaEncode failed");
    }
    e.stream.resize(stream_size);
    return e;
}

}  // namespace lzmatest

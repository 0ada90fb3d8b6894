// The SDK's own one-call decoder, unchanged: the reference that shows the
// writer's streams are standard LZMA, and where the adapter's rules differ.
#pragma once

#include "tests/lzma/test_data.h"

#include "LzmaDec.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace lzmatest {

struct StockDecoded {
    SRes result;
    ELzmaStatus status;
    std::vector<std::uint8_t> output;
    std::size_t input_taken;
};

inline StockDecoded stock_decode(const std::vector<std::uint8_t>& stream, std::size_t out_size, unsigned lc,
                                 unsigned lp, unsigned pb, std::uint32_t dictionary = 1u << 24)
{
    static ISzAlloc alloc = {[](void*, size_t size) { return std::malloc(size); },
                             [](void*, void* address) { std::free(address); }};
    const std::vector<std::uint8_t> header = payload(properties_byte(lc, lp, pb), dictionary, 0, {});
    StockDecoded d{};
    d.output.resize(out_size);
    SizeT out_length = out_size;
    SizeT in_length = stream.size();
    d.result = LzmaDecode(d.output.data(), &out_length, stream.data(), &in_length, header.data(), 5, LZMA_FINISH_ANY,
                          &d.status, &alloc);
    d.output.resize(out_length);
    d.input_taken = in_length;
    return d;
}

}  // namespace lzmatest

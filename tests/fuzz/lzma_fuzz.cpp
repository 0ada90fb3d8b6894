// Fuzz target: the payload header reading, the properties step and the
// decoding, on exactly sized buffers, so that AddressSanitizer reports any
// read past the payload and any access outside the region or the table.
// A hang shows as libFuzzer's timeout.
#include "boot/kernel_decompress.h"
#include "boot/loader_variables.h"
#include "boot/lzma_decoder.h"
#include "boot/payload_header.h"
#include "tests/lzma/host_console.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <sanitizer/asan_interface.h>

namespace {

// The region's size is the header's, held to 1 MiB so that a run stays short.
constexpr std::uint32_t region_limit = 1u << 20;

// Region and table come from blocks allocated once (fresh blocks of up to
// 12 MiB each run would cost more than the decoding): each run uses a block's
// first COUNT elements and poisons the rest, so that ASan sees a buffer of
// exactly that size, its start at the block's start behind ASan's redzone.
template <typename T>
T* exactly_sized(std::size_t count, std::size_t capacity)
{
    static const std::unique_ptr<T[]> block(new T[capacity]);
    ASAN_UNPOISON_MEMORY_REGION(block.get(), capacity * sizeof(T));
    ASAN_POISON_MEMORY_REGION(block.get() + count, (capacity - count) * sizeof(T));
    return block.get();
}

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "lzma_fuzz: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The link step refuses a payload shorter than its header.
    if (size < 13) {
        return 0;
    }
    // libFuzzer hands the input over in a heap block of exactly SIZE bytes.
    std::uint8_t property_bytes[5];
    read_payload_header(data, data + size, property_bytes);
    if (payload_cursor != data + 13 || payload_remaining != size - 13) {
        fail("header reading left the cursor elsewhere");
    }

    lzmatest::printed().clear();
    try {
        lzma_properties_step(property_bytes);
    } catch (const lzmatest::Halted&) {
        if (property_bytes[0] < 225) {
            fail("properties step halted on an accepted byte");
        }
        return 0;
    }
    if (property_bytes[0] >= 225) {
        fail("properties step accepted a byte of 225 or more");
    }

    const std::uint32_t out_size = std::min(kernel_size, region_limit);
    std::uint8_t* const region = exactly_sized<std::uint8_t>(out_size, region_limit);
    std::uint32_t* const table =
        exactly_sized<std::uint32_t>(lzma_probability_count(decoder_lc, decoder_lp), lzma_probability_count(8, 4));
    const std::uint8_t* const cursor = payload_cursor;
    const std::uint32_t remaining = payload_remaining;

    const DecodeResult result = lzma_decode(region, out_size, cursor, remaining, decoder_lc, decoder_lp, decoder_pb, table);

    if (result != DecodeResult::ok && result != DecodeResult::data_error) {
        fail("decoder returned neither success nor data error");
    }
    if (payload_cursor != cursor || payload_remaining != remaining) {
        fail("decoding moved the payload cursor");
    }
    return 0;
}

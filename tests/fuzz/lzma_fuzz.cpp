// Fuzz target: the payload header reading, the properties step and the
// decoding, on exactly sized buffers, so that AddressSanitizer reports any
// read past the payload and any access outside the region or the table.
// A hang shows as libFuzzer's timeout. The decoding is held to the model
// decoder: the same verdict, the same bytes, nothing written past them; on a
// data error the loader may keep one symbol fewer (the SDK takes the byte of
// the normalisation after a symbol before it writes the symbol), and those
// inputs are counted and printed at exit.
#include "boot/kernel_decompress.h"
#include "boot/loader_variables.h"
#include "boot/lzma_decoder.h"
#include "boot/payload_header.h"
#include "tests/lzma/host_console.h"
#include "tests/lzma/model_decoder.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <sanitizer/asan_interface.h>

namespace {

// The region's size is the header's, held to 1 MiB so that a run stays short.
constexpr std::uint32_t region_limit = 1u << 20;

// What the region and the model's output hold before decoding: bytes that
// vary with the position, so that a stray write of a constant or of a copied
// byte shows.
const std::uint8_t* guard_pattern()
{
    static const std::vector<std::uint8_t> pattern = [] {
        std::vector<std::uint8_t> p(region_limit);
        for (std::uint32_t i = 0; i < region_limit; ++i) {
            p[i] = static_cast<std::uint8_t>((i * 0x9E3779B1u) >> 24);
        }
        return p;
    }();
    return pattern.data();
}

// Region and table come from blocks allocated once (fresh blocks of up to
// 12 MiB each run would cost more than the decoding), filled from FIRST when
// given: each run uses a block's first COUNT elements and poisons the rest,
// so that ASan sees a buffer of exactly that size, its start at the block's
// start behind ASan's redzone.
template <typename T>
T* exactly_sized(std::size_t count, std::size_t capacity, const T* first = nullptr)
{
    static const std::unique_ptr<T[]> block = [&] {
        std::unique_ptr<T[]> b(new T[capacity]);
        if (first != nullptr) {
            std::copy_n(first, capacity, b.get());
        }
        return b;
    }();
    ASAN_UNPOISON_MEMORY_REGION(block.get(), capacity * sizeof(T));
    ASAN_POISON_MEMORY_REGION(block.get() + count, (capacity - count) * sizeof(T));
    return block.get();
}

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "lzma_fuzz: %s\n", what);
    std::abort();
}

struct Counts {
    unsigned long long decoded = 0, successes = 0, data_errors = 0, one_symbol_fewer = 0;
    ~Counts()
    {
        std::fprintf(stderr,
                     "lzma_fuzz: %llu decoded, %llu successes, %llu data errors, %llu of them one symbol fewer\n",
                     decoded, successes, data_errors, one_symbol_fewer);
    }
};
Counts counts;

bool same_bytes(const std::uint8_t* a, const std::uint8_t* b, std::size_t count)
{
    return count == 0 || std::memcmp(a, b, count) == 0;
}

// The loader's region against the model's output, both holding the guard
// pattern before decoding: equal throughout, or on a data error that ended at
// the normalisation after a symbol, the model's bytes before that symbol and
// the guard pattern from there on.
void compare(DecodeResult result, const std::uint8_t* region, const lzmatest::ModelResult& model,
             const std::uint8_t* model_out, std::uint32_t out_size)
{
    const bool loader_ok = result == DecodeResult::ok;
    if (loader_ok != (model.verdict == lzmatest::ModelVerdict::success)) {
        fail(loader_ok ? "verdicts differ: loader success, model data error"
                       : "verdicts differ: loader data error, model success");
    }
    ++counts.decoded;
    ++(loader_ok ? counts.successes : counts.data_errors);
    if (same_bytes(region, model_out, out_size)) {
        return;
    }
    if (loader_ok) {
        fail("success: the region differs from the model's bytes or holds a write past them");
    }
    const std::size_t kept = model.before_last_symbol;
    if (!model.exhausted_after_symbol || !same_bytes(region, model_out, kept) ||
        !same_bytes(region + kept, guard_pattern() + kept, out_size - kept)) {
        fail("data error: the region is neither the model's bytes nor those before its last symbol");
    }
    ++counts.one_symbol_fewer;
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
    std::uint8_t* const region = exactly_sized<std::uint8_t>(out_size, region_limit, guard_pattern());
    std::uint32_t* const table =
        exactly_sized<std::uint32_t>(lzma_probability_count(decoder_lc, decoder_lp), lzma_probability_count(8, 4));
    const std::uint8_t* const cursor = payload_cursor;
    const std::uint32_t remaining = payload_remaining;
    static std::vector<std::uint8_t> model_out(guard_pattern(), guard_pattern() + region_limit);

    const DecodeResult result = lzma_decode(region, out_size, cursor, remaining, decoder_lc, decoder_lp, decoder_pb, table);

    if (payload_cursor != cursor || payload_remaining != remaining) {
        fail("decoding moved the payload cursor");
    }
    const lzmatest::ModelResult model =
        lzmatest::model_decode(model_out.data(), out_size, cursor, remaining, decoder_lc, decoder_lp, decoder_pb);
    compare(result, region, model, model_out.data(), out_size);
    // Back to the guard pattern: once compared, the model's bytes are the
    // only ones either decoder wrote that differ from it.
    std::memcpy(region, guard_pattern(), model.produced);
    std::memcpy(model_out.data(), guard_pattern(), model.produced);
    return 0;
}

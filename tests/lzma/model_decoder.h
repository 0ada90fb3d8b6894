// A plain LZMA decoder written from the loader's decoding rules alone: the
// oracle the loader's decoder is held to. Slow and simple on purpose: one bit
// at a time, one byte copied at a time, each data error where the rules put
// it. It counts the symbols, so that a caller can tell the bytes produced
// before the last one.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lzmatest {

enum class ModelVerdict { success, data_error };

// Why decoding stopped: the first two are successes, the rest data errors.
enum class ModelStop { size_reached, end_marker, input_exhausted, distance_too_far, short_rep_at_start };

struct ModelResult {
    ModelVerdict verdict;
    ModelStop stop;
    std::size_t produced;            // bytes written, from the output's start
    std::size_t symbols;             // symbols decoded in full, an end marker included
    std::size_t before_last_symbol;  // bytes produced before the last of them
    // The input ran out at the normalisation right after a symbol's last bit
    // (before the next symbol's first bit, or the final one).
    bool exhausted_after_symbol;
    std::size_t input_taken;
};

// Decodes the header-less stream IN (IN_SIZE bytes) into OUT, at most
// OUT_SIZE bytes. Reads nothing at or past IN + IN_SIZE and writes nothing
// at or past OUT + produced. LC 0 to 8, LP and PB 0 to 4.
ModelResult model_decode(std::uint8_t* out, std::uint32_t out_size, const std::uint8_t* in, std::size_t in_size,
                         unsigned lc, unsigned lp, unsigned pb);

}  // namespace lzmatest

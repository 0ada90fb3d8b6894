// One LZMA stream decoded from memory straight into its final place, with the
// LZMA SDK's decoder doing the work and this adapter deciding what a good
// stream is: the first input byte is not tested, distances are bounded only
// by the bytes produced (never by a dictionary size), an end marker ends the
// stream as a success whatever the range decoder's final code, and decoding
// stops at OUT_SIZE bytes. It reads no input byte at or past IN + IN_SIZE and
// writes no output byte at or past OUT + OUT_SIZE.
#pragma once

#include <cstdint>

enum class DecodeResult { ok, data_error };

// Entries of the probability table for LC and LP.
constexpr std::uint32_t lzma_probability_count(unsigned lc, unsigned lp)
{
    return 1846u + (768u << (lc + lp));
}

// Decodes IN (IN_SIZE bytes) into OUT until OUT_SIZE bytes are produced or an
// end marker is met. PROBABILITIES must hold lzma_probability_count(LC, LP)
// entries; they are all set to 1024 first, also when OUT_SIZE is 0 or the
// input too short. LC 0 to 8, LP and PB 0 to 4; OUT_SIZE at most the kernel
// region's limit. A data error leaves in OUT the bytes produced until then.
DecodeResult lzma_decode(std::uint8_t* out, std::uint32_t out_size, const std::uint8_t* in, std::uint32_t in_size,
                         unsigned lc, unsigned lp, unsigned pb, std::uint32_t* probabilities);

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

// How a successful decoding ended, for the image build's payload check (host
// build only); the boot itself asks for none of it.
struct DecodeEnd {
    std::uint32_t produced;    // bytes written to OUT
    bool end_marker;           // an end marker stopped it
    std::uint32_t final_code;  // the range decoder's code after the final normalisation
};

// The properties byte packs (pb * 5 + lp) * 9 + lc; a byte of this value or
// more is no set of parameters: 9 values of lc, 5 of lp, 5 of pb.
constexpr std::uint32_t lzma_property_combinations = 9 * 5 * 5;

struct LzmaParameters {
    std::uint32_t lc, lp, pb;
};

// Splits a properties byte below lzma_property_combinations, as the SDK's
// properties decoding does: 45 as often as it fits, then 9.
constexpr LzmaParameters lzma_split_properties(std::uint32_t d)
{
    const std::uint32_t pb = d / 45;
    const std::uint32_t r = d - 45 * pb;
    const std::uint32_t lp = r / 9;
    return {r - 9 * lp, lp, pb};
}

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

#if !defined(__mips__)
// The same decoding; on success END tells how the stream ended.
DecodeResult lzma_decode(std::uint8_t* out, std::uint32_t out_size, const std::uint8_t* in, std::uint32_t in_size,
                         unsigned lc, unsigned lp, unsigned pb, std::uint32_t* probabilities, DecodeEnd& end);
#endif

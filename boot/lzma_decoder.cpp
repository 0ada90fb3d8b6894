#include "boot/lzma_decoder.h"

#include "image/memory_map.h"

#include "LzmaDec.h"

namespace {

// The SDK's own values, which its header does not export.
constexpr std::uint32_t initial_probability = 1024;  // kBitModelTotal >> 1
constexpr unsigned start_bytes = 5;                   // RC_INIT_SIZE
// remainLen once an end marker has been decoded (kMatchSpecLenStart); a data
// error leaves remainLen below it, so it tells the marker apart from every
// other ending.
constexpr unsigned end_marker_seen = 2 + 8 + 8 + 256;

// The SDK tests distances against the dictionary size only once the bytes
// produced have come within a match length of it; before that it tests them
// against the bytes produced. With this size, no output that fits the kernel
// region gets there.
constexpr std::uint32_t unbounded_dictionary = 0xFFFFFFFF;
static_assert(KERNEL_REGION_LIMIT < unbounded_dictionary - 273, "output size must stay clear of the dictionary size");
static_assert(sizeof(CLzmaProb) == sizeof(std::uint32_t), "the SDK must be built with 32-bit probabilities (_LZMA_PROB32)");

// The decoding itself, leaving DECODER as it ended.
DecodeResult decode(CLzmaDec& decoder, std::uint8_t* out, std::uint32_t out_size, const std::uint8_t* in,
                    std::uint32_t in_size, unsigned lc, unsigned lp, unsigned pb, std::uint32_t* probabilities)
{
    // The dictionary interface with the output as the dictionary: no buffer,
    // no allocation, and the SDK's ring arithmetic never wraps because no
    // distance exceeds the bytes produced.
    decoder.prop.lc = lc;
    decoder.prop.lp = lp;
    decoder.prop.pb = pb;
    decoder.prop.dicSize = unbounded_dictionary;
    decoder.probs = probabilities;
    decoder.dic = out;
    decoder.dicBufSize = out_size;
    LzmaDec_Init(&decoder);

    // The state set-up, done here rather than by the SDK so that the table is
    // filled even when nothing is decoded (the SDK fills it lazily).
    const std::uint32_t entries = lzma_probability_count(lc, lp);
    for (std::uint32_t i = 0; i < entries; ++i) {
        probabilities[i] = initial_probability;
    }
    decoder.reps[0] = decoder.reps[1] = decoder.reps[2] = decoder.reps[3] = 1;
    decoder.state = 0;
    decoder.needInitState = 0;

    // The range decoder's start, done here so that the SDK never sees the
    // first byte, which it would refuse unless zero.
    if (in_size < start_bytes) {
        return DecodeResult::data_error;
    }
    decoder.code = (static_cast<std::uint32_t>(in[1]) << 24) | (static_cast<std::uint32_t>(in[2]) << 16) |
                   (static_cast<std::uint32_t>(in[3]) << 8) | static_cast<std::uint32_t>(in[4]);
    decoder.range = 0xFFFFFFFF;
    decoder.needFlush = 0;

    SizeT stream_size = in_size - start_bytes;
    ELzmaStatus status;
    const SRes result = LzmaDec_DecodeToDic(&decoder, out_size, in + start_bytes, &stream_size, LZMA_FINISH_ANY, &status);

    // An end marker is a success: the SDK's own verdict then rests on the
    // final code value, which is no test of the stream. Otherwise only the
    // full output counts. Every other ending leaves it short: a data error
    // stops before the symbol's bytes are written, and so does the SDK's call
    // for more input, which comes whenever a byte is needed past the input's
    // end (for the final normalisation too).
    if (decoder.remainLen != end_marker_seen && (result != SZ_OK || decoder.dicPos != out_size)) {
        return DecodeResult::data_error;
    }
    return DecodeResult::ok;
}

}  // namespace

DecodeResult lzma_decode(std::uint8_t* out, std::uint32_t out_size, const std::uint8_t* in, std::uint32_t in_size,
                         unsigned lc, unsigned lp, unsigned pb, std::uint32_t* probabilities)
{
    CLzmaDec decoder;
    return decode(decoder, out, out_size, in, in_size, lc, lp, pb, probabilities);
}

#if !defined(__mips__)
DecodeResult lzma_decode(std::uint8_t* out, std::uint32_t out_size, const std::uint8_t* in, std::uint32_t in_size,
                         unsigned lc, unsigned lp, unsigned pb, std::uint32_t* probabilities, DecodeEnd& end)
{
    CLzmaDec decoder;
    const DecodeResult result = decode(decoder, out, out_size, in, in_size, lc, lp, pb, probabilities);
    // Both successful endings leave the code as the final normalisation made it.
    if (result == DecodeResult::ok) {
        end.produced = static_cast<std::uint32_t>(decoder.dicPos);
        end.end_marker = decoder.remainLen == end_marker_seen;
        end.final_code = decoder.code;
    }
    return result;
}
#endif

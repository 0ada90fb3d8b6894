/*
 * Decides whether a payload may be linked into an image, by reading its header and decoding its
 * stream with the boot's own routines. check_payload hands the bytes to check_stream, whose tests
 * run from the header inward, each relying on what the earlier ones ruled out; the first that
 * fails fills the refusal and ends the check. read_payload_header leaves the decoded size and the
 * stream position in the loader's global variables, and decode takes its input from there, so the
 * header must be read before decoding and only one check can run at a time.
 */
#include "image/payload_check.h"

#include "boot/loader_variables.h"
#include "boot/payload_header.h"
#include "image/kernel_packer.h"
#include "image/memory_map.h"
#include "image/tool_files.h"

#include <cstdio>
#include <vector>

namespace image {
namespace {

// Both hints end a refusal after "; ", so they start in lower case and carry no full stop.
const std::string raw_kernel_hint = "a raw kernel goes through `make image KERNEL=`, which writes the size";
const std::string encode_again_hint = "make the payload again from the raw kernel with `make image KERNEL=`";

std::string hex(std::uint64_t value)
{
    // The longest text is "0x", 16 digits and the terminating zero: 19 bytes.
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

std::uint32_t little_endian32(const std::uint8_t* bytes)
{
    // Each byte is widened before its shift: left as an int, a top byte of 0x80 or more would be
    // shifted into the sign bit. Bytes 00 00 80 00 give 0x00800000.
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// The tests go from special to general: the all-ones size is also over the limit, so it has to be
// caught before the range test to get its own message.
std::string size_refusal(std::uint64_t declared)
{
    if (declared == 0) {
        return "declares a decoded size of 0: the boot would decode nothing and enter the stale RAM at the kernel "
               "load address; " + raw_kernel_hint;
    }
    if (declared == ~std::uint64_t{0}) {
        return "declares an unknown decoded size (all 64 bits set, as `xz --format=lzma` writes): the boot takes "
               "the size from the header and halts on this one; " + raw_kernel_hint;
    }
    if (declared > KERNEL_REGION_LIMIT) {
        std::string what = "declares a decoded size of " + std::to_string(declared) + " bytes (" + hex(declared) +
                           "), more than the " + std::to_string(KERNEL_REGION_LIMIT) +
                           " bytes between the kernel load address and the link base";
        // A size of 0x100001000, for example, is over the limit here, yet its low half is 4096,
        // which would look like a small valid kernel.
        if (declared >> 32 != 0) {
            what += " (the boot would read only its low 32 bits, " + std::to_string(declared & 0xFFFFFFFF) + ")";
        }
        return what + "; " + raw_kernel_hint;
    }
    return {};
}

// Decodes the stream as the boot does, into a region of OUT_SIZE bytes.
DecodeResult decode(std::uint32_t out_size, const LzmaParameters& p, DecodeEnd& end)
{
    // The region has exactly the size the decoder is told, and the probability table grows with lc
    // and lp only. The dictionary size from the header plays no part in the decoding.
    std::vector<std::uint8_t> region(out_size);
    std::vector<std::uint32_t> table(lzma_probability_count(p.lc, p.lp));
    return lzma_decode(region.data(), out_size, payload_cursor, payload_remaining, p.lc, p.lp, p.pb, table.data(), end);
}

PayloadCheck check_stream(std::span<const std::uint8_t> payload)
{
    // Each early return keeps the header fields read so far, so a caller can still report them
    // beside the refusal.
    PayloadCheck c;
    if (payload.size() < payload_header_size) {
        c.refusal = "is " + std::to_string(payload.size()) + " bytes, shorter than the 13-byte .lzma header; " +
                    encode_again_hint;
        return c;
    }

    // The boot's own reading: properties bytes, the low half of the size
    // into kernel_size, the cursor at the stream.
    std::uint8_t property_bytes[5];
    read_payload_header(payload.data(), payload.data() + payload.size(), property_bytes);
    c.properties = property_bytes[0];
    c.dictionary_size = little_endian32(property_bytes + 1);
    // The size field follows the properties byte and the four dictionary bytes: its low half is at
    // offset 5, already in kernel_size, and its high half at offset 9.
    c.declared_size = static_cast<std::uint64_t>(little_endian32(payload.data() + 9)) << 32 | kernel_size;

    if (c.properties >= lzma_property_combinations) {
        c.refusal = "has the properties byte " + std::to_string(c.properties) + " (" + hex(c.properties) +
                    "), 225 or more, on which the boot halts with \"Incorrect LZMA stream properties!\"; " +
                    encode_again_hint;
        return c;
    }
    // The byte is (pb * 5 + lp) * 9 + lc, so the packer's lc 1, lp 2 and pb 2 give 109. A byte of
    // 225 or more has no such split, hence the test before this.
    c.parameters = lzma_split_properties(c.properties);
    if (c.refusal = size_refusal(c.declared_size); !c.refusal.empty()) {
        return c;
    }

    // Nothing is lost in the narrowing: size_refusal has held the size to 33,550,336 at most.
    const auto declared = static_cast<std::uint32_t>(c.declared_size);
    if (decode(declared, c.parameters, c.end) == DecodeResult::data_error) {
        c.refusal = "holds a damaged stream: decoding it as the boot does ends in a data error, on which the boot "
                    "halts with \"data error!\"; " + encode_again_hint;
        return c;
    }
    // An early end marker is a clean end to the decoder, not a data error, so only the count of
    // bytes produced shows that the kernel is short.
    if (c.end.end_marker && c.end.produced < declared) {
        c.refusal = "holds a stream whose end marker comes after " + std::to_string(c.end.produced) +
                    " bytes, before the declared " + std::to_string(declared) +
                    ": the boot would enter a kernel whose rest is stale RAM; " + encode_again_hint;
        return c;
    }
    // A standard encoder leaves the code at zero after the last symbol. The
    // one exception: an end marker right at the declared size, which the boot
    // never reaches, so it is decoded here with room for one more byte.
    if (c.end.final_code != 0 && !c.end.end_marker) {
        // Room for one more byte makes the decoder read one symbol past the declared size. Only a
        // marker there leaves the count at the declared size; another literal or match would raise
        // it. When the second run does not fit, the first result stands and its non-zero code is
        // refused below.
        DecodeEnd beyond{};
        if (decode(declared + 1, c.parameters, beyond) == DecodeResult::ok && beyond.end_marker &&
            beyond.produced == declared && beyond.final_code == 0) {
            c.end = beyond;
        }
    }
    if (c.end.final_code != 0) {
        c.refusal = "holds a stream with a damaged tail: after its last symbol the range decoder's code is " +
                    hex(c.end.final_code) +
                    ", not 0 as every encoder leaves it, so the boot would enter a kernel with wrong bytes; " +
                    encode_again_hint;
        return c;
    }
    return c;
}

}  // namespace

PayloadCheck check_payload(std::span<const std::uint8_t> payload)
{
    // An ELF file can get past the first tests, as its first byte, 0x7F, is 127 and so below 225;
    // its refusal would then speak of a size or a stream. The ELF test comes second, so that it
    // only rewords a refusal and never turns down a payload that decodes.
    PayloadCheck c = check_stream(payload);
    // What is refused for the bytes of its ELF header is better named as what it is.
    if (!c.refusal.empty() && looks_like_elf(payload)) {
        c.refusal = "is an ELF file, not a payload; give the raw kernel to `make image KERNEL=` (make it with "
                    "`mipsel-linux-gnu-objcopy -O binary vmlinux kernel.bin`)";
    }
    return c;
}

}  // namespace image

// The payload packer: streams the SDK's decoder gives back exactly, the
// header the loader reads, and the kernels it refuses.
#include "image/kernel_packer.h"
#include "image/memory_map.h"
#include "tests/image/lzma_round_trip.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Something shaped like a kernel: 1,024 zero bytes, then instruction-like
// words with repeating opcodes and varying fields, then noise.
Bytes kernel_like(std::size_t words, std::size_t noise)
{
    // The fixed seed gives every run the same kernel, of 1024 + 4 * words + noise bytes.
    std::mt19937 rng(7);
    Bytes k(1024, 0);
    const std::uint32_t opcodes[] = {0x27BD0000, 0x8FBF0000, 0x0C000000, 0x24020000, 0x10400000, 0x03E00008};
    for (std::size_t i = 0; i < words; ++i) {
        std::uint32_t w = opcodes[rng() % 6] | (rng() & 0xFF);
        for (int b = 0; b < 4; ++b) {
            // Lowest byte first, as a little-endian target stores its words.
            k.push_back(static_cast<std::uint8_t>(w >> (8 * b)));
        }
    }
    for (std::size_t i = 0; i < noise; ++i) {
        k.push_back(static_cast<std::uint8_t>(rng()));
    }
    return k;
}

std::uint64_t header_field(const Bytes& p, int at, int width)
{
    std::uint64_t v = 0;
    for (int i = width - 1; i >= 0; --i) {
        // Starts at the highest address because the fields are little-endian: bytes 34 12 read
        // with width 2 give 0x1234.
        v = v << 8 | p.at(at + i);
    }
    return v;
}

TEST(KernelPacker, RoundTripThroughTheSdkDecoder)
{
    // The cases cover long matches, the smallest accepted kernel, and noise that the packer cannot
    // shrink but still has to carry unchanged.
    const struct { const char* name; Bytes kernel; } cases[] = {
        {"kernel-like", kernel_like(80'000, 4096)},
        {"one byte", Bytes{0x5A}},
        {"incompressible", kernel_like(0, 200'000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(image::kernel_refusal(c.kernel), "");
        const auto packed = image::pack_kernel(c.kernel);
        ASSERT_EQ(packed.error, "");
        const auto decoded = imagetest::decode_payload(packed.payload);
        EXPECT_EQ(decoded.problem, "");
        EXPECT_TRUE(decoded.bytes == c.kernel);
    }
}

TEST(KernelPacker, HeaderHoldsPropertiesDictionaryAndRealSize)
{
    const Bytes kernel = kernel_like(50'000, 0);
    const auto payload = image::pack_kernel(kernel).payload;
    // Stops the test here if packing failed, since the reads below need the whole 13-byte header
    // and a stream behind it.
    ASSERT_GT(payload.size(), 13u);
    EXPECT_EQ(payload[0], 0x6D);  // (pb 2 * 5 + lp 2) * 9 + lc 1
    EXPECT_EQ(header_field(payload, 5, 4), kernel.size());
    // The size field is 64 bits wide; its upper half is zero for a kernel of this size.
    EXPECT_EQ(header_field(payload, 9, 4), 0u);
    // The dictionary spans the whole kernel (the format stores 2^n or 3 * 2^n).
    const auto dictionary = header_field(payload, 1, 4);
    // The kernel has 1,024 + 4 * 50,000 = 201,024 bytes. 196,608 (3 * 2^16) would be too small, so
    // the next size the format can store is 262,144 (2^18), which lies within both bounds.
    EXPECT_GE(dictionary, kernel.size());
    EXPECT_LT(dictionary, 2 * kernel.size());
    EXPECT_LT(payload.size(), kernel.size() / 2);
}

TEST(KernelPacker, DictionaryCoversTheKernelUpToTheRegionLimit)
{
    // A tiny kernel still gets 4,096 bytes; larger sizes come back as they are, without the
    // rounding seen in the header.
    EXPECT_EQ(image::packer_dictionary_size(1), 4096u);
    EXPECT_EQ(image::packer_dictionary_size(9'067'987), 9'067'987u);
    EXPECT_EQ(image::packer_dictionary_size(KERNEL_REGION_LIMIT), KERNEL_REGION_LIMIT);
}

TEST(KernelPacker, Refusals)
{
    EXPECT_EQ(image::kernel_refusal({}), "is empty; a kernel image has at least one byte");

    Bytes elf = {0x7F, 'E', 'L', 'F', 1, 1, 1, 0};
    // 4,096 bytes is well within the size limit, so the ELF magic alone causes the refusal.
    elf.resize(4096);
    EXPECT_EQ(image::kernel_refusal(elf),
              "is an ELF file, not a raw kernel image; make the raw image with "
              "`mipsel-linux-gnu-objcopy -O binary vmlinux vmlinux.bin`");

    // The limit is inclusive: 0x82000000 - 0x80001000 = 33,550,336 bytes pass, and one more is
    // refused.
    Bytes limit(KERNEL_REGION_LIMIT, 0);
    EXPECT_EQ(image::kernel_refusal(limit), "");
    limit.push_back(0);
    EXPECT_EQ(image::kernel_refusal(limit),
              "is 33550337 bytes; decoded at the kernel load address it must end at the link base, "
              "so at most 33550336 bytes");
}

}  // namespace

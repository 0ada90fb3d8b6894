// The image file, byte for byte, against the layout tables.
#include "image/elf_wrapper.h"
#include "image/memory_map.h"
#include "tests/image/expected_image_file.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// The seed is fixed, so a failing comparison repeats with the same bytes on the next run.
std::vector<std::uint8_t> random_bytes(std::size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> b(n);
    for (auto& x : b) {
        x = static_cast<std::uint8_t>(rng());
    }
    return b;
}

// First mismatching offset, so a failure says where the file goes wrong.
std::ptrdiff_t first_difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
{
    // The four-iterator form stops at the shorter vector's end, so a mere length difference is
    // reported too: ten bytes against their own first eight give 8. Only equal contents of equal
    // length give -1.
    auto m = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    return m.first == a.end() && m.second == b.end() ? -1 : m.first - a.begin();
}

TEST(ElfWrapper, ImageFileOfTheTabledSize)
{
    // S = 0x4720DB leaves 3 when divided by 4: one zero byte before .symtab.
    const auto raw = random_bytes(4'661'467, 1);
    const auto file = image::wrap_raw_image(raw);
    ASSERT_EQ(file.size(), 4'665'976u);
    // Bytes 32 to 35 are the little-endian offset of the section headers: 0x4730DC + 212 =
    // 0x4731B0.
    EXPECT_EQ(file[32] | file[33] << 8 | file[34] << 16 | file[35] << 24, 0x4731B0);
    EXPECT_EQ(file[0x1000 + 4'661'467], 0);
    const auto expected = imagetest::expected_image_file(raw, {4'661'467, 0x4730DC});
    EXPECT_EQ(first_difference(file, expected), -1);
}

TEST(ElfWrapper, SymtabDirectlyBehindAnImageWhoseSizeIsAMultipleOfFour)
{
    const auto raw = random_bytes(4'661'468, 2);
    const auto file = image::wrap_raw_image(raw);
    // This is 0x4730DC, the same offset as in the test above, but here the byte before it belongs
    // to the image.
    const std::uint32_t a = 0x1000 + 4'661'468;
    ASSERT_EQ(file.size(), a + 412);
    const auto expected = imagetest::expected_image_file(raw, {4'661'468, a});
    EXPECT_EQ(first_difference(file, expected), -1);
}

TEST(ElfWrapper, ZeroFillBeforeSymtabForEachRemainder)
{
    // Sizes 1 to 4 need 3, 2, 1 and 0 fill bytes.
    for (std::uint32_t s : {1u, 2u, 3u, 4u, 5u, 4095u}) {
        SCOPED_TRACE(s);
        const auto raw = random_bytes(s, s);
        const std::uint32_t a = (0x1000 + s + 3) / 4 * 4;
        EXPECT_EQ(first_difference(image::wrap_raw_image(raw), imagetest::expected_image_file(raw, {s, a})), -1);
    }
}

TEST(ElfWrapper, RawImageMustEndAtTheLinkBase)
{
    EXPECT_TRUE(image::raw_image_fits(KERNEL_REGION_LIMIT));
    EXPECT_FALSE(image::raw_image_fits(KERNEL_REGION_LIMIT + 1ull));
}

}  // namespace

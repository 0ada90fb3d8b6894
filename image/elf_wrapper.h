// The image file for the boot firmware: the raw loader image wrapped in a
// minimal ELF32 little-endian MIPS executable with one loadable segment at the
// kernel load address. Every byte outside the raw image is fixed except the
// few values that follow from the raw image's size.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace image {

// File offset of the raw image inside the image file (the segment's page).
inline constexpr std::uint32_t raw_image_offset = 0x1000;

// Bytes of the image file around RAW. The caller keeps RAW within the
// kernel region (raw_image_fits); larger sizes would not fit the 32-bit fields.
std::vector<std::uint8_t> wrap_raw_image(std::span<const std::uint8_t> raw);

// True when a raw image of SIZE bytes, placed at the kernel load address,
// ends at the link base at the latest.
bool raw_image_fits(std::uint64_t size);

}  // namespace image

// The probe's image checksum: FNV-1a over the image's 32-bit little-endian
// words, the last partial word padded with zero bytes and the word that holds
// the expected value taken as zero. Word-wise, so that the probe can sum a
// padded image of many megabytes quickly on the board.
#pragma once

#include <cstdint>

#include "probe/probe_layout.h"

namespace probe {

inline constexpr std::uint32_t checksum_basis = 2166136261u;
inline constexpr std::uint32_t checksum_prime = 16777619u;

inline constexpr std::uint32_t checksum_step(std::uint32_t sum, std::uint32_t word) {
  return (sum ^ word) * checksum_prime;
}

// Host side: the checksum of an image held in bytes.
inline std::uint32_t image_checksum(const std::uint8_t* image, std::uint32_t size) {
  std::uint32_t sum = checksum_basis;
  for (std::uint32_t i = 0; i < size; i += 4) {
    std::uint32_t word = 0;
    for (std::uint32_t k = 0; k < 4 && i + k < size; ++k) word |= std::uint32_t(image[i + k]) << (8 * k);
    sum = checksum_step(sum, i == PROBE_CHECKSUM_OFFSET ? 0 : word);
  }
  return sum;
}

}  // namespace probe

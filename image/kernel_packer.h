// The payload: a raw kernel image compressed into one LZMA stream behind the
// 13-byte header of the legacy .lzma format (properties byte, dictionary
// size, 64-bit decoded size), with no end marker: the decoder stops at the
// size in the header.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace image {

inline constexpr std::size_t payload_header_size = 13;

// Literal context, literal position and position bits: lp 2 and pb 2 match
// the 4-byte alignment of MIPS instructions.
inline constexpr int packer_lc = 1;
inline constexpr int packer_lp = 2;
inline constexpr int packer_pb = 2;

// Fast-bytes counts the packer tries, keeping the smallest stream.
inline constexpr std::array<int, 4> packer_fast_bytes = {273, 256, 224, 192};

// Why a kernel of SIZE bytes that begins with KERNEL cannot be packed
// (empty, ELF instead of a raw image, larger than the kernel region), as one
// sentence; empty when it can. KERNEL may be cut short of SIZE once SIZE is
// over the limit.
std::string kernel_refusal(std::span<const std::uint8_t> kernel, std::uint64_t size);

inline std::string kernel_refusal(std::span<const std::uint8_t> kernel)
{
    return kernel_refusal(kernel, kernel.size());
}

// Dictionary size the encoder uses for a kernel of SIZE bytes.
std::uint32_t packer_dictionary_size(std::size_t size);

struct PackResult {
    std::vector<std::uint8_t> payload;
    std::string error;  // empty on success
};

// Compresses KERNEL, which kernel_refusal accepts, into a payload.
PackResult pack_kernel(std::span<const std::uint8_t> kernel);

}  // namespace image

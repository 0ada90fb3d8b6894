// Host build only: what stands in for fixed addresses of the target, so that
// tests can point the decoding at a buffer of their own.
#pragma once

#include "boot/lzma_decoder.h"

#include <cstdint>

// Where decompress_kernel writes the kernel; the target uses the kernel load
// address itself.
extern std::uint8_t* host_kernel_region;

// Entries of the host's workspace_base: the largest table and one word beyond
// it, so that tests can see that nothing past the table is touched.
constexpr std::uint32_t host_workspace_entries = lzma_probability_count(8, 4) + 1;

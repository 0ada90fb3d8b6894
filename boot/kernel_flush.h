// Write back and invalidate the kernel region in both primary caches before
// the kernel runs from it.
#pragma once

#include <cstdint>

void flush_kernel_region(std::uint32_t address, std::uint32_t size);

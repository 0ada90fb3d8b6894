#include "boot/kernel_flush.h"

#include "cpu/mips_cpu.h"
#include "image/memory_map.h"

void flush_kernel_region(std::uint32_t address, std::uint32_t size)
{
    if (size == 0) {
        return;
    }
    constexpr std::uint32_t line_mask = ~std::uint32_t{CACHE_LINE_SIZE - 1};
    std::uint32_t line = address & line_mask;
    const std::uint32_t last = (address + size - 1) & line_mask;
    // The last line is included; no barrier follows it (the kernel's first
    // fetch comes after a console call, long after the operations complete).
    for (;;) {
        cache_line_writeback_invalidate(line);
        if (line == last) {
            break;
        }
        line += CACHE_LINE_SIZE;
    }
}

// One boot of a linked image on the simulated board, up to the kernel's
// first instruction, with its instruction counts.
#pragma once

#include "bench/image_link.h"
#include "bench/phases.h"

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct BootFigures {
    std::string problem;  // empty for a clean boot: kernel entered, image intact, no violation
    PhaseCounts phases;
    std::uint64_t instructions = 0;  // the board's own total
    std::uint64_t cache_operations = 0;
    double seconds = 0;  // host time of the run alone
};

// Boots IMAGE entered at its ELF address; KERNEL is what the kernel region
// must hold at the kernel's entry.
BootFigures boot_image(const LinkedImage& image, const std::vector<std::uint8_t>& kernel, bool cache_model);

}  // namespace bench

// The payload's size from the project's packer, beside the two reference
// encoders at their strongest settings with the same lc, lp and pb.
#pragma once

#include "bench/image_link.h"
#include "bench/payloads.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace bench {

struct CompressionFigures {
    std::uint64_t kernel_bytes = 0;
    std::filesystem::path packed;  // pack-kernel's payload, for the link step
    std::uint64_t packed_bytes = 0;
    std::uint64_t xz_bytes = 0;
    std::uint64_t lzma_alone_bytes = 0;
    std::string xz_command;  // as run, with the file names left out
    std::string lzma_alone_command;
    // The SDK's encoder again with fewer fast bytes: its output moves by a few
    // hundred bytes either way with the fast-byte count, so an encoder that
    // tries a few counts and keeps the smallest beats one fixed count.
    std::uint64_t best_trial_bytes = 0;
    unsigned best_trial_fast_bytes = 0;
};

// Fast-byte counts tried with lzma_alone, the strongest first.
inline constexpr unsigned trial_fast_bytes[] = {273, 256, 224, 192};

// Runs pack-kernel, xz and lzma_alone (once per trial fast-byte count) on
// PAYLOAD's kernel, all at the same time.
CompressionFigures compress(const Tools& tools, const Payload& payload);

// Runs pack-kernel alone on PAYLOAD's kernel; returns the payload file.
std::filesystem::path pack(const Tools& tools, const Payload& payload);

}  // namespace bench

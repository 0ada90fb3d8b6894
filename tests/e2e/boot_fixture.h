// Helpers for booting the real loader on the simulated board: payloads from
// raw kernels (the project's packer) or crafted streams, linking, running.
#pragma once

#include "sim/board.h"
#include "tests/support/files.h"
#include "tests/support/image_link.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace e2e {

using testsupport::Bytes;

constexpr std::uint32_t kLinkBase = 0x82000000;
constexpr std::uint32_t kKernelAddress = 0x80001000;

// The loader's output up to and including the copyright notice, as on the line.
std::string expected_preamble();

// "\n" as the console sends it.
std::string on_the_line(const std::string& text);

// A payload: the 13-byte legacy header, then STREAM.
Bytes payload(std::uint8_t properties, std::uint64_t size, const Bytes& stream,
              std::uint32_t dictionary = 1u << 23);

// The project's packer run on KERNEL; returns the payload.
Bytes pack(const testsupport::TempDir& dir, const Bytes& kernel);

// The probe kernel as the target build made it.
Bytes probe_kernel();

// The probe padded with real MIPS code to SIZE bytes.
Bytes padded_probe(const testsupport::TempDir& dir, std::uint32_t size);

struct Boot {
    testsupport::LinkedImage image;
    std::unique_ptr<sim::Board> board;  // kept for inspecting RAM after the run
    sim::Report report;
    std::uint32_t symbol(const std::string& name) const { return testsupport::symbol_value(image.sym_elf, name); }
};

// Links the real loader around PAYLOAD in DIR and boots it; SEED may write RAM first.
Boot boot(const testsupport::TempDir& dir, const Bytes& payload, const sim::BoardConfig& config = {},
          const std::function<void(sim::Board&, const testsupport::LinkedImage&)>& seed = {});

// Cache events after the start-up's barrier: the kernel-region flush.
std::vector<sim::CacheEvent> flush_events(const sim::Report& report);

}  // namespace e2e

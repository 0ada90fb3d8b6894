// Host side of the probe kernel: sealing (image size and checksum written into
// its header) and padding with real MIPS code to any size.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace probe {

using Bytes = std::vector<std::uint8_t>;

// The probe's own bytes (before any padding) of a raw, sealed or padded
// probe image; throws when it is not a probe image.
Bytes probe_code(const Bytes& image);

// Code bytes to pad with: the .text sections of the cross toolchain's
// libraries, in a fixed order (throws when none can be read).
Bytes padding_code();

// The probe's code followed by padding up to size bytes, sealed; size must
// be at least the code size and at most the kernel region's limit.
Bytes pad_probe(const Bytes& image, std::uint32_t size, const Bytes& padding);

// Writes the image size and the checksum into the header.
void seal(Bytes& image);

}  // namespace probe

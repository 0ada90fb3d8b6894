// Decodes a payload with the LZMA SDK's decoder on the host, the way the
// loader reads it: properties and size from the 13-byte header, no end marker.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace imagetest {

struct Decoded {
    std::vector<std::uint8_t> bytes;
    std::string problem;  // empty when the stream decoded cleanly to its size, using every byte
};

Decoded decode_payload(const std::vector<std::uint8_t>& payload);

}  // namespace imagetest

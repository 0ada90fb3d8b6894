// The eight loader variables. On the target the link step places them at
// fixed addresses above the reserve (image/loader.ld); the start-up zeroes
// them. The host build defines them as ordinary variables for the tests.
#pragma once

#include <cstdint>

extern "C" {
extern std::uint32_t payload_remaining;      // word 0
extern const std::uint8_t* payload_cursor;   // word 1
extern std::uint32_t decoder_lc;             // word 2
extern std::uint32_t decoder_lp;             // word 3
extern std::uint32_t decoder_pb;             // word 4
extern std::uint32_t* decoder_workspace;     // word 5
extern std::uint32_t kernel_size;            // word 6
extern std::uint32_t kernel_address;         // word 7
}

// Addresses that the link step computes from the payload's size and hands to
// the code as symbols (image/loader.ld). Target build only.
#pragma once

#include <cstdint>

extern "C" {
extern const std::uint8_t payload_start[];
extern const std::uint8_t payload_end[];
extern std::uint32_t workspace_base[];
}

// Host definitions of the loader variables and of the workspace, which the
// target's link step places at fixed addresses.
#include "boot/host_loader_variables.h"

#include "boot/loader_variables.h"
#include "image/link_constants.h"

extern "C" {
std::uint32_t payload_remaining;
const std::uint8_t* payload_cursor;
std::uint32_t decoder_lc;
std::uint32_t decoder_lp;
std::uint32_t decoder_pb;
std::uint32_t* decoder_workspace;
std::uint32_t kernel_size;
std::uint32_t kernel_address;
std::uint32_t workspace_base[host_workspace_entries];
}

std::uint8_t* host_kernel_region;

// The boot sequence: banner, payload header, decoding into the kernel region,
// cache flush, start message. Called once by boot_main (boot_main.S), which
// owns the boot firmware's a0-a3 and jumps to the address returned here.
#include "boot/boot_messages.h"
#include "boot/kernel_decompress.h"
#include "boot/kernel_flush.h"
#include "boot/loader_variables.h"
#include "boot/payload_header.h"
#include "console/console.h"
#include "image/link_constants.h"
#include "image/memory_map.h"

#include <cstdint>

extern "C" std::uint32_t boot_sequence()
{
    console_printf(msg_banner);
    console_printf(msg_copyright);
    kernel_address = KERNEL_LOAD_ADDRESS;

    std::uint8_t property_bytes[5];
    read_payload_header(payload_start, payload_end, property_bytes);
    lzma_properties_step(property_bytes);
    kernel_size_step();

    console_printf(msg_decompressing);
    decompress_kernel();
    console_printf(msg_done);

    const std::uint32_t entry = kernel_address;
    flush_kernel_region(entry, kernel_size);
    console_printf(msg_starting_kernel, entry);
    return entry;
}

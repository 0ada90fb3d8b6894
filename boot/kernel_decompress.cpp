/*
 * Checks the stream's parameters and the kernel's size, then decodes the payload into the kernel
 * region. The steps pass their data through the loader variables: lzma_properties_step must have
 * stored lc, lp and pb, and kernel_size_step must have accepted the size, before decompress_kernel
 * reads them. A failure halts, so the caller has no result to test.
 */
#include "boot/kernel_decompress.h"

#include "boot/loader_variables.h"
#include "boot/lzma_decoder.h"
#include "console/console.h"
#include "cpu/halt.h"
#include "image/link_constants.h"
#include "image/memory_map.h"
#include "image/message_text.h"

#include <cstdint>

#if !defined(__mips__)
#include "boot/host_loader_variables.h"
#endif

namespace {

MESSAGE_TEXT const char msg_bad_properties[] = "Incorrect LZMA stream properties!\n";
MESSAGE_TEXT const char msg_kernel_too_large[] = "Kernel size exceeds the kernel region!\n";
MESSAGE_TEXT const char msg_failed[] = "failed, ";
MESSAGE_TEXT const char msg_data_error[] = "data error!\n";
MESSAGE_TEXT const char msg_system_halted[] = "\nSystem halted!\n";

// On the host, tests must point host_kernel_region at a buffer before decoding.
std::uint8_t* kernel_region()
{
#if defined(__mips__)
    return reinterpret_cast<std::uint8_t*>(static_cast<std::uintptr_t>(KERNEL_LOAD_ADDRESS));
#else
    return host_kernel_region;
#endif
}

// The stores of the decoder words keep their order in the machine code.
void store_in_order(std::uint32_t& word, std::uint32_t value)
{
    *static_cast<volatile std::uint32_t*>(&word) = value;
}

}  // namespace

void lzma_properties_step(const std::uint8_t property_bytes[5])
{
    const std::uint32_t d = property_bytes[0];
    // Tested before the split, since 225 would give pb = 5, beyond its range. A byte of 93 passes
    // and splits into pb 2, lp 0 and lc 3.
    if (d >= lzma_property_combinations) {
        console_printf(msg_bad_properties);
        console_printf(msg_system_halted);
        halt_loop();
    }
    const LzmaParameters p = lzma_split_properties(d);
    store_in_order(decoder_pb, p.pb);
    store_in_order(decoder_lp, p.lp);
    store_in_order(decoder_lc, p.lc);
}

void kernel_size_step()
{
    // Past the limit the decoder would write over the loader's own image,
    // the stream it is decoding included.
    if (kernel_size > KERNEL_REGION_LIMIT) {
        console_printf(msg_kernel_too_large);
        console_printf(msg_system_halted);
        halt_loop();
    }
}

void decompress_kernel()
{
    const std::uint32_t lc = decoder_lc;
    const std::uint32_t lp = decoder_lp;
    const std::uint32_t pb = decoder_pb;
    const std::uint8_t* const input = payload_cursor;
    const std::uint32_t input_size = payload_remaining;
    decoder_workspace = workspace_base;

    // An end marker also counts as ok, so fewer than kernel_size bytes may have been written.
    if (lzma_decode(kernel_region(), kernel_size, input, input_size, lc, lp, pb, workspace_base) == DecodeResult::ok) {
        return;
    }
    // Continues the line begun by "Decompressing kernel... ", which then ends in "failed, data
    // error!".
    console_printf(msg_failed);
    console_printf(msg_data_error);
    console_printf(msg_system_halted);
    halt_loop();
}

// The boot sequence's decompression steps: the properties byte tested and
// split, the kernel's size held to the kernel region, and the payload's stream
// decoded into the kernel region. Each returns only when it succeeds; every
// failure prints its messages and ends in the halt loop.
#pragma once

#include <cstdint>

// Refuses a properties byte of 225 or more; otherwise stores pb, lp and lc,
// in that order, into `decoder_pb`, `decoder_lp` and `decoder_lc`.
void lzma_properties_step(const std::uint8_t property_bytes[5]);

// Refuses a `kernel_size` that would carry the kernel region past the link
// base, onto the loader's own image. Runs before "Decompressing kernel... ".
void kernel_size_step();

// Stores the workspace base into `decoder_workspace` and decodes the
// `payload_remaining` bytes at `payload_cursor` into the kernel region,
// `kernel_size` bytes at most, with the parameters in `decoder_lc`,
// `decoder_lp` and `decoder_pb`. Stops on a data error.
void decompress_kernel();

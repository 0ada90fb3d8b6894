// The payload: the 13-byte header of the legacy .lzma format, then the
// compressed stream, at the end of the image. Reading the header leaves the
// property bytes for the properties step, the kernel's size in `kernel_size`,
// and `payload_cursor` and `payload_remaining` at the compressed stream.
#pragma once

#include <cstdint>

// Takes the next payload byte (0 to 255): one less remaining, the cursor one
// further. No bound test: callers take a byte only while one remains.
std::uint32_t payload_next_byte();

// Points the cursor at START with END - START bytes remaining, then takes the
// 13 header bytes: properties byte and dictionary size into PROPERTY_BYTES,
// the low half of the output size into `kernel_size`, the high half dropped.
// Tests no field; END - START must be at least 13.
void read_payload_header(const std::uint8_t* start, const std::uint8_t* end, std::uint8_t property_bytes[5]);

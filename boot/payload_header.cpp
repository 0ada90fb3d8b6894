#include "boot/payload_header.h"

#include "boot/loader_variables.h"

std::uint32_t payload_next_byte()
{
    payload_remaining -= 1;
    const std::uint32_t byte = *payload_cursor;
    payload_cursor += 1;
    return byte;
}

void read_payload_header(const std::uint8_t* start, const std::uint8_t* end, std::uint8_t property_bytes[5])
{
    payload_cursor = start;
    payload_remaining = static_cast<std::uint32_t>(end - start);

    // Properties byte and the dictionary size, which nothing uses.
    for (unsigned i = 0; i < 5; ++i) {
        property_bytes[i] = static_cast<std::uint8_t>(payload_next_byte());
    }

    // Output size, low half: the kernel's size. One statement per byte keeps
    // the order in which they are taken.
    std::uint32_t size = payload_next_byte();
    size |= payload_next_byte() << 8;
    size |= payload_next_byte() << 16;
    size |= payload_next_byte() << 24;
    kernel_size = size;

    // Output size, high half: no kernel that fits the region needs it.
    for (unsigned i = 0; i < 4; ++i) {
        payload_next_byte();
    }
}

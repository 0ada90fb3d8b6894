// Memory for the host tests that the engine must reach through 32-bit
// argument words: strings placed below 4 GiB, and pages that fault on any
// access, placed right behind readable bytes to prove a read stops in time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace console_test {

// Copies text and a terminating NUL into memory below 4 GiB; returns its
// address as an argument word. The memory lives until the program ends.
std::uint32_t low_string(std::string_view text);

// Copies bytes (no NUL added) so that they end exactly where an inaccessible
// page begins; returns the address of the first byte (below 4 GiB).
const char* bytes_before_guard_page(std::string_view bytes);

// An address below 4 GiB at which any read faults.
const char* inaccessible_address();

}  // namespace console_test

// Members of a Unix ar archive (the GNU format of static libraries).
#pragma once

#include <cstdint>
#include <vector>

namespace bench {

// The contents of every ordinary member, in archive order; the symbol index
// and the long-name table are skipped. Throws on a malformed archive.
std::vector<std::vector<std::uint8_t>> archive_members(const std::vector<std::uint8_t>& archive);

}  // namespace bench

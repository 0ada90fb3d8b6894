/*
 * Gives the decoder tests memory that exposes stray accesses. The input is placed against a page
 * that cannot be accessed, so reading one byte too far faults at once. The output sits between two
 * runs of a known fill value, which are inspected after decoding.
 */
#include "tests/lzma/guarded_memory.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <sys/mman.h>
#include <unistd.h>

namespace lzmatest {

GuardedInput::GuardedInput(const std::vector<std::uint8_t>& bytes) : size_(static_cast<std::uint32_t>(bytes.size()))
{
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // Rounded up, plus one page, so an empty input still has a mapped page before the guard. With
    // 4096-byte pages, 5000 bytes take 2 + 1 data pages and start at offset 12288 - 5000 = 7288.
    const std::size_t data_pages = (bytes.size() + page - 1) / page + 1;
    map_size_ = (data_pages + 1) * page;
    map_ = mmap(nullptr, map_size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map_ == MAP_FAILED) {
        throw std::runtime_error("mmap failed");
    }
    auto* guard_page = static_cast<std::uint8_t*>(map_) + data_pages * page;
    if (mprotect(guard_page, page, PROT_NONE) != 0) {
        throw std::runtime_error("mprotect failed");
    }
    auto* start = guard_page - bytes.size();
    if (!bytes.empty()) {
        std::memcpy(start, bytes.data(), bytes.size());
    }
    data_ = start;
}

GuardedInput::~GuardedInput()
{
    munmap(map_, map_size_);
}

// Guards and output get the same fill, so untouched output can be recognised too.
GuardedRegion::GuardedRegion(std::size_t size) : size_(size), bytes_(size + 2 * guard, untouched) {}

bool GuardedRegion::guards_intact() const
{
    auto intact = [](auto first, auto last) { return std::all_of(first, last, [](std::uint8_t b) { return b == untouched; }); };
    return intact(bytes_.begin(), bytes_.begin() + guard) && intact(bytes_.end() - guard, bytes_.end());
}

// FROM counts from the start of the output, not of the buffer.
bool GuardedRegion::untouched_from(std::size_t from) const
{
    return std::all_of(bytes_.begin() + static_cast<std::ptrdiff_t>(guard + from), bytes_.end() - guard,
                       [](std::uint8_t b) { return b == untouched; });
}

std::vector<std::uint8_t> GuardedRegion::contents(std::size_t count) const
{
    return {bytes_.begin() + guard, bytes_.begin() + static_cast<std::ptrdiff_t>(guard + count)};
}

}  // namespace lzmatest

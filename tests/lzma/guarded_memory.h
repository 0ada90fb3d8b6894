// Test memory that shows a stray access: input bytes that end right before an
// inaccessible page, so that a read past them faults, and an output region
// framed by guard bytes, so that a write past it shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lzmatest {

class GuardedInput {
public:
    explicit GuardedInput(const std::vector<std::uint8_t>& bytes);
    ~GuardedInput();
    GuardedInput(const GuardedInput&) = delete;
    GuardedInput& operator=(const GuardedInput&) = delete;

    const std::uint8_t* data() const { return data_; }
    std::uint32_t size() const { return size_; }

private:
    void* map_ = nullptr;
    std::size_t map_size_ = 0;
    const std::uint8_t* data_ = nullptr;
    std::uint32_t size_ = 0;
};

// SIZE bytes of region between guards; every byte starts as `untouched`.
class GuardedRegion {
public:
    static constexpr std::uint8_t untouched = 0xEE;
    static constexpr std::size_t guard = 64;

    explicit GuardedRegion(std::size_t size);

    std::uint8_t* data() { return bytes_.data() + guard; }
    std::size_t size() const { return size_; }
    bool guards_intact() const;
    // The region's bytes from FROM on still hold `untouched`.
    bool untouched_from(std::size_t from) const;
    std::vector<std::uint8_t> contents(std::size_t count) const;

private:
    std::size_t size_;
    std::vector<std::uint8_t> bytes_;
};

}  // namespace lzmatest

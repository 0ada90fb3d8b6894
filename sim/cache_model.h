// Coherence of the primary caches, per 32-byte line of RAM.
//
// A store through the cached window leaves its line dirty in the data cache
// (RAM does not hold it yet) and stale for instruction fetch (the instruction
// cache may hold the old bytes). Hit write-back-invalidate D (0x15) cleans the
// data line; hit invalidate I (0x10) makes the instruction line fresh.
// Fetching through the cached window from a dirty or stale line, or through
// the uncached window from a dirty line (RAM still holds the old bytes), is
// what crashes real hardware.
//
// A store through the uncached window goes straight to RAM: it dirties no
// data line, but any cached copy of that line in the instruction cache is now
// old, so the line becomes stale for cached fetch.
//
// Lines start clean; what the boot firmware loads is clean, as the firmware
// makes its own load coherent before it enters the image.
//
// The same array keeps two flags about the code in a line: "unscanned" (the
// board looks for cache and sync instructions in a line the first time it
// runs code there, and again after any store into it) and "sp_write" (the
// line holds an instruction that may change sp, found by the same scan).
#pragma once

#include <cstdint>
#include <vector>

namespace sim {

class CacheModel {
 public:
  static constexpr uint32_t line_size = 32;
  enum Flag : uint8_t { dirty = 1, stale = 2, unscanned = 4, sp_write = 8 };

  explicit CacheModel(uint32_t ram_bytes) : flags_(ram_bytes / line_size, unscanned) {}

  void cached_store(uint32_t phys, unsigned size) { mark(phys, size, dirty | stale | unscanned); }
  void uncached_store(uint32_t phys, unsigned size) { mark(phys, size, stale | unscanned); }
  void writeback_invalidate_data(uint32_t phys) { flags_[phys / line_size] &= uint8_t(~dirty); }
  void invalidate_instruction(uint32_t phys) { flags_[phys / line_size] &= uint8_t(~stale); }

  uint8_t line(uint32_t phys) const { return flags_[phys / line_size]; }
  void clear(uint32_t phys, uint8_t flags) { flags_[phys / line_size] &= uint8_t(~flags); }
  void set(uint32_t phys, uint8_t flags) { flags_[phys / line_size] |= flags; }
  // Flags of every line that [phys, phys + size) touches, or-ed together.
  uint8_t span(uint32_t phys, uint32_t size) const {
    uint8_t f = 0;
    for (uint32_t l = phys / line_size, last = (phys + size - 1) / line_size; l <= last; ++l)
      f |= flags_[l];
    return f;
  }

 private:
  void mark(uint32_t phys, unsigned size, uint8_t f) {
    const uint32_t last = (phys + (size ? size : 1) - 1) / line_size;
    for (uint32_t l = phys / line_size; l <= last && l < flags_.size(); ++l) flags_[l] |= f;
  }
  std::vector<uint8_t> flags_;
};

}  // namespace sim

// Instructions per function, from the function symbols of a symbolled ELF.
// Blocks are attributed by the address they are given; the board gives the
// start-up's blocks, which run from the placed image before it has moved
// itself, at their link addresses. Other code that runs away from its link
// address counts as "(outside symbols)".
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sim {

class FunctionCounts {
 public:
  explicit FunctionCounts(const std::string& elf_path);

  void add(uint32_t address, uint64_t instructions) {
    const uint32_t i = (address - low_) >> 2;
    if (address >= low_ && i < per_word_.size())
      per_word_[i] += instructions;
    else
      outside_ += instructions;
  }
  std::map<std::string, uint64_t> totals() const;
  // ADDRESS lies within the span of the symbols' code.
  bool covers(uint32_t address) const { return address >= low_ && ((address - low_) >> 2) < per_word_.size(); }

  static constexpr const char* outside_name = "(outside symbols)";

 private:
  struct Range {
    uint32_t begin, end;
    std::string name;
  };
  std::vector<Range> ranges_;
  uint32_t low_ = 0;
  std::vector<uint64_t> per_word_;  // indexed by (address - low_) / 4
  uint64_t outside_ = 0;
};

}  // namespace sim

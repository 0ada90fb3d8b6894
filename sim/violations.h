// The list of rule breaks a run collected. A loader that breaks a rule in a
// loop would otherwise bury the report under copies of one message, so the
// list stops growing at a limit and counts what it left out.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace sim {

class Violations {
 public:
  static constexpr size_t limit = 100;

  void add(std::string what) {
    if (list_.size() < limit)
      list_.push_back(std::move(what));
    else
      ++dropped_;
  }
  std::vector<std::string> take() {
    if (dropped_) list_.push_back("... and " + std::to_string(dropped_) + " more violations");
    dropped_ = 0;
    return std::move(list_);
  }
  bool empty() const { return list_.empty() && dropped_ == 0; }

 private:
  std::vector<std::string> list_;
  size_t dropped_ = 0;
};

std::string hex32(unsigned long value);  // "0x%08x"

}  // namespace sim

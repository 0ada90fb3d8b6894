#include "sim/function_counts.h"

#include <algorithm>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <stdexcept>

#include "sim/elf32.h"

namespace sim {

namespace {
// Code of a boot loader is small; a symbol file whose code spans more than this
// is not what the counts are for.
constexpr uint32_t max_span = 64u << 20;

// C++ symbols are reported by their source names, as a debugger shows them.
std::string readable_name(const std::string& symbol) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(symbol.c_str(), nullptr, nullptr, &status),
                                                   std::free);
  return status == 0 && demangled ? std::string(demangled.get()) : symbol;
}
}  // namespace

FunctionCounts::FunctionCounts(const std::string& elf_path) {
  const Elf32 elf(read_binary_file(elf_path));
  struct Sym {
    uint32_t value, size;
    bool func;
    std::string name;
  };
  std::vector<Sym> syms;
  const auto& sections = elf.sections();
  for (const auto& s : elf.symbols()) {
    if (s.name.empty() || (s.type != elf_stt_func && s.type != elf_stt_notype)) continue;
    if (s.shndx == 0 || s.shndx >= sections.size()) continue;  // undefined or absolute
    if (!(sections[s.shndx].flags & elf_shf_execinstr)) continue;
    syms.push_back({s.value, s.size, s.type == elf_stt_func, readable_name(s.name)});
  }
  if (syms.empty()) throw std::runtime_error(elf_path + ": no function symbols");
  // One name per address: a function symbol beats a plain label.
  std::stable_sort(syms.begin(), syms.end(), [](const Sym& a, const Sym& b) {
    return a.value != b.value ? a.value < b.value : a.func > b.func;
  });
  syms.erase(std::unique(syms.begin(), syms.end(),
                         [](const Sym& a, const Sym& b) { return a.value == b.value; }),
             syms.end());
  uint32_t section_end = 0;
  for (const auto& sec : sections)
    if (sec.flags & elf_shf_execinstr) section_end = std::max(section_end, sec.addr + sec.size);
  for (size_t i = 0; i < syms.size(); ++i) {
    // A sized function ends at its size; a label runs up to the next symbol.
    uint32_t end = i + 1 < syms.size() ? syms[i + 1].value : std::max(section_end, syms[i].value + 4);
    if (syms[i].size) end = std::min(end, syms[i].value + syms[i].size);
    ranges_.push_back({syms[i].value, end, syms[i].name});
  }
  low_ = ranges_.front().begin & ~3u;
  const uint32_t high = ranges_.back().end;
  if (high - low_ > max_span) throw std::runtime_error(elf_path + ": code symbols span too much");
  per_word_.assign((high - low_ + 3) / 4, 0);
}

std::map<std::string, uint64_t> FunctionCounts::totals() const {
  std::map<std::string, uint64_t> out;
  uint64_t outside = outside_;
  std::vector<bool> covered(per_word_.size(), false);
  for (const auto& r : ranges_) {
    uint64_t sum = 0;
    for (uint32_t a = r.begin & ~3u; a < r.end; a += 4) {
      sum += per_word_[(a - low_) >> 2];
      covered[(a - low_) >> 2] = true;
    }
    if (sum) out[r.name] += sum;
  }
  for (size_t i = 0; i < per_word_.size(); ++i)
    if (!covered[i]) outside += per_word_[i];
  if (outside) out[outside_name] = outside;
  return out;
}

}  // namespace sim

// A small reader for 32-bit little-endian ELF files: enough to place a boot
// image, to find function symbols and to take a section's bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

struct ElfSegment {
  uint32_t type, offset, vaddr, paddr, filesz, memsz, flags, align;
};

struct ElfSection {
  std::string name;
  uint32_t type, flags, addr, offset, size, link, info, entsize;
};

struct ElfSymbol {
  std::string name;
  uint32_t value, size;
  uint8_t type;  // STT_*
  uint8_t bind;  // STB_*
  uint16_t shndx;
};

inline constexpr uint32_t elf_pt_load = 1;
inline constexpr uint8_t elf_stt_notype = 0;
inline constexpr uint8_t elf_stt_func = 2;
inline constexpr uint32_t elf_shf_execinstr = 4;

// Throws std::runtime_error naming the first thing wrong with the file.
class Elf32 {
 public:
  explicit Elf32(std::vector<uint8_t> bytes);

  uint16_t type() const { return type_; }
  uint16_t machine() const { return machine_; }
  uint32_t entry() const { return entry_; }
  const std::vector<ElfSegment>& segments() const { return segments_; }
  const std::vector<ElfSection>& sections() const { return sections_; }
  std::vector<ElfSymbol> symbols() const;
  const ElfSection* section(const std::string& name) const;
  // The file bytes a segment or section covers (bounds already checked).
  std::vector<uint8_t> bytes(uint32_t offset, uint32_t size) const;

 private:
  uint32_t u32(uint32_t offset) const;
  uint16_t u16(uint32_t offset) const;
  std::string string_at(const ElfSection& table, uint32_t offset) const;

  std::vector<uint8_t> file_;
  uint16_t type_ = 0, machine_ = 0;
  uint32_t entry_ = 0;
  std::vector<ElfSegment> segments_;
  std::vector<ElfSection> sections_;
};

// The regular file at PATH; throws with the reason when it is something else,
// cannot be read or holds more than LIMIT bytes.
std::vector<uint8_t> read_binary_file(const std::string& path, uint64_t limit);
// As above, up to the largest RAM the board models: no file it can use is longer.
std::vector<uint8_t> read_binary_file(const std::string& path);

}  // namespace sim

/*
 * Turns the bytes of an ELF file into header fields, segments and sections, all decoded once in
 * the constructor. Symbols and raw contents are taken from the kept file bytes when asked for.
 * Multi-byte fields pass through u32 and u16, which check bounds and throw through bad(), so a
 * truncated file ends in an exception. Names are treated more leniently: one that cannot be found
 * becomes an empty string.
 */
#include "sim/elf32.h"

#include <stdexcept>

#include "image/tool_files.h"
#include "sim/board.h"

namespace sim {

namespace {

[[noreturn]] void bad(const std::string& why) { throw std::runtime_error("ELF file: " + why); }

}  // namespace

// A file over the limit is refused, not cut short; one of exactly limit bytes passes.
std::vector<uint8_t> read_binary_file(const std::string& path, uint64_t limit) {
  image::InputFile in = image::read_input_file(path, limit);
  if (!in.error.empty()) throw std::runtime_error(in.error);
  if (in.size > limit)
    throw std::runtime_error("'" + path + "' is " + std::to_string(in.size) + " bytes, more than the " +
                             std::to_string(limit) + " the board can use");
  // The bytes are a member of a local, which a plain return would copy; the move avoids that for a
  // large image.
  return std::move(in.bytes);
}

std::vector<uint8_t> read_binary_file(const std::string& path) {
  return read_binary_file(path, uint64_t{max_ram_mib} << 20);
}

// The offset is tested first so that the subtraction cannot go below zero. Testing offset + 4
// instead would wrap: 0xFFFFFFFE + 4 is 2 in 32 bits.
uint32_t Elf32::u32(uint32_t offset) const {
  if (offset > file_.size() || file_.size() - offset < 4) bad("truncated");
  return uint32_t(file_[offset]) | uint32_t(file_[offset + 1]) << 8 |
         uint32_t(file_[offset + 2]) << 16 | uint32_t(file_[offset + 3]) << 24;
}

uint16_t Elf32::u16(uint32_t offset) const {
  if (offset > file_.size() || file_.size() - offset < 2) bad("truncated");
  return uint16_t(file_[offset] | file_[offset + 1] << 8);
}

Elf32::Elf32(std::vector<uint8_t> bytes) : file_(std::move(bytes)) {
  // The header is 52 bytes long, so this size test also covers the direct reads of file_[0] to
  // file_[6].
  if (file_.size() < 52 || file_[0] != 0x7F || file_[1] != 'E' || file_[2] != 'L' || file_[3] != 'F')
    bad("no ELF magic");
  if (file_[4] != 1) bad("not 32-bit (class " + std::to_string(file_[4]) + ")");
  if (file_[5] != 1) bad("not little-endian (data encoding " + std::to_string(file_[5]) + ")");
  if (file_[6] != 1) bad("unknown identification version");
  type_ = u16(16);
  machine_ = u16(18);
  if (u32(20) != 1) bad("unknown version");
  entry_ = u32(24);
  const uint32_t phoff = u32(28), shoff = u32(32);
  const uint16_t phentsize = u16(42), phnum = u16(44), shentsize = u16(46), shnum = u16(48),
                 shstrndx = u16(50);
  // The entry size matters only when there are entries; the loop relies on it by stepping 32
  // bytes.
  if (phnum != 0 && phentsize != 32) bad("program header size is not 32");
  for (uint32_t i = 0; i < phnum; ++i) {
    const uint32_t p = phoff + i * 32;
    segments_.push_back({u32(p), u32(p + 4), u32(p + 8), u32(p + 12), u32(p + 16), u32(p + 20),
                         u32(p + 24), u32(p + 28)});
  }
  if (shnum != 0) {
    if (shentsize != 40) bad("section header size is not 40");
    // Names need the string section, which may come later in the table, so their offsets are kept
    // until every header has been read.
    std::vector<uint32_t> name_offsets;
    for (uint32_t i = 0; i < shnum; ++i) {
      const uint32_t s = shoff + i * 40;
      name_offsets.push_back(u32(s));
      sections_.push_back({"", u32(s + 4), u32(s + 8), u32(s + 12), u32(s + 16), u32(s + 20),
                           u32(s + 24), u32(s + 28), u32(s + 36)});
    }
    // An index outside the table leaves all section names empty instead of failing.
    if (shstrndx < sections_.size()) {
      const ElfSection names = sections_[shstrndx];
      for (size_t i = 0; i < sections_.size(); ++i) sections_[i].name = string_at(names, name_offsets[i]);
    }
  }
}

std::string Elf32::string_at(const ElfSection& table, uint32_t offset) const {
  if (table.offset > file_.size() || file_.size() - table.offset < table.size || offset >= table.size)
    return {};
  std::string s;
  // The table's end bounds the loop, so a name without a terminating zero stops there.
  for (uint32_t i = table.offset + offset; i < table.offset + table.size && file_[i]; ++i)
    s.push_back(char(file_[i]));
  return s;
}

std::vector<uint8_t> Elf32::bytes(uint32_t offset, uint32_t size) const {
  if (offset > file_.size() || file_.size() - offset < size) bad("contents lie outside the file");
  return std::vector<uint8_t>(file_.begin() + offset, file_.begin() + offset + size);
}

// Returns the first match, or null. The pointer refers into sections_, so it must not outlive this
// object.
const ElfSection* Elf32::section(const std::string& name) const {
  for (const auto& s : sections_)
    if (s.name == name) return &s;
  return nullptr;
}

std::vector<ElfSymbol> Elf32::symbols() const {
  std::vector<ElfSymbol> out;
  for (const auto& tab : sections_) {
    if (tab.type != 2 || tab.entsize != 16) continue;  // SHT_SYMTAB
    if (tab.link >= sections_.size()) bad("symbol table without a string table");
    const ElfSection& strings = sections_[tab.link];
    // A partial entry at the end is ignored: a size of 40 gives two symbols.
    for (uint32_t off = 0; off + 16 <= tab.size; off += 16) {
      const uint32_t p = tab.offset + off;
      // This read comes before the checked ones, so it has its own bound; a cut-off entry then
      // throws below. The low four bits are the type and the high four the binding: 0x12 is a
      // function (2) with global binding (1).
      const uint8_t info = p + 12 < file_.size() ? file_[p + 12] : 0;
      out.push_back({string_at(strings, u32(p)), u32(p + 4), u32(p + 8), uint8_t(info & 0xF),
                     uint8_t(info >> 4), u16(p + 14)});
    }
  }
  return out;
}

}  // namespace sim

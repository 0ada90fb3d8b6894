/*
 * Computes every file offset from the raw size first, then appends the ELF file front to back
 * through one Writer, so that the headers can name places not yet written. The order is ELF
 * header, program header, raw image, symbol table, two string tables, section headers. The
 * vector's length is the only write position, so each part must begin exactly at its computed
 * offset, with zero fill closing the gaps.
 */
#include "image/elf_wrapper.h"

#include "image/memory_map.h"

#include <string_view>

namespace image {
namespace {

// Names, and their offsets, as they lie in the two string tables.
constexpr std::string_view strtab{"\0startup\0_binary_loader_bin_size\0_binary_loader_bin_start\0_binary_loader_bin_end\0", 81};
// Each offset is one past the NUL before the name: startup fills bytes 1 to 7, its NUL is byte 8,
// so the next name begins at 9.
constexpr std::uint32_t name_startup = 1, name_size = 9, name_start = 33, name_end = 58;
constexpr std::string_view shstrtab{"\0.symtab\0.strtab\0.shstrtab\0.text\0", 33};
constexpr std::uint32_t name_symtab = 1, name_strtab = 9, name_shstrtab = 17, name_text = 27;

constexpr std::uint32_t elf_header_size = 52, program_header_size = 32;
constexpr std::uint32_t symbol_size = 16, symbol_count = 6;
constexpr std::uint32_t section_header_size = 40, section_count = 5;
constexpr std::uint32_t symtab_size = symbol_size * symbol_count;  // 96
constexpr std::uint32_t text_section = 1, absolute_section = 0xFFF1;
constexpr std::uint8_t local_section = 0x03, global_none = 0x10;

class Writer {
public:
    explicit Writer(std::vector<std::uint8_t>& out) : out_(out) {}
    void u8(std::uint8_t v) { out_.push_back(v); }
    void u16(std::uint16_t v) { u8(v & 0xFF); u8(v >> 8); }
    void u32(std::uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); }
    void bytes(std::span<const std::uint8_t> b) { out_.insert(out_.end(), b.begin(), b.end()); }
    void text(std::string_view s) { out_.insert(out_.end(), s.begin(), s.end()); }
    // The offset must not lie below the current length, or resize would cut off bytes already
    // written.
    void zeros_to(std::size_t offset) { out_.resize(offset, 0); }

    void symbol(std::uint32_t name, std::uint32_t value, std::uint8_t info, std::uint16_t section)
    {
        u32(name); u32(value); u32(0); u8(info); u8(0); u16(section);
    }

    void section(std::uint32_t name, std::uint32_t type, std::uint32_t flags, std::uint32_t address,
                 std::uint32_t offset, std::uint32_t size, std::uint32_t link, std::uint32_t info,
                 std::uint32_t align, std::uint32_t entry_size)
    {
        for (std::uint32_t v : {name, type, flags, address, offset, size, link, info, align, entry_size}) {
            u32(v);
        }
    }

private:
    std::vector<std::uint8_t>& out_;
};

}  // namespace

bool raw_image_fits(std::uint64_t size)
{
    // Compared in 64 bits, so a huge size is refused before wrap_raw_image narrows it to 32.
    return size <= KERNEL_REGION_LIMIT;
}

std::vector<std::uint8_t> wrap_raw_image(std::span<const std::uint8_t> raw)
{
    const auto s = static_cast<std::uint32_t>(raw.size());
    const std::uint32_t load = KERNEL_LOAD_ADDRESS;
    // Rounds up to a multiple of 4: for s = 5, 0x1005 becomes 0x1008, which puts the string tables
    // at 0x1068 and 0x10B9 and the section headers at 0x10DC.
    const std::uint32_t symtab_offset = (raw_image_offset + s + 3) & ~std::uint32_t{3};  // A
    const std::uint32_t strtab_offset = symtab_offset + symtab_size;
    const auto shstrtab_offset = static_cast<std::uint32_t>(strtab_offset + strtab.size());
    // Two zero bytes align the section headers to 4.
    const auto section_headers_offset = static_cast<std::uint32_t>(shstrtab_offset + shstrtab.size() + 2);

    std::vector<std::uint8_t> file;
    file.reserve(section_headers_offset + section_header_size * section_count);
    Writer w(file);

    // ELF header: 32-bit, little-endian, System V, executable for MIPS, no flags.
    w.bytes(std::initializer_list<std::uint8_t>{0x7F, 'E', 'L', 'F', 1, 1, 1, 0, 0});
    w.zeros_to(16);
    w.u16(2); w.u16(8); w.u32(1);
    w.u32(load);  // entry: the segment's first byte, startup
    w.u32(elf_header_size);
    w.u32(section_headers_offset);
    w.u32(0);
    w.u16(elf_header_size); w.u16(program_header_size); w.u16(1);
    // The final 4 is the index of .shstrtab, so it depends on the order of the section headers
    // written last.
    w.u16(section_header_size); w.u16(section_count); w.u16(4);

    // The one loadable segment: read and execute, nothing to zero beyond the file.
    w.u32(1); w.u32(raw_image_offset); w.u32(load); w.u32(load);
    w.u32(s); w.u32(s); w.u32(5); w.u32(0x1000);

    w.zeros_to(raw_image_offset);
    w.bytes(raw);
    w.zeros_to(symtab_offset);

    // Local symbols come first: the info field of .symtab gives 2, the index of the first global
    // one.
    w.symbol(0, 0, 0, 0);
    w.symbol(0, load, local_section, text_section);
    w.symbol(name_startup, load, global_none, text_section);
    // This value is a plain number, not an address, hence the absolute section.
    w.symbol(name_size, s, global_none, absolute_section);
    w.symbol(name_start, load, global_none, text_section);
    // One past the last raw byte, so end minus start equals the size symbol.
    w.symbol(name_end, load + s, global_none, text_section);
    w.text(strtab);
    w.text(shstrtab);
    w.zeros_to(section_headers_offset);

    w.section(0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    w.section(name_text, 1, 6, load, raw_image_offset, s, 0, 0, 1, 0);
    w.section(name_symtab, 2, 0, 0, symtab_offset, symtab_size, 3, 2, 4, symbol_size);
    w.section(name_strtab, 3, 0, 0, strtab_offset, static_cast<std::uint32_t>(strtab.size()), 0, 0, 1, 0);
    w.section(name_shstrtab, 3, 0, 0, shstrtab_offset, static_cast<std::uint32_t>(shstrtab.size()), 0, 0, 1, 0);
    return file;
}

}  // namespace image

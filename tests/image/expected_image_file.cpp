/*
 * Builds the reference image in one zero-filled buffer, writing the constants and the two figures
 * at absolute offsets, so that it shares no layout code with the wrapper it is compared with. The
 * raw image sits at 0x1000, and the symbols, strings, section names and section headers follow
 * from the given symbol table offset. Anything not written stays zero, which supplies the padding,
 * the string terminators and the unused fields.
 */
#include "tests/image/expected_image_file.h"

#include <cstring>
#include <string_view>

namespace imagetest {
namespace {

void put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v)
{
    b.at(at) = v & 0xFF;
    b.at(at + 1) = v >> 8;
}

void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v)
{
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}

void put_text(std::vector<std::uint8_t>& b, std::size_t at, std::string_view s)
{
    // Only the first position is bounds-checked; the caller has to leave room for the whole text.
    std::memcpy(&b.at(at), s.data(), s.size());
}

}  // namespace

std::vector<std::uint8_t> expected_image_file(const std::vector<std::uint8_t>& raw, const ImageFileFigures& f)
{
    const std::uint32_t a = f.symtab_offset;
    const std::uint32_t s = f.size;
    // After offset a come 96 bytes of symbols, 81 of strings, 33 of section names, 2 of padding
    // and 5 * 40 of section headers: 412.
    std::vector<std::uint8_t> b(a + 412, 0);

    // ELF header.
    put_text(b, 0, "\x7F" "ELF");
    b[4] = 1; b[5] = 1; b[6] = 1;
    put16(b, 16, 2);
    put16(b, 18, 8);
    put32(b, 20, 1);
    put32(b, 24, 0x80001000);
    put32(b, 28, 52);
    put32(b, 32, a + 212);
    put16(b, 40, 52);
    put16(b, 42, 32);
    put16(b, 44, 1);
    put16(b, 46, 40);
    put16(b, 48, 5);
    // Index of the .shstrtab row in the section table below; reordering that table means changing
    // this too.
    put16(b, 50, 4);

    // Program header.
    put32(b, 52, 1);
    put32(b, 56, 0x1000);
    put32(b, 60, 0x80001000);
    put32(b, 64, 0x80001000);
    put32(b, 68, s);
    put32(b, 72, s);
    put32(b, 76, 5);
    put32(b, 80, 0x1000);

    // raw.size() has to equal f.size: the copy uses the vector's length, the headers the figure.
    std::memcpy(&b.at(0x1000), raw.data(), raw.size());

    // Symbols: name, value, size, info, visibility, section index.
    struct Sym { std::uint32_t name, value; std::uint8_t info; std::uint16_t shndx; };
    // Names are offsets into the string table: "startup" and its NUL fill 1 to 8, so the next name
    // starts at 9. Section index 0xFFF1 marks an absolute value, because s is a size and not an
    // address.
    const Sym syms[6] = {
        {0, 0, 0x00, 0},
        {0, 0x80001000, 0x03, 1},
        {1, 0x80001000, 0x10, 1},
        {9, s, 0x10, 0xFFF1},
        {33, 0x80001000, 0x10, 1},
        {58, 0x80001000 + s, 0x10, 1},
    };
    for (int i = 0; i < 6; ++i) {
        const std::size_t at = a + 16 * i;
        put32(b, at, syms[i].name);
        put32(b, at + 4, syms[i].value);
        b[at + 12] = syms[i].info;
        put16(b, at + 14, syms[i].shndx);
    }
    put_text(b, a + 96 + 1, "startup");
    put_text(b, a + 96 + 9, "_binary_loader_bin_size");
    put_text(b, a + 96 + 33, "_binary_loader_bin_start");
    put_text(b, a + 96 + 58, "_binary_loader_bin_end");
    put_text(b, a + 177 + 1, ".symtab");
    put_text(b, a + 177 + 9, ".strtab");
    put_text(b, a + 177 + 17, ".shstrtab");
    put_text(b, a + 177 + 27, ".text");

    // Section headers: name, type, flags, address, offset, size, link, info, align, entry size.
    const std::uint32_t sections[5][10] = {
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {27, 1, 6, 0x80001000, 0x1000, s, 0, 0, 1, 0},
        {1, 2, 0, 0, a, 96, 3, 2, 4, 16},
        {9, 3, 0, 0, a + 96, 81, 0, 0, 1, 0},
        {17, 3, 0, 0, a + 177, 33, 0, 0, 1, 0},
    };
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 10; ++j) {
            put32(b, a + 212 + 40 * i + 4 * j, sections[i][j]);
        }
    }
    return b;
}

}  // namespace imagetest

// build/bin/wrap-elf as the link step runs it: a file the cross readelf
// reads cleanly, and refusals that leave nothing behind.
#include "image/elf_wrapper.h"
#include "tests/image/tool_run.h"
#include "tests/support/files.h"
#include "tests/support/output_path_table.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>

namespace {

using testsupport::Bytes;
using testsupport::TempDir;

// The tool's output is checked twice: byte for byte against the library function, then through
// readelf, which knows nothing of this code.
TEST(WrapElfCommand, ReadelfListsTheSixSymbols)
{
    TempDir dir("wrap-elf");
    // The size is 0x4720db, the number that returns below as the segment's file and memory size
    // and as the value of _binary_loader_bin_size.
    Bytes raw(4'661'467, 0);
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // The bytes run 1, 8, 15, 22 and so on. As 7 is odd, the low byte takes all 256 values
        // before it repeats.
        raw[i] = static_cast<std::uint8_t>(i * 7 + 1);
    }
    testsupport::write_file(dir / "loader.bin", raw);
    auto run = imagetest::run_tool(WRAP_ELF, dir / "loader.bin", dir / "loader.elf");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(testsupport::read_file(dir / "loader.elf"), image::wrap_raw_image(raw));

    auto readelf = testsupport::run_command("mipsel-linux-gnu-readelf -a -W '" + (dir / "loader.elf").string() + "'");
    ASSERT_EQ(readelf.status, 0) << readelf.output;
    // readelf can complain about a file in its text, so the exit status alone does not show a
    // clean read.
    EXPECT_EQ(readelf.output.find("Warning"), std::string::npos) << readelf.output;
    EXPECT_EQ(readelf.output.find("Error"), std::string::npos) << readelf.output;
    EXPECT_NE(readelf.output.find("Entry point address:               0x80001000"), std::string::npos);
    EXPECT_NE(readelf.output.find("LOAD           0x001000 0x80001000 0x80001000 0x4720db 0x4720db R E 0x1000"),
              std::string::npos)
        << readelf.output;

    // "   Num:    Value  Size Type    Bind   Vis      Ndx Name"
    std::regex symbol_line(R"(^\s*(\d+): ([0-9a-f]{8})\s+(\d+) (\w+)\s+(\w+)\s+(\w+)\s+(\w+) ?(\S*)$)");
    // Keyed by symbol number, so the comparison covers the order of the table as well as its
    // entries.
    std::map<int, std::string> symbols;
    std::istringstream lines(readelf.output);
    // The -a option prints many tables. Rows count from the .symtab heading on, so a similar line
    // earlier in the output is not taken for a symbol.
    bool in_symtab = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("Symbol table '.symtab' contains 6 entries")) {
            in_symtab = true;
            continue;
        }
        std::smatch m;
        // The column titles after the heading do not match the pattern and are passed over. The
        // name may be empty, which is why the expected text of symbol 0 ends in a space.
        if (in_symtab && std::regex_match(line, m, symbol_line)) {
            symbols[std::stoi(m[1])] = m[2].str() + " " + m[3].str() + " " + m[4].str() + " " + m[5].str() + " " +
                                       m[6].str() + " " + m[7].str() + " " + m[8].str();
        } else if (in_symtab && line.empty() && !symbols.empty()) {
            break;
        }
    }
    // The end symbol is the start plus the size: 0x80001000 + 0x4720db = 0x804730db. The size
    // symbol is absolute (ABS), as it is a number and not an address in .text.
    const std::map<int, std::string> expected = {
        {0, "00000000 0 NOTYPE LOCAL DEFAULT UND "},
        {1, "80001000 0 SECTION LOCAL DEFAULT 1 .text"},
        {2, "80001000 0 NOTYPE GLOBAL DEFAULT 1 startup"},
        {3, "004720db 0 NOTYPE GLOBAL DEFAULT ABS _binary_loader_bin_size"},
        {4, "80001000 0 NOTYPE GLOBAL DEFAULT 1 _binary_loader_bin_start"},
        {5, "804730db 0 NOTYPE GLOBAL DEFAULT 1 _binary_loader_bin_end"},
    };
    EXPECT_EQ(symbols, expected) << readelf.output;
}

// The elf row feeds the wrapper's own result back in, so wrapping a file twice is refused. The two
// large rows use sparse files: one is a single byte over the limit, the other 2^40 bytes, which
// must be reported in full.
const imagetest::Refusal refusals[] = {
    {"missing", [](const std::filesystem::path&) {},
     "wrap-elf: cannot read '{}': No such file or directory\n"},
    {"directory", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); },
     "wrap-elf: cannot read '{}': it is a directory, not a regular file\n"},
    {"fifo", testsupport::make_fifo, "wrap-elf: cannot read '{}': it is a FIFO, not a regular file\n"},
    {"endless", [](const std::filesystem::path&) {},
     "wrap-elf: cannot read '{}': it is a character device, not a regular file\n", "/dev/zero"},
    {"empty", [](const std::filesystem::path& p) { testsupport::write_file(p, {}); },
     "wrap-elf: '{}' is empty; the raw loader image starts with its start-up code\n"},
    {"elf", [](const std::filesystem::path& p) { testsupport::write_file(p, image::wrap_raw_image(Bytes(64, 0))); },
     "wrap-elf: '{}' is an ELF file; give the raw image (loader.bin) that the link step writes\n"},
    {"too_large", [](const std::filesystem::path& p) { testsupport::make_sparse_file(p, 33'550'337); },
     "wrap-elf: '{}' is 33550337 bytes; placed at the kernel load address it must end at the link base, so at most 33550336 bytes\n"},
    {"far_too_large", [](const std::filesystem::path& p) { testsupport::make_sparse_file(p, 1ull << 40); },
     "wrap-elf: '{}' is 1099511627776 bytes; placed at the kernel load address it must end at the link base, so at most 33550336 bytes\n"},
};

TEST(WrapElfCommand, RefusesBadInputAndLeavesNoFile)
{
    // The input is named loader.bin as in the link step; the messages carry its full path through
    // {}.
    imagetest::expect_refusals(WRAP_ELF, refusals, "wrap-elf-refusal", "loader.bin", "loader.elf");
}

TEST(WrapElfCommand, OutputPathsItRefusesAndWritesThrough)
{
    testsupport::expect_output_path_table(
        {"wrap-elf", 1, [](const std::filesystem::path& p) { testsupport::write_file(p, Bytes(16, 1)); },
         [](const std::filesystem::path& in, const std::filesystem::path& out) {
             // WRAP_ELF is joined to the quotes at compile time, so it must be a string literal.
             return testsupport::within_seconds("'" WRAP_ELF "' '" + in.string() + "' '" + out.string() + "'");
         }});
}

TEST(WrapElfCommand, UsageOnWrongArgumentCount)
{
    auto run = testsupport::run_command(std::string("'") + WRAP_ELF + "' only-one");
    // Status 2 is for a wrong call, apart from the 1 that refused inputs give.
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.output, "usage: wrap-elf LOADER_BIN LOADER_ELF\n");
}

}  // namespace

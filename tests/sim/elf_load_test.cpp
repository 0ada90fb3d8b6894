// The boot firmware takes only an image it can place: an executable ELF32,
// little-endian, for MIPS, with one loadable segment that lies in RAM.
#include <gtest/gtest.h>

#include <functional>

#include "sim/elf32.h"
#include "tests/sim/sim_fixtures.h"
#include "tests/support/files.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Damages a working ELF image in one place at a time and checks that the board refuses it with the
// fitting message, then checks the limits on running and on memory access. Every case edits its
// own copy of the halt fixture, writes it to a file and loads it into a new board. This helper
// stores a word least significant byte first, as the little-endian image needs: 0x9FFFFFF0 becomes
// F0 FF FF 9F. The four bytes must already exist, since it does not grow the buffer.
void put32(Bytes& b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + size_t(k)] = uint8_t(v >> (8 * k));
}

TEST(ElfLoad, RefusesWhatTheFirmwareCannotPlace) {
  const Bytes good = sim::read_binary_file(simtest::fixture("halt"));
  // The edits below use fixed offsets and rely on this layout: the only program header fills bytes
  // 52 to 83.
  ASSERT_EQ(good[44], 1);  // one program header, at offset 52
  struct Case {
    const char* name;
    std::function<void(Bytes&)> edit;
    const char* error;
    // Zero is a marker and not a size: the loop below turns it into 1 MiB and moves the segment to
    // the end of that RAM.
    uint32_t ram_mib = 256;
  };
  const Case cases[] = {
      {"no magic", [](Bytes& b) { b[1] = 'X'; }, "no ELF magic"},
      {"64-bit", [](Bytes& b) { b[4] = 2; }, "not 32-bit"},
      {"big-endian", [](Bytes& b) { b[5] = 2; }, "not little-endian"},
      {"not MIPS", [](Bytes& b) { b[18] = 3; }, "not a MIPS ELF file"},
      {"relocatable", [](Bytes& b) { b[16] = 1; }, "not an executable"},
      {"no loadable segment", [](Bytes& b) { put32(b, 52, 0); }, "no loadable segment"},
      {"two loadable segments",
       [](Bytes& b) {
         // Repeats the 32-byte program header right behind itself, then raises the header count to
         // 2. The ranges do not overlap.
         std::copy(b.begin() + 52, b.begin() + 84, b.begin() + 84);
         b[44] = 2;
       },
       "more than one loadable segment"},
      {"entry outside", [](Bytes& b) { put32(b, 24, 0x80000000); }, "lies outside the segment"},
      {"segment outside RAM",
       [](Bytes& b) {
         // The segment's address and the entry move together, so that the entry stays inside the
         // segment and the RAM check is the one that fails.
         put32(b, 60, 0x9FFFFFF0);
         put32(b, 24, 0x9FFFFFF0);
       },
       "does not lie in RAM"},
      {"segment beyond a small RAM", [](Bytes&) {}, "does not lie in RAM", 0},
      {"truncated", [](Bytes& b) { b.resize(60); }, "truncated"},
      {"file shorter than its segment",
       [](Bytes& b) {
         // Long enough to keep all headers but not the segment's data, unlike the cut to 60 bytes,
         // which falls inside the program header.
         b.resize(0x1008);
         b[48] = b[49] = 0;  // no section headers either
       },
       "outside the file"},
  };
  testsupport::TempDir dir("elf-load");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bad = good;
    c.edit(bad);
    const auto path = dir / "image.elf";
    testsupport::write_file(path, bad);
    sim::BoardConfig cfg;
    cfg.ram_mib = c.ram_mib ? c.ram_mib : 1;
    // Only 16 bytes remain up to 0x80100000, and the fixture's loop starts 16 bytes in, so it
    // would lie outside.
    if (!c.ram_mib) cfg.load_at = 0x800FFFF0;  // the segment would cross the end of 1 MiB
    sim::Board board(cfg);
    try {
      board.load_elf(path.string());
      // Reached only if loading did not throw. The handler below then has nothing to catch, so
      // this line must report the failure.
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
    }
  }
}

TEST(ElfLoad, RunsOnlyOnceAndOnlyWithSomethingLoaded) {
  sim::Board empty;
  EXPECT_THROW(empty.run(), std::runtime_error);
  sim::Board board;
  board.load_elf(simtest::fixture("halt"));
  board.run();
  EXPECT_THROW(board.run(), std::runtime_error);
  EXPECT_THROW(board.write(0x7FFFFFF0, {1}), std::runtime_error);
  // The first four bytes are the last word of the default 256 MiB and the other four lie beyond
  // it, so a partly valid range must be refused as well.
  EXPECT_THROW(board.read(0x8FFFFFFC, 8), std::runtime_error);
}

}  // namespace

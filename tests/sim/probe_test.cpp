// The probe kernel: its report line, booted directly and behind a stand-in
// loader, its checksum, and padding to any size.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>

#include "probe/probe_image.h"
#include "probe/probe_layout.h"
#include "sim/elf32.h"
#include "tests/sim/sim_fixtures.h"
#include "tests/support/files.h"

namespace {

using Bytes = std::vector<uint8_t>;
using sim::Outcome;

// parse fills twelve numbers under the names the line prints and keeps the checksum verdict as the
// word "ok" or "bad".
struct ProbeLine {
  std::map<std::string, uint32_t> field;
  std::string checksum;
};

// The whole console must match the pattern, so a second line or any stray byte before or after the
// report throws instead of being skipped.
ProbeLine parse(const std::string& console) {
  static const std::regex line(
      "probe: a0=([0-9a-f]{8}) a1=([0-9a-f]{8}) a2=([0-9a-f]{8}) a3=([0-9a-f]{8}) sp=([0-9a-f]{8}) "
      "ra=([0-9a-f]{8}) status=([0-9a-f]{8}) cause=([0-9a-f]{8}) compare=([0-9a-f]{8}) "
      "watchlo=([0-9a-f]{8}) watchhi=([0-9a-f]{8}) size=([0-9a-f]{8}) checksum=(ok|bad)\n");
  std::smatch m;
  if (!std::regex_match(console, m, line)) throw std::runtime_error("not a probe line: " + console);
  const char* names[] = {"a0", "a1", "a2", "a3", "sp", "ra", "status", "cause", "compare", "watchlo", "watchhi", "size"};
  ProbeLine p;
  // Group 0 is the whole match, so names[i] takes group i + 1: "a0" is group 1, "size" is group
  // 12, and the verdict is left as group 13.
  for (size_t i = 0; i < 12; ++i) p.field[names[i]] = uint32_t(std::stoul(m[i + 1].str(), nullptr, 16));
  p.checksum = m[13].str();
  return p;
}

sim::BoardConfig probe_config() {
  sim::BoardConfig cfg;
  // Four different patterns, so that two swapped argument registers show up as a mismatch.
  cfg.args = {0x0A0A0A0A, 0x1B1B1B1B, 0x2C2C2C2C, 0x3D3D3D3D};
  cfg.status = 0x10400000;
  return cfg;
}

// Puts the raw image in RAM and starts at its first byte, with no ELF and no loader in between.
// The processor therefore runs through the leading zeros before it reaches the jump.
sim::Report boot_probe_directly(const Bytes& image, const sim::BoardConfig& cfg) {
  sim::Board board(cfg);
  board.write(PROBE_LOAD_ADDRESS, image);
  board.set_entry(PROBE_LOAD_ADDRESS);
  return board.run();
}

TEST(Probe, ImageStartsWithZerosThenAnAbsoluteJump) {
  const Bytes image = sim::read_binary_file(simtest::probe_bin());
  ASSERT_GT(image.size(), size_t(PROBE_HEADER_END));
  // A zero word is a no-op on MIPS, so a start at the load address falls through to the jump.
  for (size_t i = 0; i < PROBE_ZERO_BYTES; ++i) ASSERT_EQ(image[i], 0) << i;
  // The word is little-endian. The top byte is widened to unsigned before its shift, because a
  // byte of 0x80 or more shifted by 24 would not fit an int.
  const uint32_t jump = uint32_t(image[0x400]) | image[0x401] << 8 | image[0x402] << 16 | uint32_t(image[0x403]) << 24;
  EXPECT_EQ(jump >> 26, 2u);  // j
  // The low 26 bits of j count words, so a field of 0x400 becomes 0x1000 and, with the top address
  // bits put back, 0x80001000.
  EXPECT_EQ(0x80000000u | (jump & 0x03FFFFFF) << 2, simtest::symbol(simtest::probe_elf(), "probe_entry"));
}

TEST(Probe, BootedDirectlyReportsWhatTheFirmwareHandedOver) {
  const auto cfg = probe_config();
  const Bytes image = sim::read_binary_file(simtest::probe_bin());
  const auto r = boot_probe_directly(image, cfg);
  // The message is evaluated only when the expectation fails, so violations[0] is never read from
  // an empty list.
  EXPECT_TRUE(r.violations.empty()) << r.violations[0];
  // Not entered by a loader: its loop is a plain halt.
  EXPECT_EQ(r.outcome, Outcome::halt);
  EXPECT_EQ(r.pc, simtest::symbol(simtest::probe_elf(), "probe_halt"));
  auto p = parse(r.console);
  EXPECT_EQ(p.field["a0"], cfg.args[0]);
  EXPECT_EQ(p.field["a1"], cfg.args[1]);
  EXPECT_EQ(p.field["a2"], cfg.args[2]);
  EXPECT_EQ(p.field["a3"], cfg.args[3]);
  // 29 and 31 are the MIPS register numbers of sp and ra.
  EXPECT_EQ(p.field["sp"], sim::firmware_seed(29));
  EXPECT_EQ(p.field["ra"], sim::firmware_seed(31));
  EXPECT_EQ(p.field["status"], cfg.status);
  EXPECT_EQ(p.field["cause"], sim::firmware_cause);
  EXPECT_EQ(p.field["watchlo"], sim::firmware_watchlo);
  EXPECT_EQ(p.field["watchhi"], sim::firmware_watchhi);
  EXPECT_EQ(p.field["compare"], 0u);  // the emulator keeps no Compare
  EXPECT_EQ(p.field["size"], image.size());
  EXPECT_EQ(p.checksum, "ok");
}

TEST(Probe, EnteredByALoaderItEndsTheRunAsTheKernel) {
  const auto cfg = probe_config();
  sim::Board board(cfg);
  // The probe is placed in RAM beforehand and set_entry is not called: the run starts in the
  // fixture, which has to hand over to the probe.
  board.write(PROBE_LOAD_ADDRESS, sim::read_binary_file(simtest::probe_bin()));
  board.load_elf(simtest::fixture("kernel_preloaded"));
  const auto r = board.run();
  EXPECT_EQ(r.outcome, Outcome::kernel) << r.detail;
  // This is the same final address as in the direct boot, where the outcome is halt. How the probe
  // was entered makes the difference.
  EXPECT_EQ(r.pc, simtest::symbol(simtest::probe_elf(), "probe_halt"));
  EXPECT_TRUE(r.violations.empty());
  auto p = parse(r.console);
  EXPECT_EQ(p.field["a0"], cfg.args[0]);
  EXPECT_EQ(p.field["a3"], cfg.args[3]);
  EXPECT_EQ(p.field["sp"], 0x824F40F0u);
  EXPECT_EQ(p.checksum, "ok");
}

TEST(Probe, PaddedToAnySizeItStillMatchesItsChecksum) {
  const Bytes image = sim::read_binary_file(simtest::probe_bin());
  const Bytes code = probe::probe_code(image);
  const Bytes padding = probe::padding_code();
  ASSERT_GT(padding.size(), 1u << 20);
  // The sizes cover no padding, tails of one and three bytes, one whole word, and an odd size of
  // 3145729 bytes.
  for (uint32_t size : {uint32_t(code.size()), uint32_t(code.size()) + 1, uint32_t(code.size()) + 3,
                        uint32_t(code.size()) + 4, (3u << 20) + 1}) {
    SCOPED_TRACE(size);
    const Bytes padded = probe::pad_probe(image, size, padding);
    ASSERT_EQ(padded.size(), size);
    // This compares the first 1040 bytes: what precedes the jump at 0x400, the jump itself and the
    // 12 bytes after it.
    EXPECT_TRUE(std::equal(padded.begin(), padded.begin() + 0x410, code.begin()));
    // Real code after the probe's own, repeated when more is needed.
    bool padded_with_code = true;
    // The index counts from the end of the code and wraps: with a padding of 10 bytes, the byte 12
    // past the code would be padding[2]. One flag gathers the result, so a mismatch gives one
    // failure and not millions. With no padding the loop does not run and the flag stays true.
    for (size_t i = code.size(); i < padded.size(); ++i)
      padded_with_code &= padded[i] == padding[(i - code.size()) % padding.size()];
    EXPECT_TRUE(padded_with_code);
    const auto r = boot_probe_directly(padded, probe_config());
    auto p = parse(r.console);
    EXPECT_EQ(p.field["size"], size);
    EXPECT_EQ(p.checksum, "ok");
  }
}

TEST(Probe, AnyChangedByteFailsTheChecksum) {
  const Bytes image = sim::read_binary_file(simtest::probe_bin());
  const Bytes padded = probe::pad_probe(image, uint32_t(image.size()) + 4099, probe::padding_code());
  // The last byte, a byte 2048 into the 4099 of padding, and a byte of the image's own size field.
  for (size_t at : {padded.size() - 1, image.size() + 2048, size_t(PROBE_IMAGE_SIZE_OFFSET)}) {
    SCOPED_TRACE(at);
    // Each round damages a fresh copy, so exactly one bit differs from the good image. The probe
    // must still boot and print its line, since parse throws on anything else.
    Bytes bad = padded;
    bad[at] ^= 0x01;
    EXPECT_EQ(parse(boot_probe_directly(bad, probe_config()).console).checksum, "bad");
  }
  // A kernel cut short: the tail the loader never wrote is zero in RAM.
  Bytes cut = padded;
  // The 100 bytes lie within the 4099 of padding, so the probe's own code is whole and can still
  // report.
  std::fill(cut.end() - 100, cut.end(), uint8_t(0));
  EXPECT_EQ(parse(boot_probe_directly(cut, probe_config()).console).checksum, "bad");
}

TEST(Probe, PadToolSealsPadsAndRefusesImpossibleSizes) {
  testsupport::TempDir dir("probe-pad");
  const std::string in = simtest::probe_bin();
  const Bytes image = sim::read_binary_file(in);
  // The arguments go to the shell unquoted and are split at spaces, so the paths used here must
  // not contain any.
  auto pad = [&](const std::string& args) {
    return testsupport::run_command(std::string(PROBE_PAD) + " " + args);
  };
  const auto out = (dir / "padded.bin").string();
  // The size may be given in hex, as here, or in decimal, as in the 70000 below.
  ASSERT_EQ(pad(in + " " + out + " 0x10000").status, 0);
  const Bytes padded = sim::read_binary_file(out);
  EXPECT_EQ(padded.size(), 0x10000u);
  EXPECT_EQ(padded, probe::pad_probe(image, 0x10000, probe::padding_code()));
  // A padded probe pads again from its own code; unpadded it is the sealed probe.
  ASSERT_EQ(pad(out + " " + (dir / "again.bin").string() + " 70000").status, 0);
  EXPECT_EQ(sim::read_binary_file((dir / "again.bin").string()).size(), 70000u);
  ASSERT_EQ(pad(out + " " + (dir / "unpadded.bin").string()).status, 0);
  // Without a size the tool strips the padding, and the result equals the original file byte for
  // byte.
  EXPECT_EQ(sim::read_binary_file((dir / "unpadded.bin").string()), image);

  // One byte less than the unpadded probe must be refused. The reason can be searched for in
  // output because run_command captures standard error too.
  const auto small = pad(in + " " + out + " " + std::to_string(image.size() - 1));
  EXPECT_NE(small.status, 0);
  EXPECT_NE(small.output.find("below the probe's code size"), std::string::npos) << small.output;
  // The limit is inclusive: 33550336 bytes (32 MiB less 4096) is accepted and one byte more is
  // refused.
  EXPECT_NE(pad(in + " " + out + " 33550337").status, 0);
  EXPECT_EQ(pad(in + " " + out + " 33550336").status, 0);
  EXPECT_NE(pad(simtest::fixture("halt") + " " + out).status, 0);  // not a probe
  EXPECT_NE(pad(in + " " + out + " 12abc").status, 0);
}

}  // namespace
